// Header facts of AIFF and AIFC sound files.
#pragma once

#include "ext_mess.h"

BEGIN_USING_C_LINKAGE

typedef struct _sndfileinfo {
    t_int32 sr;            // sample rate, rounded to a whole number
    t_int32 nchans;
    t_int32 frames;
    t_int32 sampsize;      // bits per sample
    t_fourcc format;       // 'AIFF' or 'AIFC'
    t_fourcc comptype;     // AIFC compression type; 'NONE' for AIFF
    double srate;          // the 80-bit sample rate, exactly as read
    t_ptr_size dataoffset; // where the first sample frame starts in the file
    // The marker chunk, its header included, with every number in the
    // machine's own byte order (names are unchanged). A memory block of
    // sysmem_newptr that the caller owns and frees; NULL without markers.
    char* markers;
} t_sndfileinfo;

// Returns 0 and fills info when the file is an AIFF or AIFC file.
short sndfile_info(const char* filename, short path, t_fourcc type, t_sndfileinfo* info);

END_USING_C_LINKAGE
