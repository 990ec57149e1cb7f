#include "gui/DesktopDisplay.h"

#include "common/Exception.h"

#include <X11/Xlib.h>

namespace wimo {

namespace {

// Interned atoms live as long as the connection that made them: this one stays
// open for the life of the process.
Display* atomsConnection = nullptr;

} // namespace

void DesktopDisplay::Prepare()
{
    if (atomsConnection != nullptr)
        return;
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        KVX_THROW("cannot open the windows: no display");
    for (char const* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                             "WM_CHANGE_STATE"})
        XInternAtom(display, atom, False);
    XSync(display, False);
    atomsConnection = display;
}

} // namespace wimo
