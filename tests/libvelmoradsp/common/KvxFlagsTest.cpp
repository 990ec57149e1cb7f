/*
 * Checks the text side of kvx verbosity levels: reading a level from its name, where case,
 * surrounding quotes and the alias default are accepted, and writing a level back as its one
 * principal name.
 */
#include "common/KvxFlags.h"

#include "LogCapture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

using kvx::String;
using kvx::Verbosity;

TEST(Verbosity, NamesAreLookedUpIgnoringCaseAndQuotes)
{
    struct {
        char const* name;
        Verbosity expected;
    } const cases[] = {
        {"silent", Verbosity::silent},   {"MINIMAL", Verbosity::minimal},  {"Normal", Verbosity::normal},
        {"dEfAuLt", Verbosity::normal},  {"\"detailed\"", Verbosity::detailed},
    };
    for (auto const& c : cases)
        EXPECT_EQ(kvx::GetVerbosity(String(c.name)), c.expected) << c.name;
}

TEST(Verbosity, UnknownNameThrowsWithTheQuotedName)
{
    // The capture lets the test see that a rejected name is also written to the log, not only
    // thrown.
    LogCapture log;
    EXPECT_EQ(testing_support::thrownMessage([] { kvx::GetVerbosity(String("verbose")); }),
              "invalid verbosity type : \"verbose\"");
    EXPECT_NE(log.text().find("invalid verbosity type : \"verbose\""), std::string::npos);
}

TEST(Verbosity, PrincipalNamesOnly)
{
    EXPECT_EQ(kvx::GetVerbosityName(Verbosity::silent).ToStdString(), "silent");
    EXPECT_EQ(kvx::GetVerbosityName(Verbosity::minimal).ToStdString(), "minimal");
    EXPECT_EQ(kvx::GetVerbosityName(Verbosity::normal).ToStdString(), "normal");
    EXPECT_EQ(kvx::GetVerbosityName(Verbosity::detailed).ToStdString(), "detailed");
    // A value cast to the enum outside the four named levels yields an empty text rather than a
    // name.
    EXPECT_TRUE(kvx::GetVerbosityName(static_cast<Verbosity>(7)).IsEmpty());
}
