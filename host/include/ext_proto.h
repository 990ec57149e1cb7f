// Symbols, console, outlets, deferral, queue elements, clocks and scheduling.
#pragma once

#include "ext_mess.h"

BEGIN_USING_C_LINKAGE

// Symbols: one per text for the life of the process; safe from any thread.
t_symbol* gensym(const char* s);
t_symbol* gensym_tr(const char* s);
const char* str_tr(const char* s);

// Console. Every call may be made from any thread.
void post(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void cpost(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Named "error" in modules without taking over the C library's symbol of that name.
void error(const char* fmt, ...) __asm__("maxhost_error") __attribute__((format(printf, 1, 2)));
void object_post(t_object* x, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void object_warn(t_object* x, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void object_error(t_object* x, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void object_bug(t_object* x, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Outlets. Each new outlet is placed to the left of those made before it.
void* outlet_new(void* x, const char* type);
void* bangout(void* x);
void* intout(void* x);
void* floatout(void* x);
void* listout(void* x);
void* outlet_bang(void* o);
void* outlet_int(void* o, t_atom_long n);
void* outlet_float(void* o, double f);
void* outlet_list(void* o, t_symbol* s, short ac, t_atom* av);
void* outlet_anything(void* o, t_symbol* s, short ac, t_atom* av);

// Deferral to the main thread. The atoms are copied; fn is called as
// fn(x, s, argc, argv). defer and defer_medium run at once on the main thread.
void* defer(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv);
void* defer_medium(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv);
void* defer_low(void* ob, method fn, t_symbol* sym, short argc, t_atom* argv);

// Queue elements: a set element runs fn(obj) once on the main thread.
typedef struct maxhost_qelem t_qelem;
t_qelem* qelem_new(void* obj, method fn);
void qelem_set(t_qelem* q);
void qelem_unset(t_qelem* q);
void qelem_front(t_qelem* q);
void qelem_free(t_qelem* q);

// Clocks run fn(obj) on the scheduler thread. A clock is an object:
// clock_free and object_free both release it.
typedef struct maxhost_clock t_clock;
t_clock* clock_new(void* obj, method fn);
void clock_delay(t_clock* c, long ms);
void clock_fdelay(t_clock* c, double ms);
void clock_unset(t_clock* c);
void clock_free(t_clock* c);
long gettime(void);
void clock_getftime(double* time);

// Calls fn(obj, s, argc, argv) on the scheduler thread after delay milliseconds.
void schedule_delay(void* obj, method fn, double delay, t_symbol* s, short argc, t_atom* argv);

// Host version, such as 0x812 for 8.1.2.
short maxversion(void);

END_USING_C_LINKAGE
