#include "osc/OscAddressParsing.h"

#include "common/Exception.h"

#include <algorithm>
#include <string>

namespace kvx::oscAddressParsing {

namespace {

String quoted(String const& text)
{
    return text.Quoted('"');
}

bool has(std::string_view token, char c)
{
    return token.find(c) != std::string_view::npos;
}

// The pieces between slashes, as the pool's OSC tokeniser cuts them: the first
// byte is the leading '/', empty pieces between slashes are dropped, and the
// piece after the last '/' always counts, even when empty. Each piece goes to
// visit with whether it is the last one; nothing is allocated.
template <typename Visit>
void forEachToken(std::string_view text, Visit visit)
{
    for (size_t start = 1; start <= text.size();) {
        size_t const slash = text.find('/', start);
        if (slash == std::string_view::npos) {
            visit(text.substr(start), true);
            break;
        }
        if (slash != start)
            visit(text.substr(start, slash - start), false);
        start = slash + 1;
    }
}

// Which printable characters each kind of address refuses, looked up per byte.
// Both quote characters of the text form and its message separator ';' among
// them: an address holding one could not be written to a preset and read back
// as itself.
struct RefusedCharacters {
    bool address[128] = {};
    bool pattern[128] = {};
    constexpr RefusedCharacters()
    {
        for (char const c : std::string_view(" #*,/?[]{}\"';"))
            address[static_cast<unsigned char>(c)] = true;
        for (char const c : std::string_view(" #/\"';"))
            pattern[static_cast<unsigned char>(c)] = true;
    }
};

// The bytes that need no check under either rules: printable, neither refused
// nor a wildcard nor part of the bracket syntax. '/' only cuts tokens.
struct PlainBytes {
    bool byte[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 33; c < 127; ++c)
            byte[c] = std::string_view("#*,?[]{}\"';").find(static_cast<char>(c)) == std::string_view::npos;
    }
};

// Addresses as they come, all plain, are taken without a look at each token.
bool isPlain(std::string_view text) noexcept
{
    static constexpr PlainBytes plain;
    return std::all_of(text.begin(), text.end(), [](char c) { return plain.byte[static_cast<unsigned char>(c)]; });
}

// An address of plain bytes, the usual, in one pass: its tokens (cut as
// forEachToken cuts them) with their hashes and the whole text's hash, all
// interned only once the whole text has passed. False, with nothing changed,
// for a text with any other byte or more tokens than the pass keeps.
bool parsePlain(std::string_view text, PooledHashedStringArray& tokens, HashedString& hashedText)
{
    static constexpr PlainBytes plain;
    constexpr unsigned long mostTokens = 16;
    // Left uninitialised: only the tokens found are written and read.
    size_t starts[mostTokens];
    size_t ends[mostTokens];
    uint64_t hashes[mostTokens];
    unsigned long numTokens = 0;
    auto const step = [](uint64_t hash, char c) {
        return (hash ^ static_cast<uint8_t>(c)) * HashedString::prime;
    };
    auto const keep = [&](size_t start, size_t end, uint64_t hash) {
        if (numTokens == mostTokens)
            return false;
        starts[numTokens] = start;
        ends[numTokens] = end;
        hashes[numTokens++] = hash;
        return true;
    };

    if (text.empty() || !plain.byte[static_cast<unsigned char>(text[0])])
        return false;
    uint64_t whole = step(HashedString::offsetBasis, text[0]);
    uint64_t token = HashedString::offsetBasis;
    size_t start = 1;
    for (size_t i = 1; i < text.size(); ++i) {
        char const c = text[i];
        if (!plain.byte[static_cast<unsigned char>(c)])
            return false;
        whole = step(whole, c);
        if (c != '/') {
            token = step(token, c);
            continue;
        }
        if (i != start && !keep(start, i, token))
            return false;
        token = HashedString::offsetBasis;
        start = i + 1;
    }
    if (!keep(start, text.size(), token))
        return false;

    tokens.Clear();
    tokens.Reserve(numTokens);
    for (unsigned long i = 0; i < numTokens; ++i)
        tokens.PushBack(text.substr(starts[i], ends[i] - starts[i]), hashes[i]);
    hashedText.Assign(text, whole);
    return true;
}

bool isRefused(uint32_t c, Rules rules)
{
    static constexpr RefusedCharacters refused;
    if (c < 32 || c > 126)
        return true;
    return rules == Rules::address ? refused.address[c] : refused.pattern[c];
}

void checkCharacters(std::string_view token, bool isLastToken, std::string_view text, Rules rules)
{
    // Plain printable ASCII, the usual case, is checked byte by byte.
    if (std::none_of(token.begin(), token.end(), [rules](char c) { return isRefused(static_cast<unsigned char>(c), rules); }))
        return;
    CharPointer_UTF8 position(token.data());
    CharPointer_UTF8 const end(token.data() + token.size());
    while (position < end) {
        uint32_t const c = position.ReadAndAdvance();
        if (!isRefused(c, rules))
            continue;
        if (c == ' ' && isLastToken)
            KVX_THROW(quoted(String(text)) + " is not a valid OSC address pattern, as it" + " contains the " + quoted(" ")
                      + " character."
                      + " Maybe you wanted to send an address pattern followed by arguments, but things are"
                        " incorrectly typed as a string ?");
        String character;
        character.Append(static_cast<wchar_t>(c));
        KVX_THROW("OSC format error: Character " + quoted(character) + " not allowed in address pattern "
                  + quoted(String(text)));
    }
}

// The checks look at the whole token, not only inside its brackets.
void checkBrackets(std::string_view token)
{
    bool const squareOpen = has(token, '['), squareClose = has(token, ']');
    bool const curlyOpen = has(token, '{'), curlyClose = has(token, '}');
    if (squareOpen && !squareClose)
        KVX_THROW("OSC format error: missing ']'");
    if (squareClose && !squareOpen)
        KVX_THROW("OSC format error: missing '['");
    if (curlyOpen && !curlyClose)
        KVX_THROW("OSC format error: missing '}'");
    if (curlyClose && !curlyOpen)
        KVX_THROW("OSC format error: missing '{'");
    // A ',' outside the curly brackets separates nothing; at the end of an
    // address it would also be taken for the text form's line separator.
    size_t const firstComma = token.find(','), lastComma = token.rfind(',');
    bool const commaOutsideCurly = !curlyOpen || firstComma < token.find('{') || lastComma > token.rfind('}');
    if (firstComma != std::string_view::npos && !squareOpen && commaOutsideCurly)
        KVX_THROW("OSC format error: anormal ','");
    if (squareOpen && squareClose) {
        if (std::count(token.begin(), token.end(), '-') > 1)
            KVX_THROW("OSC format error: too many '-'");
        if (has(token, ','))
            KVX_THROW("OSC format error: use curly brackets for ',' separator");
    }
    if (curlyOpen && curlyClose && has(token, '-'))
        KVX_THROW("OSC format error: use square brackets for '-' separator");
}

} // namespace

