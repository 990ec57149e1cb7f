/*
 * Passes the interface and the text "help window" to the PanelWindow base.
 */
#include "gui/MaxMspOscHelpWindow.h"

namespace wimo {

MaxMspOscHelpWindow::MaxMspOscHelpWindow(kvx::OscInterface& oscInterface)
    : PanelWindow(oscInterface, "help window")
{
}

MaxMspOscHelpWindow::~MaxMspOscHelpWindow() = default;

} // namespace wimo
