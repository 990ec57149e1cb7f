#pragma once

// Module start-up, the host facts read once, the thin registration calls,
// and the report of an exception caught in a host callback.

#include "maxmsp/MaxWrapperTypes.h"

#include "common/String.h"

namespace maxmsp {

// The library, the console log, the host's and the binding's symbols, the
// windows' message loop and the host flags. Never throws.
void InitializeEverything();

// From the host's version number: 0x805 gives 8, 0x720 gives 7, 0x80 gives 0.
int GetMaxMajorVersion();
bool IsRunningInMax8OrHigher() noexcept;
bool IsRunningInAbletonLive() noexcept;
// Whether the host runs its audio blocks offline, paced by no clock; asked at
// each DSP set-up.
bool HostRendersOffline() noexcept;

// The windows' message loop is started when the count leaves 0; it stops only
// when the module is unloaded or the host exits.
void InitializeMessageManager(int& count);
// Whether the selector addresses the windows ("/help", "/status", "/snapshot")
// and the calling thread is not the windows' (main) thread.
bool IsWindowMessageOffMainThread(t_symbol* selector) noexcept;
void StopMessageManager(int& count);

// The constructor receives the box's attributes as a dictionary.
void AddClassFlagNewDictionary(t_class* c);
void ClassRegister(t_class* c);
// Null, and "couldnt allocate memory" posted, when the host refuses.
void* ObjectAlloc(t_class* c);

// Attributes stored in the object's record at a byte offset; settable by
// messages unless userReadOnly.
void ClassAttrLongOffset(t_class* c, char const* name, long offset, bool userReadOnly);
void ClassAttrSymOffset(t_class* c, char const* name, long offset, bool userReadOnly);
void ClassAttrAccessors(t_class* c, char const* name, method getter, method setter);
void ClassAttrClip(t_class* c, char const* name, double minimum, double maximum);
void ClassAttrStyleOnOff(t_class* c, char const* name);
// The default text is read in the attribute's own type.
void ClassAttrDefault(t_class* c, char const* name, char const* text);

// Inside a catch block: the text that reports the exception being handled.
kvx::String ThrownExceptionText();
// Inside a catch block: posts the exception being handled as an error of the
// object: a library exception's text, "out of memory : " and the allocator's
// text, or "unknown exception".
void PostThrownException(void* x);
// The same report for a constructor, which then returns no object.
void* return_nullptr_if_exception(void* x);

} // namespace maxmsp
