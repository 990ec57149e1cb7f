#pragma once

// MP3 files for the tests of what the player makes of damaged files: the
// sound a user filed them with, encoded by lame, and the damaged variants,
// written from its bytes by the test.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace damaged_mp3 {

// The bytes of what sox synthesises (its arguments after "synth") at the
// rate, in the channels given, encoded by lame with the options; made in the
// folder under the name given.
std::string encode(std::filesystem::path const& folder, std::string const& name, int rate, std::string const& synth,
                   std::string const& lameOptions, int channels = 1);
// A 3 s sawtooth of 130 Hz at 0.4 (44.1 kHz), encoded at 128 kbit/s.
std::string encodeSawtooth(std::filesystem::path const& folder);

// Where each MPEG-1 Layer III frame starts, from the first byte on, as long
// as the frames follow each other.
std::vector<size_t> frameStarts(std::string const& mp3);

// An ID3v2 header whose size bytes are these two low ones, before the file.
std::string withID3Size(std::string const& mp3, unsigned char high, unsigned char low);
// The frames' headers set to 32 kHz.
std::string with32kHzHeaders(std::string mp3, std::vector<size_t> const& frames);
// The frame's header set to Layer II.
std::string withLayer2Header(std::string mp3, size_t frame);
// The frame's first granule with more spectral line pairs than a granule has.
std::string withTooManyBigValues(std::string mp3, size_t frame);
// The frame's first granule at the largest global gain, in a frame whose
// header a check word follows, which no longer matches.
std::string withLoudestGain(std::string mp3, size_t frame);

} // namespace damaged_mp3
