/*
 * Checks that the message catalogue and the code that uses it agree with each other.
 * formatArguments turns a printf format into one letter per argument or refuses it, and
 * textFitsKey compares a text's letters with those registered for its key. shippedCatalogue loads
 * every installed area file into one table, which is then checked against kMessageKeys in both
 * directions. The last test reads the library sources with comments removed and finds each
 * LookupMessage("key") call. It also checks each printer call whose format is exactly such a
 * lookup: the call must pass as many arguments as the key has letters.
 */
#include "grelm/MessageKeys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "grelm/MessageCatalogue.h"

namespace {

using namespace qvx_internal;
namespace fs = std::filesystem;

TEST(MessageKeysTest, FormatArgumentLetters)
{
    // The cases show the letter scheme: s for strings, i for int-sized integers (including c, u, x
    // and the h and hh forms), l, L, z, j and t for those length modifiers, f for any floating
    // form and p for pointers. Each * width or precision adds one i before its conversion.
    // Positional, %n, %Lf, wide-string, %m, unknown and unterminated conversions are refused.
    struct Case {
        char const* format;
        bool accepted;
        char const* letters;
    } const cases[] = {
        {"plain text", true, ""},
        {"100%% done", true, ""},
        {"%s and %d", true, "si"},
        {"%-10s|%+5.2f|%#x|%05u|%c", true, "sfiii"},
        {"%ld %lu %lld %zu %jd %td %hd %hhu", true, "llLzjtii"},
        {"%lf %g %e %A", true, "ffff"},
        {"%*d %.*s", true, "iiis"},
        {"%p", true, "p"},
        {"wrote%n", false, ""},
        {"%1$s", false, ""},
        {"%Lf", false, ""},
        {"%ls", false, ""},
        {"%m", false, ""},
        {"%y", false, ""},
        {"ends with %", false, ""},
        {"%5", false, ""},
    };
    for (Case const& c : cases) {
        std::string letters;
        // letters is only compared for accepted formats; the cases say nothing of its contents
        // after a refusal.
        EXPECT_EQ(formatArguments(c.format, letters), c.accepted) << c.format;
        if (c.accepted) {
            EXPECT_EQ(letters, c.letters) << c.format;
        }
    }
}

TEST(MessageKeysTest, TextsMustMatchTheirKeys)
{
    // "message:nomessage" is registered with one string, so a text with no conversion, two strings
    // or an integer does not fit.
    EXPECT_TRUE(textFitsKey("message:nomessage", "no text for <%s>\n"));
    EXPECT_FALSE(textFitsKey("message:nomessage", "no text\n"));
    EXPECT_FALSE(textFitsKey("message:nomessage", "%s %s"));
    EXPECT_FALSE(textFitsKey("message:nomessage", "%d"));
    EXPECT_TRUE(textFitsKey("qvx:prematureterm", "ended"));
    // An unregistered key accepts a text without arguments, where %% is an escape and not a
    // conversion, and refuses one that takes any argument.
    EXPECT_TRUE(textFitsKey("unregistered:key", "plain 100%%"));
    EXPECT_FALSE(textFitsKey("unregistered:key", "%s"));
}

// The catalogue that the build installs, as one table in area order.
MessageCatalogue::Table shippedCatalogue()
{
    MessageCatalogue::Table table;
    // Area files are read in messageAreaNames order into the same table. The path is
    // QVX_CATALOGUE_DIR and the relative name joined as plain strings, with no separator added.
    for (char const* area : messageAreaNames) {
        std::string const rel = MessageCatalogue::relativeFileName("english", area);
        std::FILE* f = std::fopen((std::string(QVX_CATALOGUE_DIR) + rel).c_str(), "r");
        if (!f) {
            // A missing area is recorded as a failure, but the remaining areas are still loaded,
            // so one test run reports all missing files.
            ADD_FAILURE() << "missing catalogue file " << rel;
            continue;
        }
        MessageCatalogue::parseFile(f, rel.c_str(), table);
        std::fclose(f);
    }
    return table;
}

TEST(MessageKeysTest, EveryRegisteredKeyHasAFittingText)
{
    auto const table = shippedCatalogue();
    std::map<std::string, std::string> texts;
    for (auto const& [name, text] : table) {
        // emplace returns false when the name is already present, which catches a key defined
        // twice, even across two area files.
        EXPECT_TRUE(texts.emplace(name, text).second) << "key defined twice: " << name;
        // messageKeyArguments returns nullptr for a key the code does not register.
        EXPECT_NE(messageKeyArguments(name.c_str()), nullptr) << "catalogue key unknown to the code: " << name;
        // The check reads a text that equals its own key as a text the catalogue refused.
        EXPECT_NE(text, name) << "text refused for " << name;
    }
    // This is the reverse direction: every registered key must have a text, and that text must fit
    // the key's letters. ASSERT stops here because it->second would be invalid without a text.
    for (std::size_t i = 0; i < kMessageKeyCount; ++i) {
        auto const it = texts.find(kMessageKeys[i].key);
        ASSERT_NE(it, texts.end()) << "no text for " << kMessageKeys[i].key;
        EXPECT_TRUE(textFitsKey(kMessageKeys[i].key, it->second.c_str())) << kMessageKeys[i].key;
    }
}

// Strips comments, keeping string and character literals intact.
std::string withoutComments(std::string const& src)
{
    std::string out;
    for (std::size_t i = 0; i < src.size(); ++i) {
        char const c = src[i];
        // A literal is copied up to and including its closing quote, and a backslash skips the
        // next character, so \" does not end it. Comment markers inside strings therefore survive,
        // and a quote inside a comment is never seen as a literal.
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != c)
                j += src[j] == '\\' ? 2 : 1;
            out.append(src, i, j - i + 1);
            i = j;
        } else if (src.compare(i, 2, "//") == 0) {
            // A line comment is replaced by its newline. Without a newline the rest of the file is
            // dropped.
            i = src.find('\n', i);
            if (i == std::string::npos)
                break;
            out += '\n';
        } else if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i);
            if (i == std::string::npos)
                break;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The top-level arguments of the call whose "(" is at open.
