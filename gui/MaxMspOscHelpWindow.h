/*
 * Declares the help window as a PanelWindow holding an OscDocumentationComponent, built from an
 * OSC interface.
 */
#pragma once

#include "gui/OscDocumentationComponent.h"
#include "gui/PanelWindow.h"

namespace wimo {

class MaxMspOscHelpWindow : public PanelWindow<widgets::OscDocumentationComponent> {
public:
    explicit MaxMspOscHelpWindow(kvx::OscInterface& oscInterface);
    ~MaxMspOscHelpWindow() override;
};

} // namespace wimo
