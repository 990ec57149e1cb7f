#pragma once

// A small procedural break-point library: a function held as two parallel
// arrays of floats, evaluated, edited, and read and written as text (two
// numbers a line) or raw binary (pairs of 4-byte floats in machine order).
// The SDIF forms are declared but not built in: their entry points are stubs
// that open and read nothing. Every failure is a result value; nothing throws.

#include <cstdio>

struct BreakPoint {
    int capacity;
    int count;
    float* x;
    float* y;
};

// File forms; the two values of each pair behave alike.
enum BPFFormat : int {
    BPF_SDIF = 0,
    BPF_SDIF2 = 1,
    BPF_TEXT = 2,
    BPF_TEXT2 = 3,
    BPF_BINARY = 4,
    BPF_BINARY2 = 5,
    BPF_UNDETERMINED = 6,
};

BreakPoint* bpf_CreateBreakPoint(int capacity);
void bpf_FreeBreakPoint(BreakPoint* bp);
BreakPoint* bpf_ReallocBreakPoint(BreakPoint* bp, int capacity);
int bpf_AddBreakPoint(BreakPoint* bp, float x, float y);
int bpf_GetBreakPoint(BreakPoint* bp, int index, float* x, float* y);
int bpf_GetBreakPointNb(BreakPoint* bp);
float* bpf_GetBreakPointVectX(BreakPoint* bp);
float* bpf_GetBreakPointVectY(BreakPoint* bp);
float bpf_EvalBreakPoint(BreakPoint* bp, float x);
float bpf_EvalBreakPointForceZeros(BreakPoint* bp, float x);
float bpf_EvalMeanBreakPoint(BreakPoint* bp, float a, float b);
void bpf_ExtractBreakPoint(BreakPoint* bp, float x);
char const* bpf_get_version();

std::FILE* bpf_OpenFile(char const* name, int mode, BPFFormat format, void* sdifExtra);
void bpf_CloseFile(std::FILE* stream, BPFFormat format);
int bpf_ReadBreakPoint(std::FILE* stream, BreakPoint* bp, BPFFormat format, int column);
void bpf_WriteBreakPoint(std::FILE* stream, BreakPoint* bp, BPFFormat format);
void bpf_WriteOneBreakPoint(std::FILE* stream, float x, float y, BPFFormat format, int column);
void bpf_WriteOneBreakPoint_long(std::FILE* stream, float x, int n, float* values, BPFFormat format, int column);
int bpf_SaveBreakPoint(char const* name, BreakPoint* bp, BPFFormat format);
bool bpf_CheckFileType(char const* name, BPFFormat* format);
BreakPoint* bpf_LoadBreakPoint2(char const* name, BPFFormat* format, int column);
BreakPoint* bpf_LoadBreakPoint(char const* name, int column);
BreakPoint* bpf_LoadBreakPointOrConst(char const* text, int column);

void bpf_SdifInit();
void bpf_SdifDeInit();
void bpf_SdifPrintVersion();
int bpfCutSdifSelection(char const* name, char* out);
int bpf_IsSdifFile(char const* name);
std::FILE* bpf_SdifOpenRead(char const* name, int column, std::FILE* stream, BPFFormat format);
std::FILE* bpf_SdifOpenWrite(char const* name, int column, std::FILE* stream, BPFFormat format, void* extra);
void bpf_SdifClose(std::FILE* stream);
long bpf_SdifGetFilePos(std::FILE* stream);
int bpf_SdifReadBreakPoint(std::FILE* stream, BreakPoint* bp, BPFFormat format, int column);
void bpf_SdifWriteBreakPoint(std::FILE* stream, BreakPoint* bp, BPFFormat format, int column);
void bpf_SdifWriteOneBreakPoint(std::FILE* stream, float x, float y, BPFFormat format, int column);
void bpf_SdifWriteOneBreakPoint_long(std::FILE* stream, float x, int n, float* values, BPFFormat format, int column);
