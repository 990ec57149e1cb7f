/*
 * Checks how SourceLineInfo reduces a path and prints a location, which lines an Exception writes
 * to the log when it is built, how Rethrow turns any caught failure into a library Exception and
 * logs each layer, the messages of the exception subclasses, and that an exception built to exit
 * ends the process.
 */
#include "common/Exception.h"
#include "common/Exceptions.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

using kvx::SourceLineInfo;
using kvx::String;

namespace {

// Splits log text at line breaks; a final break gives no empty last line.
std::vector<std::string> lines(std::string const& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

} // namespace

TEST(SourceLineInfo, KeepsOnlyTheFileName)
{
    SourceLineInfo const where("/src/lib/common/Thing.cpp", 42, "void kvx::Thing::Do()");
    EXPECT_EQ(where.GetFileName().ToStdString(), "Thing.cpp");
    EXPECT_EQ(SourceLineInfo("Plain.cpp", 1, "").GetFileName().ToStdString(), "Plain.cpp");
    // Backslashes split the path just as slashes do.
    EXPECT_EQ(SourceLineInfo("C:\\src\\Win.cpp", 1, "").GetFileName().ToStdString(), "Win.cpp");
}

TEST(SourceLineInfo, ToStringForms)
{
    struct {
        unsigned long line;
        char const* function;
        bool withFunction;
        char const* expected;
    } const cases[] = {
        {42, "f()", false, "[A.cpp:42]"},
        {42, "", true, "[A.cpp:42]"},
        {0, "f()", false, "\"A.cpp\""},
        {42, "f()", true, "[A.cpp:42  'f()']"},
        {0, "f()", true, "[\"A.cpp\"  'f()']"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(SourceLineInfo("dir/A.cpp", c.line, c.function).ToString(c.withFunction).ToStdString(), c.expected);
}

TEST(Exception, WritesOneLogLineWithItsLocation)
{
    LogCapture log;
    // The last two arguments choose whether the location is logged and whether the process exits
    // afterwards, as the tests below show.
    kvx::Exception const e(String("bad thing"), SourceLineInfo("x/Foo.cpp", 12, "f"), true, false);
    EXPECT_STREQ(e.what(), "bad thing");
    // The header is red and the message follows on its own line.
    EXPECT_EQ(log.text(), "\x1b[31mException occurred in [Foo.cpp:12] :\x1b[0m\nbad thing\n");
}

TEST(Exception, LogLineForms)
{
    std::string const exactly200(200, 'm');
    std::string const longer(201, 'm');
    struct {
        SourceLineInfo where;
        std::string message;
        bool withLocation;
        std::string expected;
    } const cases[] = {
        {SourceLineInfo("Foo.cpp", 7, ""), exactly200, true, "Exception occurred in [Foo.cpp:7] : " + exactly200 + "\n"},
        {SourceLineInfo("Foo.cpp", 7, ""), longer, true, "Exception occurred in [Foo.cpp:7] : \n" + longer + "\n"},
        {SourceLineInfo("", 7, ""), "msg", true, "Exception occurred: msg\n"},
        {SourceLineInfo("Foo.cpp", 7, ""), "msg", false, "Exception occurred: msg\n"},
        {SourceLineInfo("Foo.cpp", 0, ""), "msg", true, "Exception occurred in \"Foo.cpp\" : msg\n"},
    };
    for (auto const& c : cases) {
        LogCapture log(1);
        kvx::Exception const e(String(c.message), c.where, c.withLocation, false);
        std::string const written = log.text();
        // The expected lines are given in raw form and pass through reformatIfException, so each
        // case checks both what is written and how it is reshaped: a message of up to 200
        // characters stays on the header line while one of 201 starts the next line, and an empty
        // file name or a false flag drops the location.
        EXPECT_EQ(written, kvx::ConsoleLog::reformatIfException(String(c.expected)).ToStdString()) << c.expected;
    }
}

TEST(Exception, RethrowThroughTwoLayersLogsThreeLocations)
{
    LogCapture log;
    auto inner = [] { throw kvx::exceptions::NoSuchFile(String("/tmp/my file.wav"), SourceLineInfo("Inner.cpp", 1, "")); };
    auto middle = [&] {
        try {
            inner();
        } catch (...) {
            // Called inside a catch, Rethrow takes the exception in flight and throws it again
            // from this location.
            kvx::Exception::Rethrow(SourceLineInfo("Middle.cpp", 2, ""));
        }
    };
    std::string message;
    try {
        try {
            middle();
        } catch (...) {
            kvx::Exception::Rethrow(SourceLineInfo("Outer.cpp", 3, ""));
        }
    } catch (kvx::exceptions::NoSuchFile const&) {
        ADD_FAILURE() << "the subclass must not pass a layer";
    } catch (kvx::Exception const& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Could not find file \"/tmp/my file.wav\"");
    auto const logged = lines(log.text());
    // Each of the three layers logs a header with its location and then the message, giving six
    // lines.
    ASSERT_EQ(logged.size(), 6u);
    EXPECT_NE(logged[0].find("[Inner.cpp:1] :"), std::string::npos);
    EXPECT_NE(logged[2].find("[Middle.cpp:2] :"), std::string::npos);
    EXPECT_NE(logged[4].find("[Outer.cpp:3] :"), std::string::npos);
    for (int i : {1, 3, 5})
        EXPECT_EQ(logged[static_cast<size_t>(i)], message);
}

TEST(Exception, RethrowConvertsForeignFailures)
{
    LogCapture log;
    try {
        try {
            throw std::runtime_error("disk on fire");
        } catch (...) {
            kvx::Exception::Rethrow(KVX_SOURCE_LOCATION);
        }
    } catch (kvx::Exception const& e) {
        EXPECT_STREQ(e.what(), "disk on fire");
        // The location is that of the Rethrow call, since the foreign exception carries none.
        EXPECT_EQ(e.GetLocation().GetFileName().ToStdString(), "ExceptionTest.cpp");
    }
    try {
        try {
            throw 42;
        } catch (...) {
            kvx::Exception::Rethrow(KVX_SOURCE_LOCATION);
        }
    } catch (kvx::exceptions::Unknown const& e) {
        EXPECT_STREQ(e.what(), "Unknown exception");
    }
    EXPECT_NE(log.text().find("Unknown exception"), std::string::npos);
}

TEST(Exception, SubclassMessages)
{
    LogCapture log;
    SourceLineInfo const here("T.cpp", 1, "");
    EXPECT_STREQ(kvx::exceptions::UnsupportedFile(String("a.xyz"), here).what(),
                 "Could not open file \"a.xyz\". Unsupported format?");
    EXPECT_STREQ(kvx::exceptions::ErrorReadingFile(String("a.wav"), here).what(), "Error reading file \"a.wav\"");
    EXPECT_STREQ(kvx::exceptions::Unknown(here).what(), "Unknown exception");
    kvx::exceptions::ExceptionalWarning const warning(String("careful"), here, true, false);
    EXPECT_STREQ(warning.what(), "careful");
    // A warning is also an Exception, so any handler of Exception catches it.
    EXPECT_EQ(dynamic_cast<kvx::Exception const*>(&warning) != nullptr, true);
}

TEST(ExceptionDeathTest, ExitAfterEndsTheProcessWithStatusOne)
{
    EXPECT_EXIT(
        {
            kvx::ConsoleLog::SetType(3);
            kvx::Exception(String("fatal"), SourceLineInfo("F.cpp", 1, ""), true, true);
        },
        testing::ExitedWithCode(1), "");
}
