#pragma once

#include "common/String.h"
#include "concurrency/ConcurrentListenerList.h"
#include "concurrency/CriticalSection.h"
#include "containers/OwnedVector.h"
#include "containers/Vector.h"
#include "files/File.h"
#include "osc/MessageFlag.h"
#include "osc/OscAddress.h"
#include "osc/OscBundle.h"
#include "osc/OscDocumentation.h"
#include "osc/OscRouteTable.h"
#include "osc/PreparedFileLoad.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace kvx {

class OscInterface;

// The numbered, titled snapshots of an interface's state. A snapshot has a
// position (its place in the list, from 0, used by the snapshot window) and
// an index (the number from 1 by which "/snapshot/<index>/..." messages
// address it). Recalling a snapshot, importing a file or interpolating runs
// a bundle through the interface as if it had arrived from outside.
//
// Snapshot messages may run on the audio thread while the snapshot window
// works on the message thread: every public operation holds the manager's
// lock, and a reader that walks positions holds it too (GetLock). A recall
// queued for the audio thread is prepared when it is queued (PrepareRecall),
// so that the audio thread recalls it without the lock and without copying.
class OscSnapshotManager {
public:
    // Sanity bounds on counts that arrive in messages and files, checked
    // before anything is made.
    static constexpr unsigned long maximumNumSnapshots = 10000;
    static constexpr unsigned long maximumNumMessagesPerSnapshot = 100000;

    class Listener {
    public:
        virtual ~Listener() = default;
        // Called on the thread that made the change (a recall counts as
        // one), the audio thread among them: it must not block.
        virtual void SnapshotChanged(OscInterface& owner) = 0;
    };

    // A "/snapshot/<index>/recall" (or "/load") message resolved when it was
    // queued: every snapshot there was, in position order, with a copy of
    // the content of those the message recalls. It holds while the
    // snapshots are as they were then.
    class PreparedRecall {
    private:
        friend class OscSnapshotManager;
        struct Snapshot {
            uint64_t serial = 0;
            bool recalled = false;
            // What the nesting guard names.
            String name;
            OscBundle content;
        };
        uint64_t version = 0;
        std::vector<Snapshot> snapshots;
        bool recallsAny = false;
        // What the message raises when it recalls nothing; empty when it is
        // only declined.
        String refusal;
    };

    class OneSnapshot {
    public:
        OneSnapshot(OscSnapshotManager& manager, unsigned int index, uint64_t serial);

        // "/snapshot/<index>".
        OscAddress GetRootOscPattern() const;
        // The snapshot as the messages that rebuild it: "/name", "/message/number"
        // and each content message under "/message/<i>", all under the root.
        OscBundle GetAsOscBundle() const;
        bool exportToFile(File const& file) const;
        bool exportContentToFile(File const& file) const;
        // The content becomes that many messages "/" without arguments.
        void setNumMessages(uint64_t count);

        OscSnapshotManager& manager;
        String title;
        OscBundle content;
        unsigned int index;
        // Tells this snapshot from any made later at the same address.
        uint64_t const serial;
    };

    explicit OscSnapshotManager(OscInterface& owner);
    OscSnapshotManager(OscSnapshotManager const&) = delete;
    OscSnapshotManager& operator=(OscSnapshotManager const&) = delete;

    // Null and known listeners are ignored.
    void AddListener(Listener* listener);
    // A listener goes before it is destroyed; unknown ones are ignored.
    void RemoveListener(Listener* listener);

    // Held by every operation below; hold it across a position look-up and its use.
    CriticalSection const& GetLock() const noexcept { return lock; }

    unsigned long GetNumSnapshots() const noexcept { return snapshots.Size(); }
    // Positions must be below GetNumSnapshots(), read under the same lock.
    OneSnapshot& GetSnapshot(unsigned long position) noexcept { return *snapshots[position]; }
    String const& GetSnapshotTitle(unsigned long position) const noexcept { return snapshots[position]->title; }
    OscBundle const& GetSnapshotContent(unsigned long position) const noexcept { return snapshots[position]->content; }
    // The index of every snapshot, in position order.
    Vector<unsigned int> const& GetIndices() const noexcept { return indices; }

    // A new last snapshot with the lowest unused index, holding the current
    // state when store is true.
    void AddNewSnapshot(bool store);
    // A position at or beyond the count is ignored (another thread may have
    // removed the snapshot); RemoveSnapshot then returns false.
    void StoreSnaphot(unsigned long position);
    void RecallSnaphot(unsigned long position);
    void SetSnapshotTitle(unsigned long position, String const& title);
    bool RemoveSnapshot(unsigned long position);

    // Runs the bundle lying factor percent of the way from one snapshot to the
    // other, messages that do not change left out. Unknown indices and titles raise.
    void Interpolate(unsigned long index1, unsigned long index2, double factor);
    void Interpolate(String const& title1, String const& title2, double factor);

