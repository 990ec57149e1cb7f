/*
 * Copies, formats and exports the metadata a reader collects. A copy duplicates every marker, so
 * each object holds its own. Assignment builds the whole copy before it changes the target. The
 * text form and the OSC bundle share GetFormat's flavour suffixes. The broadcast-wave pairs go out
 * under fixed addresses, through a table that maps each BWAVChunk key to its address.
 */
#include "audiofiles/AudioFilesMetadata.h"

#include "audiofiles/BWAVChunk.h"
#include "common/StringFormatting.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

#include <cmath>
#include <limits>

namespace kvx {

namespace {

// Where each broadcast-wave field goes in the metadata bundle.
struct BroadcastWaveMessage {
    char const* address;
    // Bound to one of BWAVChunk's key strings; AddBWFMetadata looks up the field's value by this
    // key.
    String const& key;
};

BroadcastWaveMessage const broadcastWaveMessages[] = {
    {"/chunk/bwf/description", BWAVChunk::bwavDescription},
    {"/chunk/bwf/originator", BWAVChunk::bwavOriginator},
    {"/chunk/bwf/originatorref", BWAVChunk::bwavOriginatorRef},
    {"/chunk/bwf/originationdate", BWAVChunk::bwavOriginationDate},
    {"/chunk/bwf/originationtime", BWAVChunk::bwavOriginationTime},
    {"/chunk/bwf/timereference", BWAVChunk::bwavTimeReference},
    {"/chunk/bwf/codinghistory", BWAVChunk::bwavCodingHistory},
    {"/chunk/bwf/bwfversion", BWAVChunk::bwavVersion},
    {"/chunk/bwf/smpteumid", BWAVChunk::bwavSmpteUmid},
    {"/chunk/bwf/timereferencetranslated", BWAVChunk::bwavTimeReferenceTranslated},
};

// Truncated toward zero; a value beyond the 64-bit range (or none at all, from
// a sample rate of 0) is pinned instead of being an undefined conversion.
long long truncatedMilliseconds(uint64_t length, double sampleRate) noexcept
{
    // For example, 48000 frames at 48000 Hz give 1000.0. Zero frames at rate 0 give NaN, which
    // returns 0. Any other length at rate 0 gives infinity, which is pinned to the maximum.
    double const ms = static_cast<double>(length) * 1000.0 / sampleRate;
    if (std::isnan(ms))
        return 0;
    // 9.2233720368547758e18 is 2^63, the first double past the long long range, so the cast below
    // only sees values it can represent.
    if (ms >= 9.2233720368547758e18)
        return std::numeric_limits<long long>::max();
    if (ms <= -9.2233720368547758e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(ms);
}

} // namespace

AudioFilesMetadata::AudioFilesMetadata(AudioFilesMetadata const& other)
    : sampleRate(other.sampleRate),
      bitDepth(other.bitDepth),
      length(other.length),
      numChannels(other.numChannels),
      isFloatingPoint(other.isFloatingPoint),
      format(other.format),
      isRF64(other.isRF64),
      isBroadcastWave(other.isBroadcastWave),
      isWave64(other.isWave64),
      broadcastWavePairs(other.broadcastWavePairs)
{
    // Each marker is allocated again through AddMarker, so the copy and the source never share a
    // Marker.
    for (Marker const* marker : other.markers)
        AddMarker(*marker);
}

AudioFilesMetadata& AudioFilesMetadata::operator=(AudioFilesMetadata const& other)
{
    if (this != &other) {
        // The whole copy, markers included, is made first: if making it throws, this object is
        // left as it was.
        AudioFilesMetadata copy(other);
        sampleRate = copy.sampleRate;
        bitDepth = copy.bitDepth;
        length = copy.length;
        numChannels = copy.numChannels;
        isFloatingPoint = copy.isFloatingPoint;
        format = std::move(copy.format);
        isRF64 = copy.isRF64;
        isBroadcastWave = copy.isBroadcastWave;
        isWave64 = copy.isWave64;
        broadcastWavePairs = std::move(copy.broadcastWavePairs);
        // The swap hands this object's old markers to copy, and they go with it when it leaves
        // scope.
        markers.SwapWith(copy.markers);
    }
    return *this;
}

bool AudioFilesMetadata::IsValid() const noexcept
{
    // "unknown" is the default format text, so metadata no reader has filled is invalid. So is
    // metadata with a zero rate, bit depth or channel count.
    return format != String("unknown") && sampleRate > 0.0 && bitDepth != 0 && numChannels != 0;
}

String AudioFilesMetadata::GetBitDepthAsString() const
{
    return String(bitDepth) + " bits";
}

String AudioFilesMetadata::GetFormat() const
{
    String text = format;
    // RF64 together with BWF returns at once with a combined suffix, so isWave64 adds nothing in
    // that case. Otherwise the suffixes stack, e.g. "WAV (RF64) (w64)".
    if (isRF64 && isBroadcastWave)
        return text + " (RF64 / BWF)";
    if (isRF64)
        text.Append(String(" (RF64)"));
    if (isBroadcastWave)
        text.Append(String(" (BWF)"));
    if (isWave64)
        text.Append(String(" (w64)"));
    return text;
}

String AudioFilesMetadata::ToString() const
{
    // Invalid metadata gives an empty string rather than text built from zeros.
    if (!IsValid())
        return String();
    String const separator(", ");
    // Joins channels, sample rate, length in samples, duration, bit depth and format, with ", "
    // between them.
    return StringFormatting::IntToNumChannels(static_cast<int>(numChannels)) + separator
           + StringFormatting::MakeHumanReadableSamplerate(sampleRate) + separator + String(length) + " samples"
           + separator + StringFormatting::MakeHumanReadableDuration(length, sampleRate) + separator
           + GetBitDepthAsString() + separator + GetFormat();
}

OscBundle AudioFilesMetadata::ToBundle() const
{
    OscBundle bundle;
    // /length is whole milliseconds, truncated and pinned by truncatedMilliseconds; /duration
    // below carries the readable form.
    bundle.AddMessage("/length", truncatedMilliseconds(length, sampleRate));
    bundle.AddMessage("/samples", static_cast<long long>(length));
    bundle.AddMessage("/samplerate", sampleRate);
    bundle.AddMessage("/bitdepth", static_cast<unsigned int>(bitDepth));
    bundle.AddMessage("/channel/number", static_cast<unsigned int>(numChannels));
    bundle.AddMessage("/format", GetFormat());
    bundle.AddMessage("/duration", StringFormatting::MakeHumanReadableDuration(length, sampleRate));
    bundle.AddMessage("/float", isFloatingPoint);
    return bundle;
}

void AudioFilesMetadata::AddBWFMetadata(OscBundle& bundle) const
{
    // With no pairs stored, no messages are added. Otherwise all ten addresses are sent, and a key
    // with no value sends an empty string.
    if (broadcastWavePairs.IsEmpty())
        return;
    for (BroadcastWaveMessage const& message : broadcastWaveMessages)
        bundle.AddMessage(message.address, broadcastWavePairs.GetValue(message.key, String()));
}

void AudioFilesMetadata::AddMarkers(OscBundle& bundle) const
{
    // The count goes first, so a receiver knows how many numbered marker messages follow.
    bundle.AddMessage("/chunk/mark/marker/number", static_cast<long long>(markers.Size()));
    for (unsigned long i = 0; i < markers.Size(); ++i) {
        Marker const& marker = *markers[i];
        // Addresses are numbered from 1: the first marker goes to /chunk/mark/marker/1, carrying
        // identifier, position and label in that order.
        OscMessage message(OscAddressPattern(String("/chunk/mark/marker/") + String(i + 1)));
        message.Add(static_cast<long long>(marker.identifier));
        message.Add(static_cast<long long>(marker.position));
        message.Add(marker.label);
        bundle.Add(std::move(message));
    }
}

void AudioFilesMetadata::AddMarker(Marker const& marker)
{
    // Stored as a heap copy in the owned vector, so the caller's marker may go away afterwards.
    markers.PushBack(new Marker(marker));
}

bool AudioFilesMetadata::IsMarkerInRange(size_t i, uint64_t start, uint64_t end) const noexcept
{
    uint64_t const position = markers[i]->position;
    // The range is half-open: with start 100 and end 200, position 100 is in and 200 is out. i
    // must be below GetNumMarkers().
    return start <= position && position < end;
}

} // namespace kvx
