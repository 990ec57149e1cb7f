/*
 * Checks how AudioFilesMetadata turns its fields into an OSC bundle and a text line: each
 * message's address, type tags and order, how lengths are rounded, and the format text built from
 * the RF64, BWF and w64 flags. Markers are checked for insertion order, deep copying and a
 * half-open range test. The Broadcast Wave pairs are checked against their fixed message table.
 */
#include "audiofiles/AudioFilesMetadata.h"
#include "audiofiles/BWAVChunk.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvx::AudioFilesMetadata;

namespace {

// Passes IsValid: 96000 samples at 48000 Hz make two seconds, which the tests below expect as 2000
// ms and "2.00 sec".
AudioFilesMetadata validMetadata()
{
    AudioFilesMetadata m;
    m.format = "WAV File";
    m.sampleRate = 48000;
    m.bitDepth = 24;
    m.numChannels = 2;
    m.length = 96000;
    return m;
}

// Each message as its address, its type tags and its text form.
std::vector<std::string> describe(kvx::OscBundle const& bundle)
{
    std::vector<std::string> lines;
    // Every element is taken to be a message; the type tag characters of all its arguments are
    // joined, so "hhs" is two 64-bit integers and a string.
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        kvx::OscMessage const& message = *bundle[i].GetMessage();
        std::string tags;
        for (unsigned long a = 0; a < message.GetNumArguments(); ++a)
            tags += message[a].GetType();
        lines.push_back(tags + " " + message.ToString().ToStdString());
    }
    return lines;
}

} // namespace

TEST(AudioFilesMetadata, BundleDescribesTheFormatInOrder)
{
    // The length comes first in milliseconds, then in samples; the rate goes out as a float, and
    // the floating-point flag as a False tag carrying no value.
    EXPECT_EQ(describe(validMetadata().ToBundle()), (std::vector<std::string>{
                                                        "h /length 2000",
                                                        "h /samples 96000",
                                                        "f /samplerate 48000",
                                                        "i /bitdepth 24",
                                                        "i /channel/number 2",
                                                        "s /format \"WAV File\"",
                                                        "s /duration \"2.00 sec\"",
                                                        "F /float 0",
                                                    }));
    EXPECT_EQ(validMetadata().ToBundle().GetTimeTag(), 1u);
}

TEST(AudioFilesMetadata, LengthInMillisecondsIsTruncated)
{
    AudioFilesMetadata m = validMetadata();
    m.sampleRate = 44100;
    // One sample at 44100 Hz is about 0.023 ms, which truncates to 0 rather than rounding up.
    m.length = 1;
    EXPECT_EQ(describe(m.ToBundle())[0], "h /length 0");
    m.sampleRate = 0; // not valid, but the bundle is still made without an undefined conversion
    // A zero rate makes the millisecond length the largest int64 value.
    EXPECT_EQ(describe(m.ToBundle())[0], "h /length 9223372036854775807");
}

TEST(AudioFilesMetadata, FormatTextCarriesTheFlavours)
{
    struct Case {
        bool rf64, bwf, w64;
        char const* expected;
    };
    // With RF64 set the w64 flag is ignored; BWF without RF64 gets its own bracket before "(w64)".
    for (Case const& c : {Case{false, false, false, "WAV File"}, Case{true, false, false, "WAV File (RF64)"},
                          Case{true, true, false, "WAV File (RF64 / BWF)"}, Case{true, true, true, "WAV File (RF64 / BWF)"},
                          Case{false, true, true, "WAV File (BWF) (w64)"}, Case{false, false, true, "WAV File (w64)"}}) {
        AudioFilesMetadata m = validMetadata();
        m.isRF64 = c.rf64;
        m.isBroadcastWave = c.bwf;
        m.isWave64 = c.w64;
        EXPECT_EQ(m.GetFormat().ToStdString(), c.expected);
    }
}

