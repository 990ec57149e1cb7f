#include "gui/OscSnapshotComponent.h"

#include "gui/WindowToolkit.h"

#include <algorithm>

namespace widgets {

// The panel shows the rows and adds snapshots through them.
OscSnapshotComponent::OscSnapshotComponent(kvx::OscInterface& shown)
    : rows(shown)
    , addButton("+")
{
    // The view shows the rows without owning them; false keeps it from deleting a member.
    view.setViewedComponent(&rows, false);
    addAndMakeVisible(view);
    addButton.SetTooltip("add new snapshot");
    addButton.SetFont(wimo::GetFont("Arial", "plain", 11));
    addButton.addListener(this);
    addAndMakeVisible(addButton);
    setSize(450, 350);
}

OscSnapshotComponent::~OscSnapshotComponent()
{
    // The rows go before the view that shows them.
    view.setViewedComponent(nullptr, false);
}

void OscSnapshotComponent::SetFontSize(float)
{
}

// Adds a snapshot through the rows' manager, then rebuilds the rows so it appears.
void OscSnapshotComponent::buttonClicked(juce::Button*)
{
    rows.GetManager().AddNewSnapshot(false);
    rows.Update();
}

void OscSnapshotComponent::mouseDown(juce::MouseEvent const&)
{
    // A click on the background takes focus from any row editor.
    juce::Component::unfocusAllComponents();
}

void OscSnapshotComponent::resized()
{
    addButton.setBounds(4, 5, 25, 19);
    // The view fills all but the 30-pixel strip that holds the button.
    view.setBounds(0, 30, getWidth(), std::max(0, getHeight() - 30));
}

} // namespace widgets
