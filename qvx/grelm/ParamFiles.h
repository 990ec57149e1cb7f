#pragma once

// Opening of parameter and break-point files (with the parameter folder named
// by "QVXPARAMS"), guarded writes and string copies, and the process time.
// Failures end the run through MessageDie with the catalogue's texts.

#include <cstdio>
#include <string>

namespace qvx_io {

// A stream-based parameter file; this build has none, so it is never opened.
struct fstream_in {
    bool is_open() const { return false; }
};

} // namespace qvx_io

// True when the path is used as it is: it begins with "/", "./" or "../".
bool is_full_path(std::string const& path);
// Opens a parameter file for reading; null for a null name.
std::FILE* openParamFile(char const* name, bool binary);
void openParamFile(char const* name, qvx_io::fstream_in& stream, bool binary);
// True for a pipe or a socket, or when the stream cannot be examined.
bool file_is_pipe(std::FILE* stream);

unsigned int savefloat(float const* data, unsigned int count, std::FILE* stream);
unsigned int savewrite(void const* data, unsigned int size, unsigned int count, std::FILE* stream);
char* strnew(char const* text);
void save_free(char* text);
// User processor time of the process in seconds.
double dtime();

char const* version_util();
char const* version_brkpoint();
char const* version_getminmaxlist();

// Reads the points of a break-point text file: two required numbers a line,
// time then value, anything after them ignored. A time below the one before
// it (lastTime for the first) ends the run; equal times make a jump.
template <class Append>
void readBreakPointText(char const* name, double lastTime, Append append);

#include "grelm/ParamFilesImpl.h"
