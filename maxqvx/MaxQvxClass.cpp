// Registration of a wrapper type's attributes and messages, and the banner
// posted the first time any type is registered in the process.

#include "AttributeTable.h"
#include "MaxQvx.h"

#include "api/PlainEntries.h"

#include <atomic>

using namespace maxqvx;

namespace {

void postBanner(long type)
{
    static std::atomic<bool> posted {false};
    if (posted.exchange(true))
        return;
    object_post(nullptr, "%s, Quavix for Max/MSP, version %d.%d.%d %s (%s)", typeName(type), 2, 17, 5, "", "11/2015");
    object_post(nullptr, "phase-vocoder library version %s", "2.99.94");
}

void internSymbols()
{
    for (const char* s : {"time", "auto", "freq", "trueenv", "lpc", "vocoder", "additive", "no", "off", "false",
                          "disable", "yes", "on", "true", "enable", "latency", "reinitialized"})
        gensym(s);
}

} // namespace

long maxqvx_class_init(t_class* c, long type)
{
    postBanner(type);
    internSymbols();
    // The library's warnings while playing reach the console from the main thread.
    qvx_defer_warnings(1);
    class_initVelmoraMax(c);
    registerTable(c, type);
    return 1;
}