std::vector<std::string> callArguments(std::string const& src, std::size_t open)
{
    // The list starts with one empty argument, so "f()" yields one empty string and "f(a, b)"
    // yields two. The caller's count relies on this.
    std::vector<std::string> args(1);
    int depth = 0;
    for (std::size_t i = open + 1; i < src.size(); ++i) {
        char const c = src[i];
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != c)
                j += src[j] == '\\' ? 2 : 1;
            args.back().append(src, i, j - i + 1);
            i = j;
            continue;
        }
        // Brackets of all three kinds are tracked together, and they are appended to the current
        // argument like any other character. Only a closer at depth 0 ends the call. For example,
        // f(a, g(b, c), "x,y") gives "a", " g(b, c)" and " \"x,y\"", with the leading blanks kept.
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0)
                return args;
            --depth;
        }
        if (c == ',' && depth == 0)
            args.emplace_back();
        else
            args.back() += c;
    }
    // An unclosed call returns whatever arguments were gathered up to the end of the text.
    return args;
}

std::vector<fs::path> librarySources()
{
    std::vector<fs::path> files;
    // Either top-level directory may be absent. Only regular .cpp and .h files are taken, in the
    // iterator's unspecified order.
    for (char const* top : {"qvx", "maxqvx"}) {
        fs::path const root = fs::path(QVX_SOURCE_ROOT) / top;
        if (!fs::exists(root))
            continue;
        for (auto const& entry : fs::recursive_directory_iterator(root)) {
            auto const ext = entry.path().extension();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(entry.path());
        }
    }
    return files;
}

