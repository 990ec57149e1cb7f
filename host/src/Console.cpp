/*
 * Formats printf-style messages and records each one as a console line tagged with its kind, the
 * posting object's class name and the current thread role, all under one mutex. takeNew hands out
 * only the lines after a cursor, which clear resets. With echo on, each line is also written to
 * stderr.
 */
#include "Console.h"

#include "ThreadRole.h"

#include "ext_obex.h"

#include <cstdio>

namespace maxhost {

namespace {

std::string formatText(const char* fmt, va_list args)
{
    if (fmt == nullptr)
        return {};
    va_list copy;
    va_copy(copy, args);
    // Measures with a copy of the argument list, because vsnprintf consumes it and args is still
    // needed for the real write. size + 1 covers the terminator that std::string already holds
    // room for, and an empty or failed format gives empty text.
    int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (size <= 0)
        return {};
    std::string text(static_cast<size_t>(size), '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

} // namespace

void Console::post(ConsoleLine::Kind kind, const t_object* x, const char* fmt, va_list args)
{
    postText(kind, x, formatText(fmt, args));
}

void Console::postText(ConsoleLine::Kind kind, const t_object* x, std::string text)
{
    ConsoleLine line;
    line.kind = kind;
    if (x != nullptr) {
        t_symbol* name = object_classname(const_cast<t_object*>(x));
        line.className = name != nullptr ? name->s_name : "";
    }
    line.text = std::move(text);
    line.thread = currentThreadRole();
    std::lock_guard guard(lock);
    if (echo)
        std::fprintf(stderr, "%s\n", line.line().c_str());
    all.push_back(std::move(line));
}

std::vector<ConsoleLine> Console::lines()
{
    std::lock_guard guard(lock);
    return all;
}

std::vector<ConsoleLine> Console::takeNew()
{
    std::lock_guard guard(lock);
    // Only lines after the cursor are copied out; moving the cursor to the end means each line is
    // handed out once.
    std::vector<ConsoleLine> fresh(all.begin() + static_cast<long>(taken), all.end());
    taken = all.size();
    return fresh;
}

void Console::clear()
{
    std::lock_guard guard(lock);
    all.clear();
    taken = 0;
}

void Console::setEcho(bool on)
{
    std::lock_guard guard(lock);
    echo = on;
}

} // namespace maxhost
