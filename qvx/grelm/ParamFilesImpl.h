/*
 * Holds the body of readBreakPointText, which reads the file line by line, checks each time
 * against the one before and passes each pair to append, while a FileCloser owns the file
 * throughout.
 */
#pragma once

// Template bodies of ParamFiles.h.

#include <cstdio>

#include "grelm/LangMessages.h"
#include "grelm/TextLines.h"

namespace param_files_detail {

// Closes the file also when reading ends the run.
struct FileCloser {
    std::FILE* file;
    ~FileCloser()
    {
        if (file)
            std::fclose(file);
    }
};

} // namespace param_files_detail

template <class Append>
void readBreakPointText(char const* name, double lastTime, Append append)
{
    param_files_detail::FileCloser file{openParamFile(name, false)};
    while (char const* line = next_line(file.file)) {
        double time, value;
        next_number(&line, &time, NUM_DOUBLE, true);
        next_number(&line, &value, NUM_DOUBLE, true);
        if (time < lastTime)
            MessageDie(LookupMessage("general:badtimeorder2"), name, lastTime, time);
        append(time, value);
        // Each later point is checked against the last point read, not against the caller's bound.
        lastTime = time;
    }
}
