/*
 * Fills an information panel with the interface's current state, one line per message of its state
 * bundle, at construction and again on every updateContent.
 */
#include "gui/OscStatusComponent.h"

namespace widgets {

OscStatusComponent::OscStatusComponent(kvx::OscInterface& anInterface)
    : OscInformationComponent(anInterface)
{
    updateContent();
}

OscStatusComponent::~OscStatusComponent() = default;

void OscStatusComponent::updateContent()
{
    showLines(oscInterface.GetStateAsOscBundle().ToStringArray());
}

} // namespace widgets
