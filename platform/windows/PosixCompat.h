#pragma once

// The few POSIX calls that the portable sources make and the Windows C run
// time names differently. Every source of the Windows build includes it first
// (a compiler option), so that the portable sources stay as they are.

// localtime_r and gmtime_r from mingw-w64's <time.h>.
#ifndef _POSIX_THREAD_SAFE_FUNCTIONS
#define _POSIX_THREAD_SAFE_FUNCTIONS 200112L
#endif

#ifdef __cplusplus

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

// A locale object is the run time's own; LC_ALL stands for every category.
using locale_t = _locale_t;
#ifndef LC_ALL_MASK
#define LC_ALL_MASK LC_ALL
#endif

inline locale_t newlocale(int, char const* name, locale_t)
{
    return _create_locale(LC_ALL, name);
}

inline long long strtoll_l(char const* text, char** end, int base, locale_t locale)
{
    return _strtoi64_l(text, end, base, locale);
}

inline double strtod_l(char const* text, char** end, locale_t locale)
{
    return _strtod_l(text, end, locale);
}

// The run time's formatting follows the thread's locale once the thread has
// its own: selecting a locale object switches this thread to "C" and gives back
// a token that switches it back. Only the "C" locale is ever selected.
inline locale_t uselocale(locale_t next)
{
    thread_local std::vector<std::string> previous;
    static _locale_tstruct restore{};
    if (next == nullptr)
        return nullptr;
    if (next == &restore) {
        if (!previous.empty()) {
            std::setlocale(LC_ALL, previous.back().c_str());
            previous.pop_back();
        }
        return nullptr;
    }
    _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    char const* current = std::setlocale(LC_ALL, nullptr);
    previous.emplace_back(current != nullptr ? current : "C");
    std::setlocale(LC_ALL, "C");
    return &restore;
}

#endif
