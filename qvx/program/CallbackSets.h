#pragma once

// The two callback sets of the library: the embedded set, which never ends
// the process and turns fatal reports into exceptions for the interface to
// catch, and the stand-alone set of the command-line program, which prints
// to the terminal and may end the process.

#include <cstdarg>

struct P_handle;

void so_stdcbk_reportmessage(char const* format, va_list args);
void so_stdcbk_reporterror(char const* format, va_list args);
void so_stdcbk_panic(char const* text);
void so_stdcbk_setprogressstring(P_handle* run, char const* text);
void so_stdcbk_reportprogress(P_handle* run, double start, double length, double current, void* data);
void so_stdcbk_closeprogress(P_handle* run);
void so_stdcbk_exitqvx(int status);

void prg_stdcbk_reportmessage(char const* format, va_list args);
void prg_stdcbk_reporterror(char const* format, va_list args);
void prg_stdcbk_panic(char const* text);
void prg_stdcbk_setprogressstring(P_handle* run, char const* text);
void prg_stdcbk_reportprogress(P_handle* run, double start, double length, double current, void* data);
void prg_stdcbk_closeprogress(P_handle* run);
void prg_stdcbk_exitqvx(int status);