    bool exportAllToFile(File const& file) const;
    // "/snapshot/number", "/snapshot/indices", then every snapshot's bundle, flattened.
    OscBundle GetAsOscBundle() const;

    // The "/snapshot" messages; true when the message was handled.
    bool ProcessMessage(OscMessage const& message, MessageFlag const& flag);
    // Null unless the message is a plain recall (no "/set" prefix, no
    // wildcard but in the index) without arguments, or one with arguments
    // of no snapshot (which is refused).
    std::unique_ptr<PreparedRecall> PrepareRecall(OscMessage const& message) const;
    // Without lock or memory: while the snapshots are unchanged since a
    // prepared recall of no snapshot, what ProcessMessage would raise for it
    // (empty: it would decline it); null otherwise.
    String const* RefusalOf(PreparedRecall const& prepared) const noexcept;
    // The message prepared earlier, as ProcessMessage would run it now. While
    // the snapshots are unchanged since, it takes no lock and allocates
    // nothing; once they differ it does what ProcessMessage does.
    bool Recall(PreparedRecall const& prepared, OscMessage const& message, MessageFlag const& flag);
    // The file a "/snapshot/import" message names, found and read now, for
    // an import that runs later; what the import would raise is kept in it.
    static PreparedFileLoad PrepareImport(String const& name);
    // What a message ("/snapshot/import") reads ahead, read now; null for
    // any other message.
    std::unique_ptr<PreparedFileLoad> ReadAhead(OscMessage const& message) const;
    // Where the rows the message matches do their work.
    RowThreads ThreadsOf(OscMessage const& message) const;
    // Runs what PrepareImport read, as "/snapshot/import" does, without opening the file.
    bool Import(PreparedFileLoad const& prepared);
    OscDocumentation GetOscDocumentation() const;

private:
    void interpolate(unsigned long position1, unsigned long position2, double factor);
    void rebuildIndices();
    void notifyListeners();
    void setNumSnapshots(uint64_t count);
    // Snapshot p takes the message's argument p. Arguments that are no index
    // (a whole number from 0 to 4294967295), a count other than the number
    // of snapshots and an index given twice are refused before anything
    // changes; false when a pattern with wildcards does not fit.
    bool setIndices(OscMessage const& message);
    // The position of the snapshot whose index is written so, or -1.
    int64_t positionOfIndex(String const& written) const;
    void recallContent(OneSnapshot const& snapshot);
    static String nestingName(OneSnapshot const& snapshot);
    // The position of the snapshot with that serial, or -1 when it is gone;
    // looked for first at the position guessed.
    int64_t findSerial(uint64_t serial, unsigned long guess = 0) const noexcept;
    bool saveExport(OscBundle const& bundle, File const& file) const;
    // The messages' two tables, each in the order a message is offered to
    // its rows: the manager's, whose rows include the walk over the
    // snapshots and then the delete (which runs once, after all of them),
    // and each snapshot's, offered the address without "/snapshot/<index>".
    // The documentation lists the rows of both by their places.
    using ManagerTable = OscRouteTable<OscSnapshotManager, OscRouteResult>;
    using SnapshotTable = OscRouteTable<OneSnapshot, OscRouteResult>;
    struct Routes {
        ManagerTable::ParsedRows manager;
        SnapshotTable::ParsedRows snapshot;
    };
    static Routes const& routes();
    static RowThreads snapshotThreadsOf(OscMessage const& message);
    // "/snapshot/<index>/message/<i>/...": rebuilding the content from a file.
    static bool replaceContentMessages(OneSnapshot& snapshot, OscMessage const& rest);
    // The whole "/snapshot/<index>/delete" walk of one message.
    bool deleteAddressedSnapshots(OscMessage const& message);
    bool offerToEverySnapshot(OscMessage const& message, MessageFlag const& flag);
    // Those of the serials still there, looked up one after the other (the
    // first at the position given, if it is still there); each one the
    // address names is offered to the snapshot's table.
    bool offerToSnapshots(Vector<uint64_t> const& serials, OscMessage const& message, MessageFlag const& flag,
                          unsigned long first = 0);
    // Every change of the list, of an index or of a content counts, so that a
    // prepared recall knows whether it still holds.
    void changed() noexcept { version.fetch_add(1); }

    OscInterface& interface;
    OwnedVector<OneSnapshot> snapshots;
    Vector<unsigned int> indices;
    // The position of each index, so that a message to one snapshot finds it
    // at once: a preset's thousands of them must not walk the whole list.
    std::unordered_map<unsigned int, unsigned long> positions;
    ConcurrentListenerList<Listener> listeners;
    uint64_t nextSerial = 0;
    std::atomic<uint64_t> version{0};
    CriticalSection lock;
};

} // namespace kvx
