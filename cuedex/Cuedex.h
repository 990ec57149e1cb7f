// cuedex~: reads the markers of an AIFF, AIFC or WAVE file and reports their
// number, then each marker's name and time. Written procedurally against the
// host API: one instance record, free functions as handlers, host memory
// blocks released in the free routine, failures posted with object_error.
#pragma once

#include "ext.h"
#include "ext_obex.h"

typedef struct _cuedex {
    t_object ob;
    void* listOutlet;        // left: (name, time) lists
    void* countOutlet;       // right: number of markers
    t_sndfileinfo fileInfo;  // AIFF and AIFC: the sample rate and the marker block (owned)
    long removespace;        // attribute "removespace"; "long" attributes write a C long
    long format;             // attribute "format": 0 milliseconds, else sample frames
    char outputOnOpen;       // a successful "open" reports at once
    char soundFileName[MAX_FILENAME_CHARS];
    short pathId;
    t_fourcc fileType;       // 'AIFF', 'AIFC', 'WAVE', 'Sd2f' ... ; '0000' before the first file
    t_filehandle fileHandle; // the open WAVE file, only during the chunk walk
    t_int32 waveSampleRate;
    char* cueChunk;          // body of the "cue " chunk
    char* listChunk;         // body of the "LIST" chunk holding the labels
    char* smplChunk;         // body of the first "smpl" chunk
} t_cuedex;

// The selector of every list sent out of the left outlet.
extern t_symbol* cuedex_sym_list;

void* cuedex_new(t_symbol* s, long argc, t_atom* argv);
void cuedex_free(t_cuedex* x);
void cuedex_open(t_cuedex* x, t_symbol* s);
void cuedex_doopen(t_cuedex* x, t_symbol* s, long argc, t_atom* argv);
void cuedex_bang(t_cuedex* x);
void cuedex_peak(t_cuedex* x, long n);
void cuedex_mode(t_cuedex* x, long n);
void cuedex_assist(t_cuedex* x, void* b, long m, long a, char* s);
void cuedex_outputmarkers(t_cuedex* x);

// Marker formats.
void cuedex_readwavechunks(t_cuedex* x);
void cuedex_outputaiffmarkers(t_cuedex* x);
void cuedex_outputwavemarkers(t_cuedex* x);
void cuedex_ultoa(char* text, t_uint32 n);
void cuedex_ptocstr(char* text, const unsigned char* pascalString);
