/*
 * Keeps one row component per snapshot of the interface's manager and handles what a single row
 * does not: deleting a slot and following manager changes. Update grows or shrinks the list at its
 * end, sizes the panel and refreshes every row. Deletes, row actions and change notices all end in
 * Update. Notices from other threads are passed to the message thread through the async updater.
 */
#include "gui/OscSnapshotRows.h"

#include "concurrency/ScopedLock.h"

namespace widgets {

namespace {

constexpr int rowHeight = 22;

} // namespace

OscSnapshotRows::OscSnapshotRows(kvx::OscInterface& anInterface)
    : oscInterface(anInterface)
{
    GetManager().AddListener(this);
    // Building a panel adds a new snapshot to the manager before the first Update shows it.
    GetManager().AddNewSnapshot(false);
    Update();
    setSize(450, 400);
}

OscSnapshotRows::~OscSnapshotRows()
{
    // The manager outlives the windows and must not call a destroyed list.
    GetManager().RemoveListener(this);
    // Without this, a pending async update could call Update on a destroyed object.
    cancelPendingUpdate();
}

void OscSnapshotRows::Update()
{
    kvx::OscSnapshotManager& manager = GetManager();
    kvx::ScopedLock const hold(manager.GetLock());
    unsigned long const n = manager.GetNumSnapshots();
    unsigned long const m = rows.Size();
    // New rows get alternating backgrounds by position, so adding only at the end keeps the
    // stripes in order.
    for (unsigned long i = m; i < n; ++i) {
        auto* row = new OscSnapshotOneRow(*this);
        rows.PushBack(row);
        row->GetDeleteButton().addListener(this);
        row->SetBackground(i % 2 == 0 ? juce::Colour::fromRGBA(237, 243, 254, 255)
                                      : juce::Colour::fromRGBA(255, 255, 255, 255));
        addAndMakeVisible(row);
    }
    while (rows.Size() > n)
        rows.DeleteAndRemove(rows.Size() - 1);
    // The height is rowHeight per snapshot, so 5 snapshots give 110 pixels. An unchanged count
    // leaves the size alone.
    if (n != m)
        setSize(getWidth(), rowHeight * static_cast<int>(n));
    for (unsigned long i = 0; i < n; ++i)
        rows[i]->Set(manager.GetSnapshot(i), false);
}

long OscSnapshotRows::IndexOf(OscSnapshotOneRow const* row) const noexcept
{
    for (unsigned long i = 0; i < rows.Size(); ++i)
        if (rows[i] == row)
            return static_cast<long>(i);
    return -1;
}

void OscSnapshotRows::buttonClicked(juce::Button* button)
{
    for (unsigned long i = 0; i < rows.Size(); ++i) {
        if (&rows[i]->GetDeleteButton() != button)
            continue;
        // The manager may have changed since this row was last brought in line.
        {
            kvx::ScopedLock const hold(GetManager().GetLock());
            // The position is taken under the lock right before the removal, so the removed
            // snapshot is the one the row names.
            long const at = rows[i]->GetSnapshotPosition();
            if (at >= 0)
                GetManager().RemoveSnapshot(static_cast<unsigned long>(at));
        }
        // Update runs after the lock scope has ended.
        Update();
        return;
    }
}

void OscSnapshotRows::SnapshotChanged(kvx::OscInterface&)
{
    // On the message thread the rows are brought in line at once. From another thread, several
    // notices before the next turn of the message loop collapse into one handleAsyncUpdate.
    if (juce::MessageManager::existsAndIsCurrentThread())
        Update();
    else
        triggerAsyncUpdate();
}

void OscSnapshotRows::handleAsyncUpdate()
{
    Update();
}

void OscSnapshotRows::mouseDown(juce::MouseEvent const&)
{
    // Clicking the panel's background takes focus from a title editor, which commits its text
    // through textEditorFocusLost.
    juce::Component::unfocusAllComponents();
}

void OscSnapshotRows::resized()
{
    for (unsigned long i = 0; i < rows.Size(); ++i)
        rows[i]->setBounds(0, rowHeight * static_cast<int>(i), getWidth(), rowHeight);
}

} // namespace widgets
