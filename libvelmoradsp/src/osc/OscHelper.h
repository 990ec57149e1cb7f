#pragma once

#include "common/StringArray.h"
#include "osc/OscBundle.h"

namespace kvx {

class File;

// Turning received packets and text into the bundles an object processes.
class OscHelper {
public:
    // One binary OSC packet filling the whole block: a bundle comes back with its
    // time tag and nesting, a message as a bundle (time tag 1) holding it.
    // Raises the packet reader's exceptions.
    static OscBundle CreateFromData(char const* data, unsigned long size);

    // One message per line of the text form. One trailing ',' or else ';' is
    // dropped, blank lines are skipped, and the first line that is not a message
    // stops everything with its exception.
    static OscBundle CreateFromText(StringArray const& lines);

    // Bundle files (see OscBundle::SaveAs): the reader chosen by the extension.
    static OscBundle CreateFrom(File const& file);
    // Whether the file begins with "#bundle"; false when it cannot be read.
    static bool IsBinaryBundleFile(File const& file);
    // One message per line; blank lines and lines beginning with "#" are skipped.
    static OscBundle CreateFromTextFile(File const& file);
    // Lines "key, message;": everything up to the first "," is dropped.
    static OscBundle CreateFromCollFile(File const& file);
};

} // namespace kvx
