#pragma once

// The Windows API for the platform bodies. Its character-set macros would rename
// members of ours (File::DeleteFile, File::CreateDirectory); the wide calls are
// named explicitly instead.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef DeleteFile
#undef CreateDirectory
#undef GetFullPathName
