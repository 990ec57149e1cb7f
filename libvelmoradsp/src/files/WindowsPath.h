#pragma once

#include "common/String.h"

#include <functional>

namespace kvx {

// The text rules of Windows paths: how a text becomes an absolute path with
// backslashes, and how a relative name is resolved inside a folder. They touch
// nothing: the working folder and the home folder come from the caller, and
// are asked for only when a text needs them. The Windows body of kvx::File
// gives them the system's answers; tests give fixed ones on any platform.
class WindowsPath {
public:
    struct Places {
        // Both answer an already parsed path, or the empty text.
        std::function<String()> workingDirectory;
        std::function<String()> home;
    };

    WindowsPath() = delete;

    // A drive form (C:\a), a network form (\\server\share), any text with a
    // colon or a "~name" are absolute; anything else is resolved against the
    // working folder. The empty text gives the empty path.
    static String Parse(String const& text, Places const& places);
    // True when the text begins with a backslash or has ":" as its second character.
    static bool IsAbsolute(String const& text);
    // The name resolved inside the folder: leading "." and ".." walk the folder,
    // the rest is appended; an absolute name stands for itself.
    static String Child(String const& folder, String const& name, Places const& places);
};

} // namespace kvx
