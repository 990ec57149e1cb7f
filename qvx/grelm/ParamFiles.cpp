/*
 * Opens parameter files, by default inside the folder named by QVXPARAMS, writes binary data,
 * copies strings, and reads CPU time. Each failure stops the program through MessageDie with a
 * catalogue message instead of returning an error.
 */
#include "grelm/ParamFiles.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "grelm/LangMessages.h"

namespace {

// The path a name is opened by: inside the parameter folder when one is set
// and the name is relative, and then only there.
std::string paramPath(char const* name)
{
    char const* folder = std::getenv("QVXPARAMS");
    // Names beginning with "/", "./" or "../" count as full paths. They are used as given even
    // when QVXPARAMS is set.
    if (!folder || is_full_path(name))
        return name;
    return std::string(folder) + "/" + name;
}

} // namespace

bool is_full_path(std::string const& path)
{
    return path.starts_with("/") || path.starts_with("./") || path.starts_with("../");
}

std::FILE* openParamFile(char const* name, bool binary)
{
    // A null name returns null without complaint, while an empty name stops the program.
    if (!name)
        return nullptr;
    if (!*name)
        MessageDie("%s", LookupMessage("util:bpopenerror_empty"));
    std::string const path = paramPath(name);
    std::FILE* f = std::fopen(path.c_str(), binary ? "rb" : "r");
    if (!f)
        MessageDie(LookupMessage("util:bpopenerror"), path.c_str());
    return f;
}

void openParamFile(char const* name, qvx_io::fstream_in&, bool)
{
    if (!name || !*name)
        return;
    MessageDie(LookupMessage("util:bpopenerror"), paramPath(name).c_str());
}

bool file_is_pipe(std::FILE* stream)
{
    struct stat st {};
    // When fstat fails, the stream is reported as a pipe.
    if (fstat(fileno(stream), &st) != 0)
        return true;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

unsigned int savefloat(float const* data, unsigned int count, std::FILE* stream)
{
    return savewrite(data, sizeof(float), count, stream);
}

unsigned int savewrite(void const* data, unsigned int size, unsigned int count, std::FILE* stream)
{
    // A short write stops the program, so the count this returns always equals the one requested.
    if (std::fwrite(data, size, count, stream) < count)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("util:writeerror"));
    return count;
}

char* strnew(char const* text)
{
    if (!text)
        return nullptr;
    // The copy includes the terminator and comes from malloc, so it is released with save_free.
    std::size_t const n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("util:strnewalloc"));
    std::memcpy(copy, text, n);
    return copy;
}

void save_free(char* text) { std::free(text); }

double dtime()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Only user CPU time is counted, in seconds, with microseconds as the fraction. System time is
    // left out.
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

char const* version_util() { return "util 2.99"; }
char const* version_brkpoint() { return "brkpoint 2.99"; }
char const* version_getminmaxlist() { return "getminmaxlist 2.99"; }
