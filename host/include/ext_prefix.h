// Basic types and linkage macros shared by every header of the host API.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define BEGIN_USING_C_LINKAGE extern "C" {
#define END_USING_C_LINKAGE }
#else
#define BEGIN_USING_C_LINKAGE
#define END_USING_C_LINKAGE
#endif

// A module marks its entry point with this; everything else stays hidden.
#define C74_EXPORT __attribute__((visibility("default")))

typedef signed char t_int8;
typedef unsigned char t_uint8;
typedef short t_int16;
typedef unsigned short t_uint16;
typedef int32_t t_int32;
typedef uint32_t t_uint32;
typedef int64_t t_int64;
typedef uint64_t t_uint64;
typedef intptr_t t_ptr_int;
typedef uintptr_t t_ptr_uint;
typedef t_ptr_uint t_ptr_size;
typedef t_ptr_uint t_getbytes_size;

// Integer atoms are 64-bit (the C long of this platform), float atoms double.
typedef long t_atom_long;
typedef unsigned long t_atom_ulong;
typedef double t_atom_float;
typedef t_atom_long t_max_err;

// Four-character codes: the first character is the most significant byte.
typedef t_uint32 t_fourcc;
#define FOUR_CHAR_CODE(x) ((t_fourcc)(x))

// Handlers are registered under this type and called with the arguments
// their registration declares.
typedef void* (*method)(void*, ...);

#define MAX_PATH_CHARS 2048
#define MAX_FILENAME_CHARS 512

#define calcoffset(x, y) ((t_ptr_int)offsetof(x, y))
