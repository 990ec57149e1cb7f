/*
 * Parses an OSC address pattern into its tokens, its hashed text and a wildcard flag, and keeps
 * the three in step when a token is trimmed from either end or an address is put in front.
 * StartsWith and EndsWith compare a pattern without wildcards to an address by token hashes. With
 * wildcards, each token goes through matchOscPattern. That function tries the numbered-item forms
 * first and then falls back to the general matcher. NumPatternRoute counts how many leading tokens
 * match another pattern.
 */
#include "osc/OscAddressPattern.h"

#include "osc/OscAddressParsing.h"
#include "osc/OscPatternMatcherImpl.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace kvx {

using oscAddressParsing::ContainsWildcard;
using oscAddressParsing::Hashed;

OscAddressPattern::OscAddressPattern(String const& pattern)
{
    tokeniseAddress(pattern);
}

OscAddressPattern::OscAddressPattern(char const* pattern) : OscAddressPattern(String(pattern)) {}

// wildcards keeps its default of false here: the tokens come from an address, not from parsed
// pattern text.
OscAddressPattern::OscAddressPattern(OscAddress const& address)
    : tokens(address.GetTokens()), text(address.GetHashedText())
{
}

void OscAddressPattern::tokeniseAddress(String const& pattern)
{
    auto parsed = oscAddressParsing::Parse(pattern, oscAddressParsing::Rules::pattern);
    tokens = std::move(parsed.tokens);
    text = std::move(parsed.text);
    wildcards = parsed.wildcards;
}

void OscAddressPattern::Assign(std::string_view newText)
{
    // Equal text means the tokens, hash and flag already fit it, so the parse is skipped.
    if (newText == std::string_view(GetText().ToStdString()))
        return;
    oscAddressParsing::ParseInto(newText, oscAddressParsing::Rules::pattern, tokens, text, wildcards);
}

void OscAddressPattern::becomeRoot()
{
    // The root pattern "/" has no tokens, so it can hold no wildcard.
    tokens.Clear();
    text = Hashed(String::Slash());
    wildcards = false;
}

void OscAddressPattern::updateWildcardsAfterRemoving(String const& removedToken)
{
    // The flag is recomputed from the whole remaining text, so a wildcard in another token keeps
    // it true.
    if (wildcards && ContainsWildcard(removedToken.ToStdString()))
        wildcards = ContainsWildcard(text.GetText().ToStdString());
}

void OscAddressPattern::TrimFirstPattern()
{
    if (tokens.Size() == 0)
        return;
    // Cutting the only token leaves the root "/" rather than an empty text.
    if (tokens.Size() == 1) {
        becomeRoot();
        return;
    }
    // The text from behind the first token: its first character stands for
    // the leading '/' whatever it is, and slashes may follow it.
    String const first = tokens[0].GetText();
    std::string const& whole = text.GetText().ToStdString();
    // For "/a/b" with first token "a", start stays 1 and the cut at 1+1 leaves "/b"; for "//a/b"
    // start becomes 2 and the cut at 3 also leaves "/b". std::min keeps the cut within the text.
    size_t start = 1;
    while (start < whole.size() && whole[start] == '/')
        ++start;
    text = Hashed(String(std::string_view(whole).substr(std::min(whole.size(), start + first.Length()))));
    // first is a copy taken before the removal, so it is still there for the wildcard check.
    tokens.Remove(0);
    updateWildcardsAfterRemoving(first);
}

void OscAddressPattern::TrimLastPattern()
{
    if (tokens.Size() == 0)
        return;
    if (tokens.Size() == 1) {
        becomeRoot();
        return;
    }
    String const last = tokens.GetLastElement();
    // Keeps the text before the last "/" plus token: "/a/b/c" with last token "c" gives "/a/b".
    text = Hashed(text.GetText().UpToLastOccurrenceOf(String::Slash() + last, false, Case::sensitive));
    tokens.Remove(tokens.Size() - 1);
    updateWildcardsAfterRemoving(last);
}

