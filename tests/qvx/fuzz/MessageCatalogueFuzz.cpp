// Arbitrary bytes as one file of the message catalogue. Catalogue texts are
// printf formats, and QVXADMIN lets the environment choose the catalogue's
// folder: whatever a file holds, every text the reader keeps must format
// safely with the arguments its key's callers pass. Each kept text is
// formatted here with such arguments; a malformed file may only end the load
// by the library's fatal path.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "grelm/LangMessages.h"
#include "grelm/MessageCatalogue.h"
#include "grelm/MessageKeys.h"
#include "grelm/QVXError.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

using qvx_internal::MessageCatalogue;

char const kWord[] = "word";
// Small, so that a text that reads an integer as a string or a pointer faults.
int const kInteger = 7;

// The arguments are passed by their calling-convention class: int, the
// 8-byte integers, double, string and pointer. Mixed lists are at most four
// long; longer ones are all strings.
constexpr std::size_t kMixedDepth = 4;

template <class... A>
void formatWith(char const* text, char const* letters, A... args)
{
    char out[512];
    if (*letters == '\0') {
        std::snprintf(out, sizeof out, text, args...);
        return;
    }
    if constexpr (sizeof...(A) < kMixedDepth) {
        switch (*letters) {
        case 'i':
            return formatWith(text, letters + 1, args..., kInteger);
        case 'l':
        case 'L':
        case 'z':
        case 'j':
        case 't':
            return formatWith(text, letters + 1, args..., static_cast<long long>(kInteger));
        case 'f':
            return formatWith(text, letters + 1, args..., 0.5);
        case 's':
            return formatWith(text, letters + 1, args..., kWord);
        case 'p':
            return formatWith(text, letters + 1, args..., static_cast<void const*>(kWord));
        }
    }
    std::fprintf(stderr, "no argument list for \"%s\"\n", letters);
    std::abort();
}

template <std::size_t... I>
void formatWithWords(char const* text, std::index_sequence<I...>)
{
    char out[512];
    std::snprintf(out, sizeof out, text, (static_cast<void>(I), kWord)...);
}

template <std::size_t... N>
bool formatWithWordsUpTo(char const* text, std::size_t count, std::index_sequence<N...>)
{
    return ((count == N ? (formatWithWords(text, std::make_index_sequence<N>()), true) : false) || ...);
}

bool allWords(char const* letters)
{
    return letters[std::strspn(letters, "s")] == '\0';
}

void format(char const* key, char const* text)
{
    // The code looks up registered keys only (the catalogue check holds it to
    // that), so the text of any other key, whose fallback is the key itself,
    // is never used as a format.
    char const* letters = qvx_internal::messageKeyArguments(key);
    if (letters == nullptr)
        return;
    if (allWords(letters) && formatWithWordsUpTo(text, std::strlen(letters), std::make_index_sequence<24>()))
        return;
    formatWith(text, letters);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool const quiet = (set_quiet(), true);
    (void)quiet;
    std::FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "r") : std::tmpfile();
    if (file == nullptr)
        return 0;
    MessageCatalogue::Table table;
    try {
        MessageCatalogue::parseFile(file, "/english.messages/qvx2.99/qvxFuzz.english.msg", table);
    } catch (qvx_2_99_94::KernelExit const&) {
    }
    std::fclose(file);
    for (MessageCatalogue::Entry const& entry : table)
        format(entry.first.c_str(), entry.second.c_str());
    return 0;
}
