/*
 * Passes the interface and the text "snapshot window" to the PanelWindow base.
 */
#include "gui/MaxMspOscSnapshotWindow.h"

namespace wimo {

MaxMspOscSnapshotWindow::MaxMspOscSnapshotWindow(kvx::OscInterface& oscInterface)
    : PanelWindow(oscInterface, "snapshot window")
{
}

MaxMspOscSnapshotWindow::~MaxMspOscSnapshotWindow() = default;

} // namespace wimo