OscAddressPattern OscAddressPattern::WithLastPatternTrimmed() const
{
    OscAddressPattern copy(*this);
    copy.TrimLastPattern();
    return copy;
}

String const& OscAddressPattern::GetLastPattern() const noexcept
{
    return tokens.GetLastElement();
}

void OscAddressPattern::Prepend(OscAddress const& address)
{
    // A one-character address text is the root, so there is nothing to put in front.
    if (address.GetText().Length() == 1)
        return;
    // When this pattern is the root, it becomes the address outright; putting it in front of "/"
    // would leave a trailing slash.
    if (text.GetText().Length() == 1) {
        tokens = address.GetTokens();
        text = address.GetHashedText();
        wildcards = false;
        return;
    }
    // For address "/x" and pattern "/a/b", the result is "/x/a/b"; the flag is unchanged, since
    // the address adds only literal tokens.
    tokens.PushFront(address.GetTokens());
    text.Prepend(address.GetText());
}

bool OscAddressPattern::tokenMatches(unsigned long index, PooledHashedStringArray const& others,
                                     unsigned long otherIndex) const
{
    return matchOscPattern(tokens[index].GetText(), others[otherIndex].GetText());
}

bool OscAddressPattern::StartsWith(OscAddress const& address) const
{
    unsigned long const p = tokens.Size(), a = address.GetNumTokens();
    // The root pattern starts with the root address only.
    if (p == 0)
        return a == 0;
    PooledHashedStringArray const& others = address.GetTokens();
    if (!wildcards) {
        // Only the first min(p, a) hashes are compared, so when either token list is a prefix of
        // the other, the result is true.
        for (unsigned long i = 0; i < std::min(p, a); ++i)
            if (tokens.GetHash(i) != others.GetHash(i))
                return false;
        return true;
    }
    // With wildcards, every address token needs a pattern token to match it.
    if (p < a)
        return false;
    for (unsigned long i = 0; i < a; ++i)
        if (!tokenMatches(i, others, i))
            return false;
    return true;
}

bool OscAddressPattern::EndsWith(OscAddress const& address) const
{
    unsigned long const p = tokens.Size(), a = address.GetNumTokens();
    if (p == 0)
        return a == 0;
    PooledHashedStringArray const& others = address.GetTokens();
    if (!wildcards) {
        // Aligned from the back: for p = 3 and a = 2, token 2 is compared with address token 1,
        // and token 1 with address token 0.
        for (unsigned long i = 1; i <= std::min(p, a); ++i)
            if (tokens.GetHash(p - i) != others.GetHash(a - i))
                return false;
        return true;
    }
    if (p < a)
        return false;
    for (unsigned long i = 1; i <= a; ++i)
        if (!tokenMatches(p - i, others, a - i))
            return false;
    return true;
}

unsigned int OscAddressPattern::NumPatternRoute(OscAddressPattern const& other) const
{
    unsigned long const p = tokens.Size(), q = other.GetNumTokens();
    // Returns 0 when this pattern is the root or has more tokens than the other.
    if (p > q || p == 0)
        return 0;
    unsigned long matched = 0;
    while (matched < p && tokenMatches(matched, other.GetTokens(), matched))
        ++matched;
    if (wildcards && matched < p)
        return 0;
    return static_cast<unsigned int>(matched);
}

bool OscAddressPattern::matchOscPattern(String const& first, String const& second)
{
    bool result = false;
    // A number against a numbered-item form goes to the index matcher. result is used only when
    // that matcher returns true; otherwise the next case is tried.
    if (first.IsDigit() && ContainsWildcard(second.ToStdString())
        && PatternMathingWithIndices::matchOscPattern(result, first.GetIntValue(), second))
        return result;
    if (second.IsDigit() && ContainsWildcard(first.ToStdString())
        && PatternMathingWithIndices::matchOscPattern(result, second.GetIntValue(), first))
        return result;
    // Neither order was handled as an index form, so the general matcher decides.
    return OscPatternMatcherImpl::Match(first, second);
}

} // namespace kvx
