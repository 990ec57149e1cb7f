#pragma once

#include "gui/ComponentWithOscInterface.h"
#include "gui/OscSnapshotRows.h"
#include "gui/PushButton.h"
#include "gui/Viewport.h"

namespace widgets {

// The snapshot window's panel: a "+" button that adds an empty snapshot above
// a scrolling view of one row per snapshot of the shown interface.
class OscSnapshotComponent : public wimo::ComponentWithOscInterface, private juce::Button::Listener {
public:
    // The interface whose snapshots are shown; the panel's own interface part
    // is another one, which nothing uses.
    explicit OscSnapshotComponent(kvx::OscInterface& oscInterface);
    ~OscSnapshotComponent() override;

    // The rows keep their size: nothing happens.
    void SetFontSize(float size);

    void mouseDown(juce::MouseEvent const& event) override;
    void resized() override;

    OscSnapshotRows& GetRows() noexcept { return rows; }
    PushButton& GetAddButton() noexcept { return addButton; }
    Viewport& GetView() noexcept { return view; }

private:
    void buttonClicked(juce::Button* button) override;

    Viewport view;
    OscSnapshotRows rows;
    PushButton addButton;
};

} // namespace widgets
