#include "OscInterfaceTestProcessor.h"
#include "common/Exception.h"
#include "osc/OscSnapshotManager.h"
#include "concurrency/ScopedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class CountingListener : public kvx::OscSnapshotManager::Listener {
public:
    void SnapshotChanged(kvx::OscInterface&) override { ++changes; }
    std::atomic<int> changes {0};
};

} // namespace

// Snapshot messages run on the audio thread while the snapshot window reads
// positions and acts on them on its own thread; both go through the
// manager's lock, so the window never reaches past the list.
TEST(OscSnapshotManagerThreads, MessagesAndWindowActionsShareTheList)
{
    osc_test::TestProcessor processor;
    kvx::OscSnapshotManager& manager = processor.GetSnapshotManager();
    CountingListener listener;
    manager.AddListener(&listener);

    std::thread audio([&processor] {
        kvx::OscMessage const add = osc_test::message("/snapshot/add");
        kvx::OscMessage const removeAll = osc_test::message("/snapshot/*/delete");
        for (int round = 0; round < 300; ++round) {
            processor.ProcessMessage(add, kvx::MessageFlag::normal);
            processor.ProcessMessage(add, kvx::MessageFlag::normal);
            if (round % 7 != 6)
                continue;
            // The window may have removed both new snapshots in between, and
            // a delete of every snapshot then fails as it does for a user.
            try {
                processor.ProcessMessage(removeAll, kvx::MessageFlag::normal);
            } catch (kvx::Exception const& none) {
                EXPECT_STREQ("there is no snapshot", none.what());
            }
        }
    });
    for (int round = 0; round < 300; ++round) {
        kvx::ScopedLock const hold(manager.GetLock());
        unsigned long const count = manager.GetNumSnapshots();
        if (count == 0)
            continue;
        unsigned long const last = count - 1;
        manager.SetSnapshotTitle(last, "window");
        manager.StoreSnaphot(last);
        EXPECT_EQ(kvx::String("window"), manager.GetSnapshotTitle(last));
        if (round % 3 == 0) {
            EXPECT_TRUE(manager.RemoveSnapshot(last));
        }
    }
    audio.join();

    EXPECT_EQ(manager.GetIndices().Size(), manager.GetNumSnapshots());
    EXPECT_GT(listener.changes.load(), 0);
    manager.RemoveListener(&listener);
}