// The key of a text of the form LookupMessage("key") (blanks allowed), or nothing.
std::optional<std::string> lookedUpKey(std::string const& text, std::size_t& pos)
{
    auto skip = [&](std::size_t i) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        return i;
    };
    // Blanks are allowed before the name, around "(", after the closing quote and before ")". The
    // key ends at the next quote, so a key containing escapes is not read.
    std::size_t i = skip(pos);
    if (text.compare(i, 13, "LookupMessage") != 0)
        return std::nullopt;
    i = skip(i + 13);
    if (i >= text.size() || text[i] != '(')
        return std::nullopt;
    i = skip(i + 1);
    if (i >= text.size() || text[i] != '"')
        return std::nullopt;
    std::size_t const close = text.find('"', i + 1);
    if (close == std::string::npos)
        return std::nullopt;
    std::string key = text.substr(i + 1, close - i - 1);
    i = skip(close + 1);
    if (i >= text.size() || text[i] != ')')
        return std::nullopt;
    // pos moves past ")" only on success. A failed match leaves pos where it was.
    pos = i + 1;
    return key;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every key the code looks up is registered, and where a looked-up text is
// used directly as a printf format, the call passes the registered arguments.
TEST(MessageKeysTest, SourcesUseOnlyRegisteredKeysWithTheirArguments)
{
    // CreateMessageString takes its format as its second argument; every other printer takes it as
    // its first.
    char const* const printers[] = {"MessageDie",       "ComplexWarning",   "ComplexMessage",
                                    "ComplexMessageBlocked", "ComplexParamMess", "CreateMessageString"};
    std::set<std::string> seen;
    for (fs::path const& file : librarySources()) {
        std::ifstream in(file);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string const src = withoutComments(buffer.str());
        // Each occurrence is tried. Calls whose argument is not a single string literal, such as a
        // variable, yield no key and are skipped without a failure.
        for (std::size_t at = src.find("LookupMessage"); at != std::string::npos;
             at = src.find("LookupMessage", at + 1)) {
            std::size_t pos = at;
            if (auto key = lookedUpKey(src, pos)) {
                seen.insert(*key);
                EXPECT_NE(messageKeyArguments(key->c_str()), nullptr) << file << ": unregistered key " << *key;
            }
        }
        for (char const* printer : printers) {
            std::size_t const len = std::strlen(printer);
            for (std::size_t at = src.find(printer); at != std::string::npos; at = src.find(printer, at + 1)) {
                // This rejects matches inside longer identifiers. For example, "ComplexMessage"
                // found inside "ComplexMessageBlocked" is skipped because the next character is
                // 'B'. At the very end of src, src[at + len] is the terminating '\0', which is not
                // an identifier character.
                if ((at > 0 && isIdentifierChar(src[at - 1])) || isIdentifierChar(src[at + len]))
                    continue;
                std::size_t open = at + len;
                while (open < src.size() && std::isspace(static_cast<unsigned char>(src[open])))
                    ++open;
                if (open >= src.size() || src[open] != '(')
                    continue;
                auto const args = callArguments(src, open);
                std::size_t const formatIndex = std::strcmp(printer, "CreateMessageString") == 0 ? 1 : 0;
                if (args.size() <= formatIndex)
                    continue;
                std::size_t pos = 0;
                auto const key = lookedUpKey(args[formatIndex], pos);
                // The format argument must be the lookup alone, with nothing but blanks after it.
                // A call like LookupMessage("k") + n is not checked.
                if (!key || args[formatIndex].find_first_not_of(" \t\n", pos) != std::string::npos)
                    continue;
                char const* expected = messageKeyArguments(key->c_str());
                // Unregistered keys have already been reported by the first scan, so here they are
                // only skipped.
                if (!expected)
                    continue;
                // For example, with key "k" registered as "s", MessageDie(LookupMessage("k"),
                // name) has 2 arguments, and 2 - 0 - 1 = 1 equals the length of "s".
                EXPECT_EQ(args.size() - formatIndex - 1, std::strlen(expected))
                    << file << ": " << printer << " with " << *key << " passes the wrong number of arguments";
            }
        }
    }
    // If QVX_SOURCE_ROOT pointed at nothing, every check above would pass with no files read.
    // Requiring one known key to be seen makes the scan prove it found sources.
    EXPECT_TRUE(seen.count("qvx:prematureterm"));
}

} // namespace