bool ContainsWildcard(std::string_view text) noexcept
{
    return text.find_first_of("*?{}[]") != std::string_view::npos;
}

HashedString Hashed(String const& text) noexcept
{
    return HashedString(text.ToStdString(), HashedString::ComputeHash(text.ToStdString()));
}

Parsed Parse(String const& given, Rules rules)
{
    Parsed result;
    ParseInto(given.ToStdString(), rules, result.tokens, result.text, result.wildcards);
    return result;
}

void ParseInto(std::string_view text, Rules rules, PooledHashedStringArray& tokens, HashedString& hashedText,
               bool& wildcards)
{
    if (text == "/") {
        tokens.Clear();
        hashedText.Assign(text, HashedString::ComputeHash(text));
        wildcards = false;
        return;
    }

    // The first character stands for the leading '/' whatever it is, but the
    // text forms would take these for a line's separator or a string's quote.
    if (!text.empty() && std::string_view(",;\"'").find(text[0]) != std::string_view::npos)
        KVX_THROW("OSC format error: Character " + quoted(String(std::string(1, text[0])))
                  + " not allowed in address pattern " + quoted(String(text)));
    if (rules == Rules::pattern && text.ends_with('/'))
        text.remove_suffix(1);
    // An address keeps the empty token after a final '/' but not the '/' in its text.
    if (!text.ends_with('/') && parsePlain(text, tokens, hashedText)) {
        wildcards = false;
        return;
    }

    bool const plain = isPlain(text);
    unsigned long numTokens = 0;
    forEachToken(text, [&](std::string_view piece, bool isLast) {
        ++numTokens;
        if (plain)
            return;
        checkCharacters(piece, isLast, text, rules);
        if (rules == Rules::pattern && piece.find_first_of("[]{},") != std::string_view::npos)
            checkBrackets(piece);
    });
    tokens.Clear();
    tokens.Reserve(numTokens);
    forEachToken(text, [&](std::string_view piece, bool) { tokens.PushBack(piece); });
    // A pattern has already lost its final '/'; an address loses it only now,
    // after its empty last token was taken.
    if (rules == Rules::address && text.ends_with('/'))
        text.remove_suffix(1);
    wildcards = !plain && rules == Rules::pattern && ContainsWildcard(text);
    hashedText.Assign(text, HashedString::ComputeHash(text));
}

} // namespace kvx::oscAddressParsing
