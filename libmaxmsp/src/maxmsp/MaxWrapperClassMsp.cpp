#include "maxmsp/MaxWrapperClassMsp.h"

#include "maxmsp/CommonSymbols.h"
#include "maxmsp/Console.h"

#include "kelt/KeltApiInfos.h"
#include "common/ConsoleLog.h"
#include "common/Exception.h"
#include "osc/CommonPatterns.h"
#include "common/String.h"
#include "osc/OscAddressPattern.h"
#include "utils/SystemInfos.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <new>

// A host stand-in says whether it plays Ableton Live; the real host has no
// such call, hence the weak reference.
extern "C" short maxhost_isabletonlive(void) __attribute__((weak));
// Likewise whether it renders offline; without the call, the host is taken
// to run in real time.
extern "C" short maxhost_isrenderingoffline(void) __attribute__((weak));

namespace maxmsp {

namespace {

bool hostClaimsAbletonLive()
{
    return maxhost_isabletonlive != nullptr && maxhost_isabletonlive() != 0;
}

// Written at start-up on the main thread, read from every thread afterwards.
std::atomic<bool> isRunningInMax8{false};
std::atomic<bool> isRunningInAbletonLive{false};

constexpr long setterDeferredLow = ATTR_SET_DEFER_LOW;
constexpr long notSettableByMessage = ATTR_SET_OPAQUE_USER;

void addOffsetAttribute(t_class* c, char const* name, char const* type, long offset, bool userReadOnly)
{
    long const flags = setterDeferredLow | (userReadOnly ? notSettableByMessage : 0);
    class_addattr(c, attr_offset_new(name, gensym(type), flags, nullptr, nullptr, offset));
}

struct Anchor : juce::DeletedAtShutdown {};

// The GUI layer stays up while the module is loaded. It goes down with the
// module's statics, at unload or exit: this one is made after the library's
// own statics and so goes before them, and the library's timer thread never
// outlives the lock it takes.
struct GuiLayer {
    GuiLayer()
    {
        // The library's list of objects deleted at shutdown is made with its
        // first entry: made here, it outlives this layer.
        new Anchor;
        juce::initialiseJuce_GUI();
    }
    ~GuiLayer() { juce::shutdownJuce_GUI(); }
    GuiLayer(GuiLayer const&) = delete;
    GuiLayer& operator=(GuiLayer const&) = delete;
};

// Up from the class's registration on, whether or not an object is ever
// made: what the library creates then is taken down with the layer.
void startGuiLayer()
{
    static GuiLayer const layer;
}

} // namespace

void InitializeEverything()
{
    try {
        Kelt::ApiInfos::InitializeLibrary();
        kvx::ConsoleLog::SetType(kvx::ConsoleLog::moduleType);
        common_symbols_init();
        CommonSymbols::Initialize();
        startGuiLayer();
        isRunningInMax8 = GetMaxMajorVersion() > 7;
        isRunningInAbletonLive = kvx::SystemInfos::IsRunningInsideAbletonLive() || hostClaimsAbletonLive();
        if (isRunningInAbletonLive)
            Kelt::ApiInfos::InitializeSymbolsForAbletonLive();
    } catch (...) {
        // Start-up has nobody to report to; the flags keep what was written.
    }
}

int GetMaxMajorVersion()
{
    auto const version = static_cast<unsigned short>(maxversion());
    kvx::String const hexadecimal = kvx::String::Int2Hexa(version, false);
    if (hexadecimal.Length() < 3)
        return 0;
    char const digit = hexadecimal[hexadecimal.Length() - 3];
    return kvx::String::isDigit(digit) ? digit - '0' : 0;
}

bool IsRunningInMax8OrHigher() noexcept
{
    return isRunningInMax8.load(std::memory_order_relaxed);
}

bool HostRendersOffline() noexcept
{
    return maxhost_isrenderingoffline != nullptr && maxhost_isrenderingoffline() != 0;
}

bool IsRunningInAbletonLive() noexcept
{
    return isRunningInAbletonLive.load(std::memory_order_relaxed);
}

void InitializeMessageManager(int& count)
{
    if (count == 0)
        startGuiLayer();
    ++count;
}

bool IsWindowMessageOffMainThread(t_symbol* selector) noexcept
{
    // The message loop is started on the main thread with the first object.
    auto const* const manager = juce::MessageManager::getInstanceWithoutCreating();
    if (selector == nullptr || manager == nullptr || manager->isThisTheMessageThread())
        return false;
    try {
        kvx::OscAddressPattern const pattern{kvx::String(selector->s_name)};
        return pattern.StartsWith(kvx::CommonPatterns::help()) || pattern.StartsWith(kvx::CommonPatterns::status())
               || pattern.StartsWith(kvx::CommonPatterns::snapshot());
    } catch (...) {
        // Not an OSC address: the message goes its usual way and is reported there.
        return false;
    }
}

void StopMessageManager(int& count)
{
    --count;
}

void AddClassFlagNewDictionary(t_class* c)
{
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
}

void ClassRegister(t_class* c)
{
    class_parameter_init(c);
    if (class_register(CLASS_BOX, c) != MAX_ERR_NONE)
        object_post(nullptr, "error in when registering class");
}

void* ObjectAlloc(t_class* c)
{
    void* x = object_alloc(c);
    if (x == nullptr)
        Console::postError(nullptr, "couldnt allocate memory");
    return x;
}

void ClassAttrLongOffset(t_class* c, char const* name, long offset, bool userReadOnly)
{
    addOffsetAttribute(c, name, "long", offset, userReadOnly);
}

void ClassAttrSymOffset(t_class* c, char const* name, long offset, bool userReadOnly)
{
    addOffsetAttribute(c, name, "symbol", offset, userReadOnly);
}

void ClassAttrAccessors(t_class* c, char const* name, method getter, method setter)
{
    t_object* attribute = class_attr_get(c, gensym(name));
    object_method(attribute, gensym("setmethod"), gensym("get"), getter);
    object_method(attribute, gensym("setmethod"), gensym("set"), setter);
}

void ClassAttrClip(t_class* c, char const* name, double minimum, double maximum)
{
    attr_addfilter_clip(class_attr_get(c, gensym(name)), minimum, maximum, 1, 1);
}

void ClassAttrStyleOnOff(t_class* c, char const* name)
{
    class_attr_addattr_parse(c, name, "style", gensym("symbol"), setterDeferredLow, "onoff");
}

void ClassAttrDefault(t_class* c, char const* name, char const* text)
{
    auto* type = static_cast<t_symbol*>(object_method(class_attr_get(c, gensym(name)), gensym("gettype")));
    class_attr_addattr_parse(c, name, "default", type, setterDeferredLow, text);
}

kvx::String ThrownExceptionText()
{
    try {
        throw;
    } catch (kvx::Exception const& e) {
        return e.what();
    } catch (std::bad_alloc const& e) {
        return kvx::String("out of memory : ") + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void PostThrownException(void* x)
{
    Console::postError(static_cast<t_object*>(x), ThrownExceptionText());
}

void* return_nullptr_if_exception(void* x)
{
    PostThrownException(x);
    return nullptr;
}

} // namespace maxmsp
