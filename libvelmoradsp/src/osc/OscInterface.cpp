#include "osc/OscInterface.h"

#include "common/Exceptions.h"
#include "common/StringFormatting.h"
#include "common/StringHelper.h"
#include "osc/CommonPatterns.h"
#include "osc/OscRouter.h"
#include "osc/OscRoute.h"

#include <chrono>
#include <exception>
#include <limits>

namespace kvx {

namespace {

// Around one message: whether a preset load it ran has posted its own
// failures, apart from those of the loads around it.
class PostedLoadFailures {
public:
    explicit PostedLoadFailures(bool& posted) noexcept : flag(posted), outer(posted) { flag = false; }
    ~PostedLoadFailures() { flag = outer; }
    PostedLoadFailures(PostedLoadFailures const&) = delete;
    PostedLoadFailures& operator=(PostedLoadFailures const&) = delete;

private:
    bool& flag;
    bool const outer;
};

constexpr unsigned long maxQuotedLineLength = 60;
constexpr unsigned int maxRefusedLines = 10;

// How much of the text a quote keeps: at most the first maxLength bytes, cut
// before a character that would not fit whole.
std::size_t shortenedLength(std::string_view text, std::size_t maxLength)
{
    if (text.size() <= maxLength)
        return text.size();
    std::size_t end = maxLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

String shortened(String const& text, unsigned long maxLength)
{
    std::size_t const kept = shortenedLength(text.ToStdString(), maxLength);
    return kept == text.Length() ? text : text.SubString(0, kept) + "...";
}

constexpr std::string_view whenProcessing = "when processing ";

// The message as the chain of "/set" re-deliveries leaves it: each leading
// "/set" goes while two tokens remain. They go at once, with one parse of
// what is left, so that an address of many "/set" tokens neither recurses
// once per token nor copies the address once per token. The processors offer
// every message to the common messages first, so the outcome is the same.
// What the leading "/set" tokens take of the address's text; 0 when there is none.
unsigned long setPrefixBytes(OscAddressPattern const& pattern)
{
    PooledHashedStringArray const& tokens = pattern.GetTokens();
    String const& set = CommonPatterns::set().GetTokens()[0].GetText();
    unsigned long const count = tokens.Size();
    unsigned long removed = 0;
    unsigned long bytes = 0;
    while (count - removed >= 2) {
        String const& token = tokens[removed].GetText();
        if (pattern.HasWildcards() ? !OscAddressPattern::matchOscPattern(token, set) : token != set)
            break;
        bytes += 1 + token.Length();
        ++removed;
    }
    return bytes;
}

OscMessage withoutSetPrefixes(OscMessage const& message, unsigned long bytes)
{
    OscMessage resent{OscAddressPattern(message.GetAddressPattern().GetText().SubString(bytes))};
    for (unsigned long i = 0; i < message.GetNumArguments(); ++i)
        resent.Add(message[i]);
    return resent;
}

// The file a preset load names: a name without extension is a text preset.
File presetFileNamed(String const& name)
{
    File file = File::LoadFilenameFromMaxMsp(name);
    if (!file.HasAnExtension())
        file.AppendExtension(".txt");
    return file;
}

} // namespace

// A name that finds no file fails where the load runs, as a load read then would.
PreparedFileLoad OscInterface::preparePresetLoad(String const& name)
{
    try {
        return OscPresetManager::PrepareLoad(presetFileNamed(name));
    } catch (...) {
        PreparedFileLoad prepared;
        prepared.findFailure = std::current_exception();
        return prepared;
    }
}

OscInterface::OscInterface()
    : presetManager(*this)
    , audioQueue(*this)
    , snapshotManager(*this)
    , commonLevel(*this, commonRoutes())
{
    if (!presetManager.HasListener(this))
        presetManager.AddListener(this);
    addRouteLevel(commonLevel);
}

// The members go in reverse order: snapshots, searcher, the queue unprocessed,
// then the preset manager. Nobody is told and no lock is taken: the owner has
// stopped the audio thread's calls before.
OscInterface::~OscInterface() = default;

bool OscInterface::ProcessMessage(OscMessage const& message, MessageFlag const& flag)
{
    bool const everyMatch = message.GetAddressPattern().HasWildcards();
    bool handled = false;
    for (OscRouteLevel const* level : routeLevels) {
        if (!level->Route(message, flag, everyMatch))
            continue;
        handled = true;
        if (!everyMatch)
            break;
    }
    return handled;
}

void OscInterface::addRouteLevel(OscRouteLevel const& level)
{
    routeLevels.push_back(&level);
}

OscBundle OscInterface::GetStateAsOscBundle() const
{
    return OscBundle();
}

MaxMspDocumentation OscInterface::GetMaxMspDocumentation() const
{
    return MaxMspDocumentation();
}

bool OscInterface::processBundle(OscBundle const& bundle, MessageFlag const& flag)
{
    bool allHandled = true;
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        OscBundle::Element const& element = bundle[i];
        if (OscBundle const* nested = element.GetBundle()) {
            allHandled = processBundle(*nested, flag) && allHandled;
            continue;
        }
        if (OscMessage const* message = element.GetMessage())
            allHandled = processElement(*message, flag) && allHandled;
    }
    return allHandled;
}

// Each message stands on its own: a failure is reported for it and the next
// element runs. Exceptions of other kinds end the bundle.
bool OscInterface::processElement(OscMessage const& message, MessageFlag const& flag)
{
    bool handled = false;
    try {
        // A failure reported in place belongs to this message, not to one it
        // runs (a recalled snapshot's) nor to the one that runs it.
        OscAudioQueue::RefusalScope const refusal;
        PostedLoadFailures const posted(loadFailuresPosted);
        handled = ProcessMessage(message, flag);
        if (refusal.Refused())
            handled = false;
        else if (!handled && !loadFailuresPosted)
            notifyUnhandledMessage(message);
    } catch (exceptions::ExceptionalWarning& warning) {
        handleException(warning, message, Notification::warning);
    } catch (std::exception& failure) {
        handleException(failure, message, Notification::error);
    }
    if (!handled)
        countRefusal();
    return handled;
}

bool OscInterface::ProcessMessageOrBundle(OscMessage const& message, MessageFlag const& flag)
{
    PostedLoadFailures const posted(loadFailuresPosted);
    bool const handled = ProcessMessage(message, flag);
    if (!handled && !loadFailuresPosted)
        notifyUnhandledMessage(message);
    return handled;
}

bool OscInterface::ProcessMessageOrBundle(OscBundle const& bundle, MessageFlag const& flag)
{
    return processBundle(bundle, flag);
}

String OscInterface::quotedText(OscMessage const& message) const
{
    String const text = message.ToString();
    return "\"" + (lineFileLoad != nullptr ? shortened(text, maxQuotedLineLength) : text) + "\"";
}

OscInterface::LineFileLoad::LineFileLoad(OscInterface& interface, File const& loaded)
    : owner(interface), outer(interface.lineFileLoad), file(loaded)
{
    owner.lineFileLoad = this;
}

OscInterface::LineFileLoad::~LineFileLoad()
{
    owner.lineFileLoad = outer;
}

void OscInterface::countRefusal()
{
    if (lineFileLoad == nullptr || ++lineFileLoad->refused < maxRefusedLines)
        return;
    KVX_THROW("stopped loading " + lineFileLoad->file.GetFullPathName().Quoted('"') + " after " + String(maxRefusedLines)
              + " refused lines: is it a preset file?");
}

void OscInterface::notifyUnhandledMessage(OscMessage const& message)
{
    constexpr std::string_view reason = ". Reason: unsupported message ?";
    if (!reportsInPlace()) {
        SendError(String(whenProcessing) + quotedText(message) + String(reason));
        return;
    }
    FixedText text;
    writeProcessing(text, message);
    text.Append(reason);
    SendInPlace(Notification::error, text.View());
}

void OscInterface::handleException(std::exception& exception, OscMessage const& message,
                                   HostNotifier::Notification const& kind)
{
    String const reason(exception.what());
    if (reason.Contains(String(whenProcessing)) && reportsInPlace())
        SendInPlace(kind, reason.ToStdString());
    else if (reason.Contains(String(whenProcessing)))
        Send(kind, reason);
    else if (reportsInPlace())
        reportFailureInPlace(message, reason.ToStdString(), kind);
    else if (reason.IsEmpty())
        Send(kind, String(whenProcessing) + quotedText(message));
    else
        Send(kind, String(whenProcessing) + quotedText(message) + ". Reason: " + reason);
}

void OscInterface::reportFailureInPlace(OscMessage const& message, std::string_view reason,
                                        Notification kind)
{
    FixedText text;
    writeProcessing(text, message);
    if (!reason.empty()) {
        text.Append(". Reason: ");
        text.Append(reason);
    }
    OscAudioQueue::MarkRefused();
    SendInPlace(kind, text.View());
}

void OscInterface::writeProcessing(FixedText& text, OscMessage const& message) const
{
    text.Append(whenProcessing);
    text.Append("\"");
    if (lineFileLoad == nullptr) {
        text.AppendWritten(message);
    } else {
        FixedText whole;
        whole.AppendWritten(message);
        std::size_t const kept = shortenedLength(whole.View(), maxQuotedLineLength);
        text.Append(whole.View().substr(0, kept));
        if (kept < whole.Length())
            text.Append("...");
    }
    text.Append("\"");
}

void OscInterface::PrepareQueued(QueuedPreparation& preparation) const
{
    OscMessage const& message = *preparation.message;
    if (message.GetAddressPattern().StartsWith(CommonPatterns::snapshot())) {
        preparation.recall = snapshotManager.PrepareRecall(message);
        preparation.fileLoad = snapshotManager.ReadAhead(message);
    }
    for (OscRouteLevel const* level : routeLevels)
        if (preparation.fileLoad == nullptr)
            preparation.fileLoad = level->ReadAhead(message);
    // The message without its "/set" prefixes is made here, so that the
    // audio thread neither parses nor copies an address for it.
    if (unsigned long const bytes = setPrefixBytes(message.GetAddressPattern()); bytes > 0)
        preparation.withoutSet = std::make_unique<OscMessage>(withoutSetPrefixes(message, bytes));
    preparation.onMainThread = threadsOf(message).OnlyMain();
}

bool OscInterface::RunQueued(OscMessage const& message, MessageFlag const& flag)
{
    return processElement(message, flag);
}

// A snapshot the held message stored or renumbered would make the recalls
// after it fall back on the snapshots themselves (and their lock).
void OscInterface::PrepareAgain(QueuedPreparation& later) const
{
    if (later.recall != nullptr)
        later.recall = snapshotManager.PrepareRecall(*later.message);
}

RowThreads OscInterface::threadsOf(OscMessage const& message) const
{
    RowThreads threads;
    for (OscRouteLevel const* level : routeLevels)
        threads |= level->ThreadsOf(message);
    return threads;
}

RowThreads OscInterface::threadsWithoutSetPrefixes(OscMessage const& message) const
{
    unsigned long const bytes = setPrefixBytes(message.GetAddressPattern());
    if (bytes == 0)
        return RowThreads{.audio = true};
    return threadsOf(withoutSetPrefixes(message, bytes));
}

void OscInterface::SetFilePathSearcher(FilePathSearcher* searcher)
{
    if (searcher != filePathSearcher.get())
        filePathSearcher.reset(searcher);
}

String OscInterface::SearchInPath(String const& name) const
{
    if (filePathSearcher)
        return filePathSearcher->SearchInPath(name);
    return File::CleanMaxMspFilename(name).GetFullPathName();
}

bool OscInterface::processSnapshotMessage(OscMessage const& message, MessageFlag const& flag)
{
    if (QueuedPreparation const* prepared = audioQueue.PreparationOf(message);
        prepared != nullptr && (prepared->recall != nullptr || prepared->fileLoad != nullptr)) {
        // A recall of no snapshot, the snapshots unchanged since it was
        // queued: its refusal was found then.
        if (String const* refusal = prepared->recall != nullptr && reportsInPlace()
                                        ? snapshotManager.RefusalOf(*prepared->recall)
                                        : nullptr) {
            if (refusal->IsEmpty())
                return false;
            reportFailureInPlace(message, refusal->ToStdString());
            return true;
        }
        if (prepared->recall != nullptr)
            return snapshotManager.Recall(*prepared->recall, message, flag);
        return snapshotManager.Import(*prepared->fileLoad);
    }
    return snapshotManager.ProcessMessage(message, flag);
}

bool OscInterface::processWithoutSetPrefixes(OscMessage const& message, MessageFlag const& flag)
{
    if (message.GetAddressPattern().GetNumTokens() < 2)
        return false;
    // A restore stays one without its "/set" prefixes.
    MessageFlag const resentFlag = flag == MessageFlag::restoringState ? flag : MessageFlag::setPrefixRemoved;
    if (QueuedPreparation const* prepared = audioQueue.PreparationOf(message);
        prepared != nullptr && prepared->withoutSet)
        return ProcessMessage(*prepared->withoutSet, resentFlag);
    return ProcessMessage(withoutSetPrefixes(message, setPrefixBytes(message.GetAddressPattern())), resentFlag);
}

bool OscInterface::loadPresetFromMessage(OscMessage const& message, MessageFlag const& flag)
{
    QueuedPreparation const* prepared = audioQueue.PreparationOf(message);
    bool const loaded = prepared != nullptr && prepared->fileLoad != nullptr
                            ? LoadPreset(*prepared->fileLoad, flag)
                            : LoadPreset(presetFileNamed(message[0].GetString()), flag);
    loadFailuresPosted = !loaded;
    return loaded;
}

bool OscInterface::savePresetFromMessage(OscMessage const& message, bool withSnapshots)
{
    File file = File::CleanPresetFilenameFromMaxMSP(message[0].GetString());
    if (!file.HasAnExtension())
        file.AppendExtension(".txt");
    String const endOfLine = message.GetNumArguments() == 2 ? message[1].GetString() : String::NewLine();
    // A save that could not be written says so, instead of leaving the message
    // to be reported as unsupported.
    if (!SavePreset(file, endOfLine, withSnapshots))
        throw exceptions::ErrorWritingFile(file, KVX_SOURCE_LOCATION);
    return true;
}

bool OscInterface::SavePreset(File const& file, String const& endOfLine, bool withSnapshots) const
{
    bool const saved = presetManager.SavePreset(file, endOfLine, withSnapshots);
    if (saved)
        SendMessage("file saved: " + presetManager.GetLastSavedFile().GetFullPathName().Quoted('"'));
    return saved;
}

bool OscInterface::LoadPreset(File const& file, MessageFlag const& flag)
{
    auto const start = std::chrono::steady_clock::now();
    return reportPresetLoaded(presetManager.LoadPreset(file, flag), file, start);
}

bool OscInterface::LoadPreset(PreparedFileLoad const& prepared, MessageFlag const& flag)
{
    auto const start = std::chrono::steady_clock::now();
    return reportPresetLoaded(presetManager.LoadPrepared(prepared, flag), prepared.file, start);
}

bool OscInterface::reportPresetLoaded(bool loaded, File const& file, std::chrono::steady_clock::time_point start)
{
    OscPresetManager::Milliseconds const elapsed =
        OscPresetManager::wholeMilliseconds(std::chrono::steady_clock::now() - start);
    if (loaded)
        SendMessage("file loaded: " + file.GetFullPathName().Quoted('"') + " (in "
                    + StringFormatting::MakeHumanReadableDuration(elapsed) + ")");
    return loaded;
}

bool OscInterface::LoadPresetFrom(OscBundle const& bundle, MessageFlag const& flag)
{
    return presetManager.LoadPresetFrom(bundle, flag);
}

void OscInterface::postState(bool withSnapshots) const
{
    OscBundle state = GetStateAsOscBundle();
    if (withSnapshots)
        state.AddFlattening(snapshotManager.GetAsOscBundle());
    SendMessage(state.Flattened().ToStringArray());
}

OscBundle OscInterface::GetPartialStateAsOscBundle(StringArray const& prefixes) const
{
    if (prefixes.IsEmpty())
        return GetStateAsOscBundle();
    OscBundle const state = GetStateAsOscBundle();
    OscRouter router;
    router.SetPrefixes(prefixes);
    OscBundle part;
    // State bundles are flat: every element is a message.
    for (unsigned long i = 0; i < state.GetNumElements(); ++i)
        if (OscMessage const* message = state[i].GetMessage(); message != nullptr && router.Route(*message))
            part.Add(*message);
    return part;
}

String OscInterface::GetMaxMspDigest() const
{
    return GetMaxMspDocumentation().digest;
}

String OscInterface::GetMaxMspCompleteDescription() const
{
    return GetMaxMspDocumentation().GetCompleteDescription();
}

String OscInterface::GetMaxMspSeeAlso() const
{
    return GetMaxMspDocumentation().seeAlso;
}

void OscInterface::DetectIndexErrorNonContiguous(OscMessage const& message, OscAddress const& root,
                                                 Vector<unsigned int> const& indices)
{
    OscAddressPattern const& pattern = message.GetAddressPattern();
    unsigned long const numTokens = pattern.GetNumTokens();
    String const name = root.GetNumTokens() > 0 ? root.GetTokens()[0].GetText() : String();
    if (numTokens < 2)
        return;
    String const& second = pattern.GetTokens()[1].GetText();
    if (indices.IsEmpty() && numTokens >= 3 && pattern.HasWildcards() && (second == "*" || second == "?"))
        KVX_THROW("there is no " + name);
    if (!second.IsInt())
        return;
    // Read whole, within 64 bits: a number outside the indices' range names
    // no index, never the one its low bits would give.
    bool read = false;
    long long const value = StringHelper::toLongLong(second.GetCString(), &read);
    if (value >= 0 && value <= std::numeric_limits<unsigned int>::max()
        && indices.Contains(static_cast<unsigned int>(value)))
        return;
    KVX_THROW("invalid " + name + " index \"" + String(value) + "\" ?");
}

} // namespace kvx