TEST(AudioFilesMetadata, TextLineIsEmptyUnlessValid)
{
    EXPECT_EQ(validMetadata().ToString().ToStdString(), "2 channels, 48 kHz, 96000 samples, 2.00 sec, 24 bits, WAV File");
    // The unary plus turns each captureless lambda into a function pointer, so the braced list has
    // one element type; each breaks one validity rule.
    for (auto spoil : {+[](AudioFilesMetadata& m) { m.sampleRate = 0; }, +[](AudioFilesMetadata& m) { m.bitDepth = 0; },
                       +[](AudioFilesMetadata& m) { m.numChannels = 0; }, +[](AudioFilesMetadata& m) { m.format = "unknown"; }}) {
        AudioFilesMetadata m = validMetadata();
        spoil(m);
        EXPECT_FALSE(m.IsValid());
        EXPECT_EQ(m.ToString().ToStdString(), "");
    }
}

TEST(AudioFilesMetadata, MarkersKeepTheirOrderAndAreCopiedDeeply)
{
    AudioFilesMetadata m = validMetadata();
    kvx::OscBundle none;
    // Even with no markers, a count message of 0 is added.
    m.AddMarkers(none);
    EXPECT_EQ(describe(none), (std::vector<std::string>{"h /chunk/mark/marker/number 0"}));

    // Markers stay in the order added, not sorted by position, and two at the same position both
    // stay.
    m.AddMarker({7, 500, "late"});
    m.AddMarker({3, 100, "early"});
    m.AddMarker({4, 100, "same place"});
    AudioFilesMetadata copy = m;
    // Added after the copy, so only m has it: the copy holds its own marker list.
    m.AddMarker({9, 1, "only in the original"});

    kvx::OscBundle bundle;
    copy.AddMarkers(bundle);
    EXPECT_EQ(describe(bundle), (std::vector<std::string>{
                                    "h /chunk/mark/marker/number 3",
                                    "hhs /chunk/mark/marker/1 7 500 \"late\"",
                                    "hhs /chunk/mark/marker/2 3 100 \"early\"",
                                    "hhs /chunk/mark/marker/3 4 100 \"same place\"",
                                }));
    EXPECT_EQ(m.GetNumMarkers(), 4u);
    // GetMarker counts from 0 while the marker addresses count from 1, so index 1 is "early".
    EXPECT_EQ(copy.GetMarker(1).label.ToStdString(), "early");
}

TEST(AudioFilesMetadata, MarkerRangeIncludesItsStartOnly)
{
    AudioFilesMetadata m = validMetadata();
    m.AddMarker({1, 100, "m"});
    // The first argument is the marker index; the range [start, end) keeps start and drops end, so
    // 100 lies in [100, 200) but not in [50, 100).
    EXPECT_TRUE(m.IsMarkerInRange(0, 100, 200));
    EXPECT_FALSE(m.IsMarkerInRange(0, 50, 100));
    EXPECT_FALSE(m.IsMarkerInRange(0, 101, 300));
}

TEST(AudioFilesMetadata, BroadcastWaveMessagesFollowTheirTable)
{
    AudioFilesMetadata m = validMetadata();
    kvx::OscBundle empty;
    m.AddBWFMetadata(empty);
    // With no pairs set, no message is added, not even empty ones.
    EXPECT_TRUE(empty.IsEmpty());

    m.broadcastWavePairs.Set(kvx::BWAVChunk::bwavDescription, "desc");
    m.broadcastWavePairs.Set(kvx::BWAVChunk::bwavTimeReferenceTranslated, "00:00:01.500");
    kvx::OscBundle bundle;
    m.AddBWFMetadata(bundle);
    // Once any pair is set, all ten messages appear in this fixed order, unset keys as empty
    // strings.
    EXPECT_EQ(describe(bundle), (std::vector<std::string>{
                                    "s /chunk/bwf/description \"desc\"",
                                    "s /chunk/bwf/originator \"\"",
                                    "s /chunk/bwf/originatorref \"\"",
                                    "s /chunk/bwf/originationdate \"\"",
                                    "s /chunk/bwf/originationtime \"\"",
                                    "s /chunk/bwf/timereference \"\"",
                                    "s /chunk/bwf/codinghistory \"\"",
                                    "s /chunk/bwf/bwfversion \"\"",
                                    "s /chunk/bwf/smpteumid \"\"",
                                    "s /chunk/bwf/timereferencetranslated \"00:00:01.500\"",
                                }));
}
