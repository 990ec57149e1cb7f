#include "framework/ShowVersion.h"

#include <cstdlib>
#include <string>

#include "grelm/LangMessages.h"

#ifndef QVX_BUILDER
// The builder name shown when the build defines none.
#define QVX_BUILDER "unknown"
#endif

namespace qvx_internal {

std::string buildYear(char const* compileDate)
{
    // A null date reads as empty and so gives the fallback year.
    std::string const date = compileDate ? compileDate : "";
    std::size_t pos = 0;
    for (int words = 0; words < 4; ++words) {
        pos = date.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            break;
        std::size_t const end = date.find(' ', pos);
        std::string const word = date.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // atol reads only leading digits, so a month name reads as 0 and a day reads below 2000.
        // The first word above 2000 is returned as its number, without any trailing text.
        if (std::atol(word.c_str()) > 2000)
            return std::to_string(std::atol(word.c_str()));
        pos = end;
    }
    return "2007";
}

void showVersion(char const* compileDate, char const* compileDateTime, char const* builder)
{
    std::string const year = buildYear(compileDate);
    ComplexMessage("\n");
    ComplexMessage("%s\n", std::string(70, '=').c_str());
    ComplexMessage("Quavix phase vocoder library, 2007-%s \nversion : ", year.c_str());
    ComplexMessage("%s (compiled by %s  on %s )", "2.99.94", builder, compileDateTime);
    ComplexMessage(" Prec=%s%s\n", "float", "");
}

} // namespace qvx_internal

void show_version()
{
    // __DATE__ here is this file's own compile date, in the compiler's month-day-year form.
    qvx_internal::showVersion(__DATE__, get_compile_date_time(), QVX_BUILDER);
}

char const* get_compile_date_time()
{
    return __DATE__ " " __TIME__;
}

char const* version_show_version()
{
    return "show-version 2.99.94";
}
