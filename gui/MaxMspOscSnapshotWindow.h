/*
 * Declares the snapshot window as a PanelWindow holding an OscSnapshotComponent, built from an OSC
 * interface.
 */
#pragma once

#include "gui/OscSnapshotComponent.h"
#include "gui/PanelWindow.h"

namespace wimo {

class MaxMspOscSnapshotWindow : public PanelWindow<widgets::OscSnapshotComponent> {
public:
    explicit MaxMspOscSnapshotWindow(kvx::OscInterface& oscInterface);
    ~MaxMspOscSnapshotWindow() override;
};

} // namespace wimo
