/*
 * Tests that Script::parse reads lines of the form "time message", skipping comments and blank
 * lines. A bad line raises a HostError that names the source and line number.
 */
#include "maxhost/HostError.h"
#include "maxhost/Script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace maxhost;
using testing::HasSubstr;

namespace {

TEST(Script, ReadsTimesAndMessagesSkippingCommentsAndBlankLines)
{
    // Surrounding spaces and the trailing \r are trimmed, "1e1" reads as 10, and "5" is accepted
    // as a message.
    auto messages = Script::parse("# a comment\n0 /open \"a b.wav\"\n\n  10.5   /start  \r\n1e1 5\n", "s");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].time, 0);
    EXPECT_EQ(messages[0].message, "/open \"a b.wav\"");
    EXPECT_EQ(messages[1].time, 10.5);
    EXPECT_EQ(messages[1].message, "/start");
    EXPECT_EQ(messages[2].time, 10);
}

TEST(Script, NamesTheLineOfABadTimeOrMessage)
{
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"x /start", "s:2: bad time \"x\""},
        {"-1 /start", "bad time \"-1\""},
        {"10ms /start", "bad time \"10ms\""},
        {"nan /start", "bad time"},
        {"1e999 /start", "bad time"},
        {"10", "s:2: no message after the time 10"},
        {"10 /open \"a.wav", "s:2: malformed message"},
    };
    for (const auto& c : cases) {
        try {
            Script::parse(std::string("0 ok\n") + c.line, "s");
            ADD_FAILURE() << c.line;
        } catch (const HostError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.line;
        }
    }
    EXPECT_THROW(Script::parseFile("/nonexistent/script.txt"), HostError);
}

} // namespace
