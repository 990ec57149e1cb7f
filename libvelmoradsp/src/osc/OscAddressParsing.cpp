#include "osc/OscAddressParsing.h"

#include "common/Exception.h"

#include <algorithm>
#include <vector>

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
// piece after the last '/' always counts, even when empty.
std::vector<std::string_view> splitTokens(std::string_view text)
{
    std::vector<std::string_view> pieces;
    for (size_t start = 1; start <= text.size();) {
        size_t const slash = text.find('/', start);
        if (slash != start)
            pieces.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return pieces;
}

// Which printable characters each kind of address refuses, looked up per byte.
struct RefusedCharacters {
    bool address[128] = {};
    bool pattern[128] = {};
    constexpr RefusedCharacters()
    {
        for (char const c : std::string_view(" #*,/?[]{}"))
            address[static_cast<unsigned char>(c)] = true;
        for (char const c : std::string_view(" #/"))
            pattern[static_cast<unsigned char>(c)] = true;
    }
};

bool isRefused(uint32_t c, Rules rules)
{
    static constexpr RefusedCharacters refused;
    if (c < 32 || c > 126)
        return true;
    return rules == Rules::address ? refused.address[c] : refused.pattern[c];
}

void checkCharacters(std::string_view token, bool isLastToken, std::string_view text, Rules rules)
{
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
    if (has(token, ',') && !squareOpen && !curlyOpen)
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
    if (given == String::Slash()) {
        result.text = Hashed(String::Slash());
        return result;
    }

    std::string_view text = given.ToStdString();
    if (rules == Rules::pattern && text.ends_with('/'))
        text.remove_suffix(1);

    std::vector<std::string_view> const pieces = splitTokens(text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        checkCharacters(pieces[i], i + 1 == pieces.size(), text, rules);
        if (rules == Rules::pattern)
            checkBrackets(pieces[i]);
    }

    for (std::string_view const piece : pieces)
        result.tokens.PushBack(piece);
    // A pattern has already lost its final '/'; an address loses it only now,
    // after its empty last token was taken.
    if (rules == Rules::address && text.ends_with('/'))
        text.remove_suffix(1);
    result.wildcards = rules == Rules::pattern && ContainsWildcard(text);
    result.text = HashedString(text, HashedString::ComputeHash(text));
    return result;
}

} // namespace kvx::oscAddressParsing
