// The player's OSC surface: its own messages, its part of the state, the
// metadata dump, the counters report, the information lines, the outlet texts
// and the documentation. The transport and the streaming are in AudioFilePlayer.cpp.

#include "dsp/AudioFilePlayer.h"

#include "audiofiles/AudioFileReader.h"
#include "common/Exception.h"
#include "common/Exceptions.h"
#include "common/StringFormatting.h"
#include "concurrency/ScopedLock.h"
#include "files/File.h"
#include "osc/ApiInfos.h"

#include <cmath>
#include <ostream>
#include <sstream>

namespace kvx {

namespace {

constexpr char const* digest = "Play audio file from disk";
constexpr char const* description =
    "kelt5.dizavu~ plays audio files from disk.<br/>Supported formats include AIFF, WAVE, MP3, M4A (mac only), "
    "AAC (mac only), CAF (mac only), AIFC (mac only), etc.<br/>"
    "Compared with the host's own sound-file player, it is highly optimised for the playback of massively multichannel files."
    "<br/>"
    "Unlike that player, it supports neither preload nor time-stretching."
    "<br/><br/>"
    "kelt5.dizavu~ can read WAVE files exceeding the traditional 4 GB limit: it supports RF64 and Sony Wave64 "
    "flavors.";
constexpr char const* seeAlso = "kelt5.recorder~, kelt5.objectplayer~, kelt5.mcpatch~, play~, record~";

// A whole number written in decimal: the label form of a marker seek.
String wholeNumberText(OscArgument const& argument)
{
    if (argument.GetType() == 'i')
        return String(static_cast<long long>(argument.GetInt32()));
    if (argument.GetType() == 'h')
        return String(static_cast<long long>(argument.GetInt64()));
    return String(static_cast<long long>(argument.GetAsNumber()));
}

// A non-negative whole number, whole: the identifier form.
uint64_t identifierOf(OscArgument const& argument)
{
    if (argument.GetType() == 'i')
        return static_cast<uint64_t>(argument.GetInt32());
    if (argument.GetType() == 'h')
        return static_cast<uint64_t>(argument.GetInt64());
    double const value = argument.GetAsNumber();
    return value < 1.0 ? 0u : static_cast<uint64_t>(value);
}

// The counters report's address, made with the first player.
OscAddressPattern const& playedTotalAddress()
{
    static OscAddressPattern const address("/played/total");
    return address;
}

} // namespace

void AudioFilePlayer::Listener::NumberForDump(OscAddressPattern const& address, float value)
{
    OscMessage message(address);
    message.Add(value);
    MessageForDump(OscBundle(message));
}

// Matching a text the global map does not hold yet parses it, allocates and
// takes the map's exclusive lock: every address is entered on the thread that
// makes the player (the route table enters its own), never first on the
// audio thread.
void AudioFilePlayer::enterMatchedAddresses()
{
    playedTotalAddress();
    // The library's own start-up makes the addresses every processor matches.
    ApiInfos::InitializeLibrary();
}

std::span<OscRoute<AudioFilePlayer> const> AudioFilePlayer::playerRoutes()
{
    using Owner = AudioFilePlayer;
    using Message = OscMessage const&;
    using Flag = MessageFlag const&;
    static constexpr OscRoute<Owner> routes[] = {
        {{"/open"}, "", nullptr, "open a dialog for choosing audio file"},
        {{"/open", "/load", "/filename", "/file"}, "s",
         [](Owner& o, Message m, Flag) {
             if (o.onAudioStep() && !o.IsRenderingOffline())
                 o.disk.RequestOpen(m[0].GetString());
             else
                 o.openFromMessage(m[0].GetString());
             return true;
         },
         "open an audio file"},
        {{"/start"}, "",
         [](Owner& o, Message, Flag) {
             o.PlayWhole();
             return true;
         },
         "start playback"},
        {{"/stop"}, "",
         [](Owner& o, Message, Flag) {
             o.Stop();
             return true;
         },
         "stop playback"},
        {{"/pause"}, "",
         [](Owner& o, Message, Flag) {
             o.Stop();
             return true;
         },
         "pause playback"},
        {{"/resume"}, "",
         [](Owner& o, Message, Flag) {
             o.resume();
             return true;
         },
         "resume from where paused"},
        {{"/switch"}, "",
         [](Owner& o, Message, Flag) {
             o.switchPlayback();
             return true;
         },
         "pause or resume playback"},
        {{"/loop"}, "b",
         [](Owner& o, Message m, Flag) {
             o.loop.store(m[0].GetAsTruthValue());
             return true;
         },
         "enable loop mode"},
        {{"/seek"}, "n",
         [](Owner& o, Message m, Flag) {
             o.Seek(m[0].GetAsNumber());
             return true;
         },
         "play from this time (in msec) to the end of the file", "play from this time"},
        {{"/seek"}, "nn",
         [](Owner& o, Message m, Flag) {
             o.Seek(m[0].GetAsNumber(), m[1].GetAsNumber());
             return true;
         },
         "play a given segment of the current file (in msec)", "play a given segment"},
        {{"/info"}, "", nullptr, "post info about the current file to the Max window", "post information"},
        {.addresses = {"/report"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             o.sendCountersReport();
             return true;
         },
         .hidden = "a report for tests and tools"},
        {.addresses = {"/seek"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             o.Seek(0.0);
             return true;
         },
         .hidden = "the whole file, as /start"},
        {.addresses = {"/seek/marker/bylabel"},
         .types = "s",
         .handle = [](Owner& o, Message m, Flag) {
             o.SeekMarker(m[0].GetString());
             return true;
         },
         .hidden = "marker seeks are not shown"},
        {.addresses = {"/seek/marker/bylabel"},
         .types = "i",
         .handle = [](Owner& o, Message m, Flag) {
             o.SeekMarker(wholeNumberText(m[0]));
             return true;
         },
         .hidden = "marker seeks are not shown"},
        {.addresses = {"/seek/marker/byid"},
         .types = "u",
         .handle = [](Owner& o, Message m, Flag) {
             o.SeekMarker(identifierOf(m[0]));
             return true;
         },
         .hidden = "marker seeks are not shown"},
        {.addresses = {"/getmetadata", "/dump/metadata"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             o.dumpMetadata();
             return true;
         },
         .hidden = "the metadata dump is not shown"},
        // Entries of the state that describe the file and cannot be set: a
        // restored state hands them back, and they are accepted without effect.
        {.addresses = {"/channel/number", "/length"},
         .types = "n",
         .handle = [](Owner&, Message, Flag) { return true; },
         .hidden = "state handed back"},
    };
    return routes;
}

// An empty name is the state of a player without a file: it closes the
// current one, and is no error.
void AudioFilePlayer::openFromMessage(String const& name)
{
    if (name.IsEmpty()) {
        closeAudioFile();
        return;
    }
    String const path = SearchInPath(name);
    if (path.IsEmpty())
        throw exceptions::NoSuchFile(name, sourceLocation(__LINE__, __PRETTY_FUNCTION__));
    OpenAudioFile(File(path));
}

// The report is one number: from the audio thread it takes the report ring's
// fixed room, and the message is made where it is sent.
void AudioFilePlayer::sendCountersReport()
{
    auto const ms = static_cast<float>(static_cast<double>(playedTotal.load()) * 1000.0 / GetSamplerate());
    sendToDump(playedTotalAddress(), ms);
}

std::shared_ptr<OscBundle const> AudioFilePlayer::makeMetadataDump(String const& name,
                                                                   AudioFilesMetadata const& metadata)
{
    auto dump = std::make_shared<OscBundle>();
    dump->AddMessage("/filename", name);
    dump->AddFlattening(metadata.ToBundle());
    metadata.AddMarkers(*dump);
    metadata.AddBWFMetadata(*dump);
    return dump;
}

void AudioFilePlayer::dumpMetadata()
{
    std::shared_ptr<OscBundle const> dump;
    {
        // The audio step holds the transport already: the dump it takes here
        // cannot be replaced before its listeners have theirs, so the step
        // never lets go of the last reference.
        ScopedLock const transport(transportLock);
        if (metadataDump == nullptr)
            throwNoOpenFile(__LINE__, __PRETTY_FUNCTION__);
        dump = metadataDump;
    }
    sendToDump(dump);
}

OscBundle AudioFilePlayer::getStateAsOscBundle() const
{
    OscBundle state;
    PlayerDiskStream::FileSummary const file = disk.DescribeFile();
    state.AddMessage("/filename", file.name);
    state.AddMessage("/loop", loop.load());
    if (file.name.IsNotEmpty()) {
        state.AddMessage("/channel/number", file.numChannels);
        state.AddMessage("/length", file.lengthInMilliseconds);
    }
    return state;
}

void AudioFilePlayer::PrintInfos(std::ostream& stream) const
{
    PlayerDiskStream::FileSummary const summary = disk.DescribeFile();
    if (!summary.open) {
        stream << "no audio file";
        return;
    }
    File const file(summary.name);
    stream << file.GetFullPathName() << String::NewLine() << "(" << summary.format << ", "
           << file.GetHumanReadableSize() << ")";
}

void AudioFilePlayer::PrintInfos(StringArray& lines) const
{
    lines.Clear();
    std::ostringstream stream;
    PrintInfos(stream);
    lines = StringArray::SplitString(stream, String::NewLine(), true);
}

String AudioFilePlayer::GetOutletDescription(int index, PatchCordType const& type) const
{
    int const positionIndex = static_cast<int>(numChannels);
    if (type == PatchCordType::oneCordPerChannel) {
        if (index >= 0 && index < positionIndex)
            return "output #" + String(index + 1);
        if (index == positionIndex)
            return String("playback position");
    } else if (type == PatchCordType::multichannelCord) {
        if (index == 0)
            return "output (" + StringFormatting::IntToNumChannels(positionIndex) + ")";
        if (index == 1)
            return String("playback position");
    }
    return String("dumpout");
}

MaxMspDocumentation AudioFilePlayer::GetMaxMspDocumentation() const
{
    MaxMspDocumentation documentation;
    documentation.digest = String(digest);
    documentation.description = String(description);
    documentation.seeAlso = String(seeAlso);
    return documentation;
}

} // namespace kvx
