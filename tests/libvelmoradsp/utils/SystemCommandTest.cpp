#include "utils/SystemCommand.h"

#include <gtest/gtest.h>

using kvx::String;
using kvx::SystemCommand;

// Checks that Execute returns a shell command's output exactly, line ends included, returns an
// empty String when there is no output, and returns all of an output too long for one buffer read.
TEST(SystemCommand, ReturnsTheWholeOutputWithItsLineEnds)
{
    EXPECT_EQ(SystemCommand::Execute("printf 'first\\nsecond\\n'"), String("first\nsecond\n"));
    EXPECT_EQ(SystemCommand::Execute("true"), String());
    // Longer than one read of the buffer.
    String const long_ = SystemCommand::Execute("head -c 10000 /dev/zero | tr '\\0' x");
    EXPECT_EQ(long_.Length(), 10000u);
}
