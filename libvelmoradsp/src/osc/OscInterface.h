#pragma once

#include "common/FixedText.h"
#include "common/HostNotifier.h"
#include "common/String.h"
#include "common/StringArray.h"
#include "containers/Vector.h"
#include "files/File.h"
#include "osc/FilePathSearcher.h"
#include "osc/MaxMspDocumentation.h"
#include "osc/MessageFlag.h"
#include "osc/OscAddress.h"
#include "osc/OscAudioQueue.h"
#include "osc/OscBundle.h"
#include "osc/OscDocumentation.h"
#include "osc/OscMessage.h"
#include "osc/OscPresetManager.h"
#include "osc/OscRouteTable.h"
#include "osc/OscSnapshotManager.h"
#include "osc/PreparedFileLoad.h"

#include <chrono>
#include <exception>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kvx {

// The base of everything driven by OSC messages. It delivers messages to the
// virtual handler and bundles element by element, reports every message that
// is not handled or whose handler throws without stopping the rest, and owns
// the queue through which other threads hand messages to the audio thread
// (OscAudioQueue, which it tells how to prepare and run them), the object's
// preset and snapshot managers and its file-path searcher. Subclasses fill in
// the state and the documentation, and add their messages as a level of the
// ladder (addRouteLevel): the interface's own common messages are its first
// level.
class OscInterface : public HostNotifier, public OscPresetManager::Listener, private OscAudioQueue::Client {
public:
    OscInterface();
    ~OscInterface() override;

    OscInterface(OscInterface const&) = delete;
    OscInterface& operator=(OscInterface const&) = delete;

    // True when the message was handled. One pass over the ladder's levels in
    // order: a plain address stops at the first row that handles it, an
    // address with wildcards runs every row it matches.
    virtual bool ProcessMessage(OscMessage const& message, MessageFlag const& flag);
    // The ladder, in the order the levels were added (the common messages first).
    std::span<OscRouteLevel const* const> GetRouteLevels() const noexcept { return routeLevels; }
    // The complete state as a flat bundle of messages that restore it.
    virtual OscBundle GetStateAsOscBundle() const;
    // With the generic messages, the base documents the messages every
    // interface has in common; without, it documents nothing.
    virtual OscDocumentation GetOscDocumentation(bool withGenericMessages) const;
    virtual MaxMspDocumentation GetMaxMspDocumentation() const;
    // Every element in order, nested bundles recursed into. A message that is
    // not handled, or whose handler raises a standard exception, is reported
    // and the next element still runs; the result says whether all were handled.
    virtual bool processBundle(OscBundle const& bundle, MessageFlag const& flag);

    // One message; an unhandled one is reported, exceptions reach the caller.
    bool ProcessMessageOrBundle(OscMessage const& message, MessageFlag const& flag);
    bool ProcessMessageOrBundle(OscBundle const& bundle, MessageFlag const& flag);

    using MainThreadCaller = OscAudioQueue::MainThreadCaller;

    // Any thread; waits for the queue's lock. A snapshot recall among what
    // is queued is prepared here, on the calling thread, and the file of a
    // preset load or a snapshot import is read here; so is where each
    // message is to run.
    void AddToQueue(OscMessage const& message) { audioQueue.Add(message); }
    // The bundle goes in as one nested element.
    void AddToQueue(OscBundle const& bundle) { audioQueue.Add(bundle); }
    // Runs everything queued (OscAudioQueue::Process); true when all it ran
    // was handled. On the audio thread (without waitForLock) reports take
    // neither a lock nor memory.
    bool ProcessMessageOrBundleInQueue(MessageFlag const& flag, bool waitForLock)
    {
        return audioQueue.Process(flag, waitForLock);
    }
    // Null: the audio thread runs every message itself. Set before DSP runs.
    void SetMainThreadCaller(MainThreadCaller* caller) noexcept { audioQueue.SetMainThreadCaller(caller); }

    // Takes ownership; the searcher it replaces is deleted.
    void SetFilePathSearcher(FilePathSearcher* searcher);
    // The searcher's answer, or the host-style name cleaned into a path.
    String SearchInPath(String const& name) const;

    // Posts "file saved: " on success.
    bool SavePreset(File const& file, String const& endOfLine, bool withSnapshots) const;
    // Posts "file loaded: " when every message of the preset was handled.
    bool LoadPreset(File const& file, MessageFlag const& flag);
    bool LoadPreset(PreparedFileLoad const& prepared, MessageFlag const& flag);
    bool LoadPresetFrom(OscBundle const& bundle, MessageFlag const& flag);
    // The state messages whose address begins with one of the prefixes; all of
    // it without prefixes.
    OscBundle GetPartialStateAsOscBundle(StringArray const& prefixes) const;

