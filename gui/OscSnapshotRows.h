#pragma once

#include "containers/OwnedVector.h"
#include "gui/Component.h"
#include "gui/OscSnapshotOneRow.h"
#include "osc/OscInterface.h"
#include "osc/OscSnapshotManager.h"

namespace widgets {

// The rows of the snapshot panel, one per snapshot of the interface's
// manager, in its order. Rows are added and removed at the end only, so row
// i always shows snapshot i. Everything it does to the snapshots happens on
// the message thread: a change made on another thread reaches it there.
class OscSnapshotRows : public wimo::Component,
                        private juce::Button::Listener,
                        private kvx::OscSnapshotManager::Listener,
                        private juce::AsyncUpdater {
public:
    explicit OscSnapshotRows(kvx::OscInterface& oscInterface);
    ~OscSnapshotRows() override;

    // Brings the rows in line with the manager.
    void Update();

    void mouseDown(juce::MouseEvent const& event) override;
    void resized() override;

    kvx::OscInterface& GetInterface() noexcept { return oscInterface; }
    kvx::OscSnapshotManager& GetManager() noexcept { return oscInterface.GetSnapshotManager(); }
    unsigned long GetNumRows() const noexcept { return rows.Size(); }
    OscSnapshotOneRow& GetRow(unsigned long position) noexcept { return *rows[position]; }
    // The row's position, or -1 when it is not one of these rows.
    long IndexOf(OscSnapshotOneRow const* row) const noexcept;

private:
    void buttonClicked(juce::Button* button) override;
    void SnapshotChanged(kvx::OscInterface& owner) override;
    void handleAsyncUpdate() override;

    kvx::OscInterface& oscInterface;
    kvx::OwnedVector<OscSnapshotOneRow> rows;
};

} // namespace widgets
