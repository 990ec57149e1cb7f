/*
 * Declares the status window as a PanelWindow holding an OscStatusComponent, built from an OSC
 * interface.
 */
#pragma once

#include "gui/OscStatusComponent.h"
#include "gui/PanelWindow.h"

namespace wimo {

class MaxMspOscStatusWindow : public PanelWindow<widgets::OscStatusComponent> {
public:
    explicit MaxMspOscStatusWindow(kvx::OscInterface& oscInterface);
    ~MaxMspOscStatusWindow() override;
};

} // namespace wimo