    String GetMaxMspDigest() const;
    String GetMaxMspCompleteDescription() const;
    String GetMaxMspSeeAlso() const;

    OscPresetManager& GetPresetManager() noexcept { return presetManager; }
    OscSnapshotManager& GetSnapshotManager() noexcept { return snapshotManager; }
    OscSnapshotManager const& GetSnapshotManager() const noexcept { return snapshotManager; }

    // While it lives, the interface runs the lines of a file that should be a
    // preset: a refused line is quoted by its first 60 characters at most, and
    // the tenth refused line stops the load with one error naming the file.
    // Loads nest; each counts its own lines. The file must outlive it: a
    // refusal on the audio thread copies nothing.
    class LineFileLoad {
    public:
        LineFileLoad(OscInterface& owner, File const& file);
        ~LineFileLoad();
        LineFileLoad(LineFileLoad const&) = delete;
        LineFileLoad& operator=(LineFileLoad const&) = delete;

    private:
        friend class OscInterface;
        OscInterface& owner;
        LineFileLoad* const outer;
        File const& file;
        unsigned int refused = 0;
    };

    // Raises when a message under the root names, by its second token, an
    // item whose index is not in the list, or uses "*"/"?" there with no item at all.
    static void DetectIndexErrorNonContiguous(OscMessage const& message, OscAddress const& root,
                                              Vector<unsigned int> const& indices);

protected:
    void handleException(std::exception& exception, OscMessage const& message,
                         HostNotifier::Notification const& kind);
    void notifyUnhandledMessage(OscMessage const& message);
    // True while the calling thread runs this interface's queue as the audio
    // thread does: a handler then reports a failure in place instead of
    // raising it (raising allocates).
    bool reportsInPlace() const noexcept { return audioQueue.RunsInPlace(); }
    // The failure of the message being run, reported as a raised reason is,
    // without lock or memory: the text is made in a fixed room (a long one cut).
    void reportFailureInPlace(OscMessage const& message, std::string_view reason,
                              Notification kind = Notification::error);
    // Where the rows the message matches, at every level, do their work.
    RowThreads threadsOf(OscMessage const& message) const;
    // Main thread: runs the message the queue is held for, if any, and lets
    // the audio thread run the rest at its next block. True when one ran.
    bool runHeldMessage() { return audioQueue.RunHeldMessage(); }

    // A level of the ladder, added by the constructor of the class that owns
    // it: a base's levels come first, and a subclass cannot leave them out.
    void addRouteLevel(OscRouteLevel const& level);

    // For a subclass that must hold the queue still (and for tests of the audio side).
    CriticalSection const& getQueueLock() const noexcept { return audioQueue.GetLock(); }

private:
    // The queue's client: what a message needs made on the queuing thread,
    // its run, and a recall prepared again once a held message has run.
    void PrepareQueued(QueuedPreparation& preparation) const override;
    bool RunQueued(OscMessage const& message, MessageFlag const& flag) override;
    void PrepareAgain(QueuedPreparation& later) const override;
    // One element's message, its failure reported: true when handled.
    bool processElement(OscMessage const& message, MessageFlag const& flag);
    RowThreads threadsWithoutSetPrefixes(OscMessage const& message) const;
    String quotedText(OscMessage const& message) const;
    // "when processing " and the message in double quotes, shortened as quotedText does.
    void writeProcessing(FixedText& text, OscMessage const& message) const;
    // Throws once the current file load has refused too many lines.
    void countRefusal();

    static std::span<OscRoute<OscInterface> const> commonRoutes();
    static PreparedFileLoad preparePresetLoad(String const& name);
    bool loadPresetFromMessage(OscMessage const& message, MessageFlag const& flag);
    // Posts "file loaded: " for a load that began at start.
    bool reportPresetLoaded(bool loaded, File const& file, std::chrono::steady_clock::time_point start);
    bool savePresetFromMessage(OscMessage const& message, bool withSnapshots);
    bool processSnapshotMessage(OscMessage const& message, MessageFlag const& flag);
    bool processWithoutSetPrefixes(OscMessage const& message, MessageFlag const& flag);
    void postState(bool withSnapshots) const;

    OscPresetManager presetManager;
    OscAudioQueue audioQueue;
    std::unique_ptr<FilePathSearcher> filePathSearcher;
    OscSnapshotManager snapshotManager;
    LineFileLoad* lineFileLoad = nullptr;
    // Set by a preset load whose messages failed: each failure was posted as
    // it ran, so the load message is not posted again as unsupported.
    bool loadFailuresPosted = false;
    OscRouteTable<OscInterface> commonLevel;
    std::vector<OscRouteLevel const*> routeLevels;
};

} // namespace kvx
