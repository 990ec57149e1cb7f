// The player's whole documentation, as "/post/doc", the help window and the
// reference pages read it from the rows of its message ladder: every entry
// with its digest, in order, against the expected text kept beside the test.

#include "dsp/AudioFilePlayer.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string lines(kvx::OscDocumentation const& documentation)
{
    std::string text;
    for (unsigned long i = 0; i < documentation.GetNumEntries(); ++i) {
        kvx::OscDocumentation::Entry const& entry = documentation.GetEntry(i);
        text += entry.ToString().ToStdString() + "\n    digest: " + entry.digest.ToStdString() + "\n";
    }
    return text;
}

} // namespace

TEST(AudioFilePlayerDocumentation, MatchesTheExpectedText)
{
    kvx::AudioFilePlayer player(2, kvx::AudioFilePlayer::minBufferSize);
    std::filesystem::path const expected = std::filesystem::path(KVX_PLAYER_GOLDEN_DIR) / "documentation.txt";
    EXPECT_EQ(lines(player.GetOscDocumentation(true)), testing_support::readFile(expected));
    // Without the generic messages, the player's own.
    EXPECT_EQ(player.GetOscDocumentation(false).GetNumEntries(), 11u);
}
