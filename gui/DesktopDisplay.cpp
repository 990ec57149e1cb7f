#include "gui/DesktopDisplay.h"

#include "common/Exception.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

namespace wimo {

namespace {

// The X library is loaded when the first window is about to open, as JUCE's
// window code loads it, and not with the module: most runs never open a
// window, and the library with the five it needs took milliseconds of every
// start-up.
struct XlibCalls {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XSync) sync = nullptr;
};

// Stays loaded for the life of the process, with the connection below.
XlibCalls loadXlib()
{
    XlibCalls calls;
    void* const library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return calls;
    calls.openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(library, "XOpenDisplay"));
    calls.internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(library, "XInternAtom"));
    calls.sync = reinterpret_cast<decltype(&XSync)>(dlsym(library, "XSync"));
    return calls;
}

// Interned atoms live as long as the connection that made them: this one stays
// open for the life of the process.
Display* atomsConnection = nullptr;

} // namespace

void DesktopDisplay::Prepare()
{
    if (atomsConnection != nullptr)
        return;
    static XlibCalls const xlib = loadXlib();
    if (xlib.openDisplay == nullptr || xlib.internAtom == nullptr || xlib.sync == nullptr)
        KVX_THROW("cannot open the windows: the X library (libX11.so.6) cannot be loaded");
    Display* const display = xlib.openDisplay(nullptr);
    if (display == nullptr)
        KVX_THROW("cannot open the windows: no display");
    for (char const* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                             "WM_CHANGE_STATE"})
        xlib.internAtom(display, atom, False);
    xlib.sync(display, False);
    atomsConnection = display;
}

} // namespace wimo
