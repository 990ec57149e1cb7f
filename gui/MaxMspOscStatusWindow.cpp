/*
 * Passes the interface and the text "status window" to the PanelWindow base.
 */
#include "gui/MaxMspOscStatusWindow.h"

namespace wimo {

MaxMspOscStatusWindow::MaxMspOscStatusWindow(kvx::OscInterface& oscInterface)
    : PanelWindow(oscInterface, "status window")
{
}

MaxMspOscStatusWindow::~MaxMspOscStatusWindow() = default;

} // namespace wimo
