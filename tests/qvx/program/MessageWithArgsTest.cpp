/*
 * Checks that MESSAGE_with_args prints a catalogue message with its argument filled in, and prints
 * nothing in quiet mode.
 */
#include "program/MessageWithArgs.h"

#include <gtest/gtest.h>

#include "MessageCapture.h"
#include "grelm/LangMessages.h"
#include "program/ExePath.h"

namespace {

TEST(MessageWithArgsTest, CatalogueTextBetweenLineFeedsAndNothingWhenQuiet)
{
    std::string folder;
    // The catalogue is loaded from the folder of the running test executable.
    ASSERT_TRUE(qvx_internal::getExePath("qvx_program_tests", folder));
    LoadMessages(folder, "english");
    qvx_test::MessageCapture capture;
    // The argument lands between angle brackets, and the whole text is framed by a leading line
    // feed and two trailing ones.
    MESSAGE_with_args("window:unknown", "kaiser7");
    EXPECT_EQ(capture.output(), "\nunknown window type <kaiser7>\n\n");
    capture.clear();
    set_quiet();
    MESSAGE_with_args("window:unknown", "kaiser7");
    // Quiet mode is switched back off so that later cases in the same process still see output.
    unset_quiet();
    EXPECT_EQ(capture.output(), "");
}

} // namespace
