// The console calls of the host API.

#include "Runtime.h"

#include "maxhost/HostClaims.h"

#include "ext_proto.h"

using namespace maxhost;

namespace {

void postVa(ConsoleLine::Kind kind, const t_object* x, const char* fmt, va_list args)
{
    Runtime::get().console.post(kind, x, fmt, args);
}

} // namespace

// Shared body of the variadic posters: the list has to be started and ended inside the variadic
// function itself before it is handed to the console.
#define MAXHOST_POST_BODY(kind, object, fmt) \
    va_list args; \
    va_start(args, fmt); \
    postVa(kind, object, fmt, args); \
    va_end(args)

extern "C" {

void post(const char* fmt, ...)
{
    MAXHOST_POST_BODY(ConsoleLine::Kind::Post, nullptr, fmt);
}

// Posts exactly as post does, as a plain line with no object.
void cpost(const char* fmt, ...)
{
    MAXHOST_POST_BODY(ConsoleLine::Kind::Post, nullptr, fmt);
}

void error(const char* fmt, ...)
{
    MAXHOST_POST_BODY(ConsoleLine::Kind::Error, nullptr, fmt);
}

void object_post(t_object* x, const char* fmt, ...)
{
    MAXHOST_POST_BODY(ConsoleLine::Kind::Post, x, fmt);
}

void object_warn(t_object* x, const char* fmt, ...)
{
    MAXHOST_POST_BODY(ConsoleLine::Kind::Warning, x, fmt);
}

void object_error(t_object* x, const char* fmt, ...)
{
    MAXHOST_POST_BODY(ConsoleLine::Kind::Error, x, fmt);
}

void object_bug(t_object* x, const char* fmt, ...)
{
    MAXHOST_POST_BODY(ConsoleLine::Kind::Bug, x, fmt);
}

// Read atomically from the runtime, so any thread may ask.
short maxversion(void)
{
    return Runtime::get().maxVersion.load();
}

short maxhost_isabletonlive(void)
{
    return Runtime::get().abletonLive.load() ? 1 : 0;
}

// Reports offline rendering as the inverse of the runtime's realtime flag: 1 when realtime is
// false.
short maxhost_isrenderingoffline(void)
{
    return Runtime::get().realtime.load() ? 0 : 1;
}

} // extern "C"
