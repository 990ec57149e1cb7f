// Files opened through path identifiers.
#pragma once

#include "ext_mess.h"

BEGIN_USING_C_LINKAGE

typedef struct maxhost_file* t_filehandle;

typedef enum {
    SYSFILE_ATMARK = 0,
    SYSFILE_FROMSTART = 1,
    SYSFILE_FROMLEOF = 2,
    SYSFILE_FROMMARK = 3
} t_sysfile_pos_mode;

short path_opensysfile(const char* name, short path, t_filehandle* ref, short perm);
short path_createsysfile(const char* name, short path, t_fourcc type, t_filehandle* ref);
// count: bytes wanted on entry, bytes transferred on return.
t_max_err sysfile_read(t_filehandle f, t_ptr_size* count, void* bufptr);
t_max_err sysfile_write(t_filehandle f, t_ptr_size* count, const void* bufptr);
// Moving before the start, or past the end of a file opened for reading, fails.
t_max_err sysfile_setpos(t_filehandle f, t_sysfile_pos_mode mode, t_ptr_int offset);
t_max_err sysfile_getpos(t_filehandle f, t_ptr_size* filepos);
t_max_err sysfile_geteof(t_filehandle f, t_ptr_size* logeof);
t_max_err sysfile_close(t_filehandle f);

END_USING_C_LINKAGE
