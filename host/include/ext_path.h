// The file search path, path identifiers and the file dialogs.
#pragma once

#include "ext_mess.h"

BEGIN_USING_C_LINKAGE

enum {
    READ_PERM = 1,
    WRITE_PERM = 2,
    RW_PERM = 3
};

// Looks name up in the search path (or as an absolute path). On success
// returns 0, rewrites name to the file's own name, and sets the folder's path
// identifier and the file's type; a non-empty type list restricts the types.
short locatefile_extended(char* name, short* outvol, t_fourcc* outtype, const t_fourcc* filetypelist, short numtypes);

// Writes the full path of file in folder path into name (MAX_PATH_CHARS).
short path_topathname(short path, const char* file, char* name);
// The same without requiring the file to exist.
short path_topotentialname(short path, const char* file, char* name, short check);
// Splits a full path into a folder identifier and a file name.
short path_frompathname(const char* name, short* path, char* filename);

// File dialogs; the answers come from the host's script. They return 0 when a
// file was chosen and non-zero when the dialog was cancelled.
short open_dialog(char* name, short* volptr, t_fourcc* typeptr, t_fourcc* types, short ntypes);
short saveasdialog_extended(char* name, short* vol, t_fourcc* type, t_fourcc* typelist, short numtypes);

END_USING_C_LINKAGE
