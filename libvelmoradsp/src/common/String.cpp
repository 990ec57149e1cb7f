/*
 * Implements String over one std::string member: every query and edit works on its bytes.
 * Case-insensitive variants work on ASCII-lowercased copies, which keep each byte at its position,
 * so an index found in a copy holds for the original. Searches report absence as -1 through
 * toIndex, and the searches for a String treat an empty needle as absent rather than matching it
 * at 0. StringHelper converts numbers both to and from text. The constant Strings returned by
 * reference are function-local statics built on first use.
 */
#include "common/String.h"

#include "common/StringHelper.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <ostream>

namespace kvx {

namespace {

constexpr auto npos = std::string::npos;

// Turns a std::string search result into the library's convention, where -1 means not found.
int64_t toIndex(size_t position)
{
    return position == npos ? -1 : static_cast<int64_t>(position);
}

// ASCII lowercasing never changes the byte count, so a position found in a folded copy is the same
// position in the original text.
std::string folded(std::string const& text)
{
    std::string copy(text);
    for (char& c : copy)
        c = String::toLower(c);
    return copy;
}

// C-string comparison (stops at the first NUL), optionally case-folded.
int compareCStrings(char const* a, char const* b, bool foldCase)
{
    // Bytes compare as unsigned, so those above 0x7F sort after ASCII. When one side ends first,
    // its NUL compares lower, so "ab" comes before "abc".
    for (;; ++a, ++b) {
        auto ca = static_cast<unsigned char>(foldCase ? String::toLower(*a) : *a);
        auto cb = static_cast<unsigned char>(foldCase ? String::toLower(*b) : *b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

// Byte comparison as unsigned values; on a common prefix the shorter is smaller.
int compareBytes(std::string_view a, std::string_view b, bool foldCase)
{
    // Only the shared length is compared byte by byte, and then length decides: "ab" against "abc"
    // leaves the loop equal and gives -1.
    size_t const common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        auto ca = static_cast<unsigned char>(foldCase ? String::toLower(a[i]) : a[i]);
        auto cb = static_cast<unsigned char>(foldCase ? String::toLower(b[i]) : b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Skips leading bytes that are neither ASCII letters nor digits, so "  (b1" yields "b1". Text with
// none of them yields an empty view. The view points into text, which must outlive it.
std::string_view fromFirstLetterOrDigit(std::string const& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (String::isLetter(text[i]) || String::isDigit(text[i]))
            return std::string_view(text).substr(i);
    return {};
}

// The insensitive path folds both sides and searches the copies. The offset from is a byte offset
// and is valid in both, because folding keeps lengths.
size_t findText(std::string const& haystack, std::string const& needle, Case const& sensitivity, size_t from = 0)
{
    if (sensitivity.IsSensitive())
        return haystack.find(needle, from);
    return folded(haystack).find(folded(needle), from);
}

size_t findByte(std::string const& haystack, char c, Case const& sensitivity)
{
    if (sensitivity.IsSensitive())
        return haystack.find(c);
    return folded(haystack).find(String::toLower(c));
}

size_t findLastByte(std::string const& haystack, char c, Case const& sensitivity)
{
    if (sensitivity.IsSensitive())
        return haystack.rfind(c);
    return folded(haystack).rfind(String::toLower(c));
}

size_t findLastText(std::string const& haystack, std::string const& needle, Case const& sensitivity)
{
    // Either side empty means not found; for an empty needle, rfind would otherwise report the
    // haystack's length.
    if (haystack.empty() || needle.empty())
        return npos;
    // The last start of an occurrence, overlapping ones included, is what rfind finds.
    if (sensitivity.IsSensitive())
        return haystack.rfind(needle);
    return folded(haystack).rfind(folded(needle));
}

bool isHexDigit(char c)
{
    return String::GetHexDigitValue(c) >= 0;
}

} // namespace

String::String(char const* bytes) noexcept : text(bytes) {}
String::String(std::string bytes) noexcept : text(std::move(bytes)) {}
String::String(std::string_view bytes) noexcept : text(bytes) {}
String::String(CharPointer_UTF8 start) noexcept : text(start.GetAddress()) {}

String::String(CharPointer_UTF8 start, CharPointer_UTF8 end) noexcept
    : text(start.GetAddress(), static_cast<size_t>(end - start))
{
}

String::String(CharPointer_UTF8 start, unsigned long numBytes) noexcept : text(start.GetAddress(), numBytes) {}

String String::FromUTF8(char const* bytes, unsigned long numBytes) noexcept
{
    // A null pointer or a zero length gives the empty String, so the pointer is never read.
    // Otherwise exactly numBytes bytes are copied, NUL bytes included.
    if (bytes == nullptr || numBytes == 0)
        return String();
    return String(std::string(bytes, numBytes));
}

String::String(bool value) noexcept : text(value ? "true" : "false") {}
String::String(int value) noexcept : String(StringHelper::createFromSigned(value)) {}
String::String(unsigned int value) noexcept : String(StringHelper::createFromUnsigned(value)) {}
String::String(unsigned short value) noexcept : String(StringHelper::createFromUnsigned(value)) {}
String::String(long value) noexcept : String(StringHelper::createFromSigned(value)) {}
String::String(unsigned long value) noexcept : String(StringHelper::createFromUnsigned(value)) {}
String::String(long long value) noexcept : String(StringHelper::createFromSigned(value)) {}
String::String(unsigned long long value) noexcept : String(StringHelper::createFromUnsigned(value)) {}
String::String(float value) noexcept : String(StringHelper::createFromDouble(value, 0)) {}
String::String(double value) noexcept : String(StringHelper::createFromDouble(value, 0)) {}
String::String(double value, unsigned int decimals) noexcept : String(StringHelper::createFromDouble(value, decimals)) {}
String::String(double value, String const& format) noexcept : String(StringHelper::createFromFormat(value, format)) {}
String::String(float value, String const& format) noexcept
    : String(StringHelper::createFromFormat(static_cast<double>(value), format))
{
}
String::String(int value, String const& format) noexcept : String(StringHelper::createFromFormat(value, format)) {}
String::String(unsigned int value, String const& format) noexcept
    : String(StringHelper::createFromFormat(static_cast<int>(value), format))
{
}

String String::Int2Hexa(int value, bool upperCase) noexcept
{
    static constexpr char lower[] = "0123456789abcdef";
    static constexpr char upper[] = "0123456789ABCDEF";
    char const* digits = upperCase ? upper : lower;
    // Working on the unsigned bit pattern prints a negative value as its 32-bit two's complement,
    // so -1 gives "ffffffff".
    auto bits = static_cast<uint32_t>(value);
    // Eight nibbles cover 32 bits, so the buffer, filled from its end, never overruns. No
    // terminator is needed because FromUTF8 is given the length.
    char buffer[8];
    char* first = buffer + sizeof buffer;
    // The do-while makes 0 still yield one digit, "0". There are no leading zeros: 255 gives "ff".
    do {
        *--first = digits[bits & 0xFu];
        bits >>= 4;
    } while (bits != 0);
    return FromUTF8(first, static_cast<unsigned long>(buffer + sizeof buffer - first));
}

String const& String::NewLine() noexcept
{
    // Function-local statics are built on first use and live until the process exits, so the
    // returned references stay valid.
    static String const newLine("\n");
    return newLine;
}

String const& String::Empty() noexcept
{
    static String const empty;
    return empty;
}

String const& String::Slash() noexcept
{
    static String const slash("/");
    return slash;
}

String const& String::SeparatorLine(char c) noexcept
{
    // All 256 lines, each holding 78 copies of one byte value, are built together on the first
    // call.
    static auto const lines = [] {
        std::array<String, 256> all;
        for (int i = 0; i < 256; ++i)
            all[static_cast<size_t>(i)] = String(std::string(78, static_cast<char>(i)));
        return all;
    }();
    // Casting through unsigned char maps a negative char to 128–255 instead of a negative index.
    return lines[static_cast<unsigned char>(c)];
}

bool String::isWhiteSpace(char c) noexcept
{
    // Space plus the control bytes from tab (9) to carriage return (13), which takes in line feed,
    // vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool String::isLetter(char c) noexcept
{
    // ASCII only: no byte of a multi-byte UTF-8 character is ever a letter or a digit.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool String::isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

char String::toLower(char c) noexcept
{
    // Only A–Z change. Every other byte passes through, UTF-8 lead and continuation bytes
    // included.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

char String::toUpper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool String::IsEqual(String const& other, Case const& sensitivity) const noexcept
{
    // Lengths are compared first, so texts of different length are never equal, whatever
    // compareCStrings finds up to a NUL.
    if (text.size() != other.text.size())
        return false;
    return compareCStrings(text.c_str(), other.text.c_str(), sensitivity.IsInsensitive()) == 0;
}

bool String::EqualsIgnoreCase(String const& other) const noexcept
{
    return IsEqual(other, Case::insensitive);
}

bool String::EqualsIgnoreCase(char const* other) const noexcept
{
    // There is no length check here: the comparison ends at the first NUL on either side.
    return compareCStrings(text.c_str(), other, true) == 0;
}

int String::CompareIgnoreCase(String const& other) const noexcept
{
    // Folds ASCII case, then orders by unsigned byte, the shorter first on a shared prefix: "ABC"
    // against "abd" gives -1.
    return compareBytes(text, other.text, true);
}

int String::CompareLexicographically(String const& other, Case const& sensitivity) const noexcept
{
    // Leading bytes that are not letters or digits are ignored on both sides, so "-a" and "a"
    // compare equal.
    return compareBytes(fromFirstLetterOrDigit(text), fromFirstLetterOrDigit(other.text), sensitivity.IsInsensitive());
}

bool String::Contains(char c) const noexcept
{
    return text.find(c) != npos;
}

bool String::Contains(String const& other) const noexcept
{
    // An empty needle is not contained, though std::string::find would report it at 0.
    return !other.text.empty() && text.find(other.text) != npos;
}

bool String::ContainsLetter() const noexcept
{
    return std::any_of(text.begin(), text.end(), isLetter);
}

bool String::ContainsNonWhitespaceCharacters() const noexcept
{
    return std::any_of(text.begin(), text.end(), [](char c) { return !isWhiteSpace(c); });
}

bool String::ContainsOnlyWhiteSpace() const noexcept
{
    // Empty text holds no white space, so it gives false here, while ContainsOnly gives true for
    // it.
    return !text.empty() && std::all_of(text.begin(), text.end(), isWhiteSpace);
}

bool String::ContainsOnly(String const& allowed) const noexcept
{
    // Every byte must appear somewhere in allowed; empty text passes vacuously.
    return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.text.find(c) != npos; });
}

bool String::ContainsOnly(char c) const noexcept
{
    return std::all_of(text.begin(), text.end(), [c](char x) { return x == c; });
}

bool String::ContainsAnyOf(char const* bytes) const noexcept
{
    // An empty set of bytes matches nothing.
    return *bytes != 0 && text.find_first_of(bytes) != npos;
}

int64_t String::IndexOfFirstOccurence(String const& other, Case const& sensitivity) const noexcept
{
    if (other.text.empty())
        return -1;
    return toIndex(findText(text, other.text, sensitivity));
}

int64_t String::IndexOfFirstOccurence(char c, Case const& sensitivity) const noexcept
{
    return toIndex(findByte(text, c, sensitivity));
}

int64_t String::IndexOfLastOccurence(char c, Case const& sensitivity) const noexcept
{
    return toIndex(findLastByte(text, c, sensitivity));
}

int64_t String::IndexOfLastOccurence(String const& other, Case const& sensitivity) const noexcept
{
    // Overlapping occurrences count: the last "aa" in "aaa" starts at 1.
    return toIndex(findLastText(text, other.text, sensitivity));
}

unsigned long String::CountOccurence(char c, Case const& sensitivity) const noexcept
{
    if (sensitivity.IsSensitive())
        return static_cast<unsigned long>(std::count(text.begin(), text.end(), c));
    // The insensitive count lowers both sides, so 'A' and 'a' each count whichever of them is
    // asked for.
    char const target = toLower(c);
    return static_cast<unsigned long>(
        std::count_if(text.begin(), text.end(), [target](char x) { return toLower(x) == target; }));
}

unsigned long String::GetUTF8ByteCount() const noexcept
{
    // Counts the bytes each decoded code point takes when encoded: one below 0x80, two below
    // 0x800, three below 0x10000, four above. So U+00E9 counts 2. Counting stops when
    // ReadAndAdvance returns 0.
    unsigned long count = 0;
    CharPointer_UTF8 p(text.c_str());
    for (uint32_t c = p.ReadAndAdvance(); c != 0; c = p.ReadAndAdvance())
        count += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return count;
}

Vector<unsigned long> String::GetAllOccurences(String const& other, Case const& sensitivity) const noexcept
{
    Vector<unsigned long> result;
    if (other.text.empty())
        return result;
    // The folded copies keep byte positions, so the hits index the original text.
    std::string const haystack = sensitivity.IsSensitive() ? text : folded(text);
    std::string const needle = sensitivity.IsSensitive() ? other.text : folded(other.text);
    // Each search restarts one byte after the last hit, so overlapping occurrences are all listed:
    // "aa" in "aaa" gives 0 and 1.
    for (size_t hit = haystack.find(needle); hit != npos; hit = haystack.find(needle, hit + 1))
        result.PushBack(hit);
    return result;
}

bool String::EndsWith(char c) const noexcept
{
    return !text.empty() && text.back() == c;
}

bool String::EndsWith(String const& other) const noexcept
{
    // An empty suffix never matches, just as Contains never finds an empty needle.
    return !text.empty() && !other.text.empty() && text.size() >= other.text.size()
        && text.compare(text.size() - other.text.size(), npos, other.text) == 0;
}

bool String::StartsWithSpace() const noexcept
{
    return !text.empty() && isWhiteSpace(text.front());
}

bool String::EndsWithSpace() const noexcept
{
    return !text.empty() && isWhiteSpace(text.back());
}

String String::SubString(unsigned long start, unsigned long end) const noexcept
{
    // end is exclusive and is clamped to the length. A start at or past the end, or an end not
    // after start, gives the empty String. For example, "hello".SubString(1, 99) is "ello".
    end = std::min<unsigned long>(end, text.size());
    if (start >= text.size() || end <= start)
        return String();
    return String(text.substr(start, end - start));
}

String String::SubString(unsigned long start) const noexcept
{
    if (start >= text.size())
        return String();
    return String(text.substr(start));
}

String String::FromFirstOccurrenceOf(String const& s, bool include, Case const& sensitivity) const noexcept
{
    // When nothing is found the result is empty, not the whole text.
    int64_t const index = IndexOfFirstOccurence(s, sensitivity);
    if (index < 0)
        return String();
    // include keeps the match: for "a=b" and "=", true gives "=b" and false gives "b".
    return SubString(static_cast<unsigned long>(index) + (include ? 0 : s.text.size()));
}

String String::FromFirstOccurrenceOf(char c, bool include, Case const& sensitivity) const noexcept
{
    int64_t const index = IndexOfFirstOccurence(c, sensitivity);
    if (index < 0)
        return String();
    return SubString(static_cast<unsigned long>(index) + (include ? 0 : 1));
}

String String::UpToFirstOccurrenceOf(String const& s, bool include, Case const& sensitivity) const noexcept
{
    int64_t const index = IndexOfFirstOccurence(s, sensitivity);
    if (index < 0)
        return String();
    // The result ends where the match starts, or just past it with include: "a=b" gives "a", or
    // "a=" with include.
    return SubString(0, static_cast<unsigned long>(index) + (include ? s.text.size() : 0));
}

String String::UpToLastOccurrenceOf(String const& s, bool include, Case const& sensitivity) const noexcept
{
    // Searches from the end, so "a.b.c" up to the last "." gives "a.b".
    int64_t const index = IndexOfLastOccurence(s, sensitivity);
    if (index < 0)
        return String();
    return SubString(0, static_cast<unsigned long>(index) + (include ? s.text.size() : 0));
}

String String::UpToFirstOccurrenceOf(char c, bool include, Case const& sensitivity) const noexcept
{
    int64_t const index = IndexOfFirstOccurence(c, sensitivity);
    if (index < 0)
        return String();
    return SubString(0, static_cast<unsigned long>(index) + (include ? 1 : 0));
}

String String::GetFirstQuotedSubString(char quote) const noexcept
{
    size_t const open = text.find(quote);
    if (open == npos)
        return String();
    // The closing quote is searched after the opening one, and both are kept: "say 'hi'" gives
    // "'hi'". Without a closing quote the result is empty.
    size_t const close = text.find(quote, open + 1);
    if (close == npos)
        return String();
    return String(text.substr(open, close - open + 1));
}

String String::TrimCharactersAtEnd(char c) const noexcept
{
    String copy(*this);
    // Removes at most one byte: "abcc" trimmed of 'c' gives "abc".
    if (copy.EndsWith(c))
        copy.text.pop_back();
    return copy;
}

String String::TrimCharactersAtEnd(String const& s) const noexcept
{
    String copy(*this);
    // An empty suffix would match forever without shrinking the text, hence the early return.
    if (s.text.empty())
        return copy;
    // Removes the suffix as often as it repeats: "x---" trimmed of "-" gives "x".
    while (copy.text.size() >= s.text.size()
           && copy.text.compare(copy.text.size() - s.text.size(), npos, s.text) == 0)
        copy.text.resize(copy.text.size() - s.text.size());
    return copy;
}

String String::Trimmed() const noexcept
{
    String copy(*this);
    copy.RemoveLeadingAndTrailingSpaces();
    return copy;
}

String String::ToLowerCase() const noexcept
{
    String copy(*this);
    copy.MakeLowerCase();
    return copy;
}

String String::PaddedWith(unsigned long length, String const& pad) const noexcept
{
    String copy(*this);
    // Text already longer than length, or an empty pad, leaves the copy as it is. The empty-pad
    // check also keeps the division below from dividing by zero.
    if (copy.text.size() > length || pad.text.empty())
        return copy;
    // Only whole copies of pad are added, so the result may stay short of length. For example,
    // "ab" padded to 7 with "xy" adds (7 - 2) / 2 = 2 copies and gives "abxyxy".
    for (unsigned long k = (length - copy.text.size()) / pad.text.size(); k > 0; --k)
        copy.text.append(pad.text);
    return copy;
}

String String::Replacing(String const& from, String const& to) const noexcept
{
    String copy(*this);
    copy.Replace(from, to);
    return copy;
}

String String::Replacing(char from, char to) const noexcept
{
    String copy(*this);
    copy.Replace(from, to);
    return copy;
}

bool String::IsQuoted() const noexcept
{
    if (text.empty())
        return false;
    char const first = text.front();
    // A one-byte text made of a quote counts as quoted, since its first byte is also its last.
    return (first == '"' || first == '\'') && text.back() == first;
}

String String::Quoted(char quote) const noexcept
{
    // Text already quoted in either style is returned unchanged, whatever quote is asked for.
    if (IsQuoted())
        return *this;
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back(quote);
    quoted.append(text);
    quoted.push_back(quote);
    return String(std::move(quoted));
}

String String::Unquoted() const noexcept
{
    String copy(*this);
    copy.Unquote();
    return copy;
}

void String::Append(wchar_t codePoint) noexcept
{
    // Converting to uint32_t makes a negative wchar_t huge, so it too is replaced below.
    auto c = static_cast<uint32_t>(codePoint);
    // Beyond Unicode's range there is nothing to encode: write the replacement character.
    if (c > 0x10FFFF)
        c = 0xFFFD;
    // Standard UTF-8 takes 1 to 4 bytes by range, and the lead byte's high bits give the count.
    // U+00E9 takes the second branch: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

String& String::operator<<(String const& other) noexcept
{
    // Returns *this so that appends chain, as in s << a << b.
    text.append(other.text);
    return *this;
}

String& String::operator<<(char const* other) noexcept
{
    text.append(other);
    return *this;
}

String& String::operator<<(std::string const& other) noexcept
{
    text.append(other);
    return *this;
}

void String::AppendCharPointer(CharPointer_UTF8 start) noexcept
{
    text.append(start.GetAddress());
}

void String::Prepend(char c) noexcept
{
    text.insert(text.begin(), c);
}

void String::Prepend(String const& other) noexcept
{
    text.insert(0, other.text);
}

void String::MakeLowerCase() noexcept
{
    for (char& c : text)
        c = toLower(c);
}

void String::MakeUpperCase() noexcept
{
    for (char& c : text)
        c = toUpper(c);
}

void String::RemoveFirstCharacters(unsigned int n) noexcept
{
    // A count above the length clears the text instead of failing; RemoveLastCharacters uses the
    // same clamp.
    text.erase(0, std::min<size_t>(n, text.size()));
}

void String::RemoveLastCharacters(unsigned int n) noexcept
{
    text.resize(text.size() - std::min<size_t>(n, text.size()));
}

void String::RemoveLastCharacter() noexcept
{
    if (!text.empty())
        text.pop_back();
}

void String::RemoveFirstAndLastCharacter() noexcept
{
    // Text shorter than two bytes has nothing between its ends and is cleared.
    if (text.size() < 2) {
        text.clear();
        return;
    }
    text.pop_back();
    text.erase(0, 1);
}

void String::RemoveAllOccurence(char c) noexcept
{
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

void String::RemoveFirstOccurence(String const& other, Case const& sensitivity) noexcept
{
    // An insensitive match has the needle's byte length, so erasing other's size removes exactly
    // the matched bytes.
    int64_t const index = IndexOfFirstOccurence(other, sensitivity);
    if (index >= 0)
        text.erase(static_cast<size_t>(index), other.text.size());
}

void String::RemoveLastOccurence(String const& other, Case const& sensitivity) noexcept
{
    int64_t const index = IndexOfLastOccurence(other, sensitivity);
    if (index >= 0)
        text.erase(static_cast<size_t>(index), other.text.size());
}

void String::Replace(String const& from, String const& to) noexcept
{
    // An empty pattern would match at every position forever, so it is ignored.
    if (from.text.empty())
        return;
    // Each search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again. Replacing "a" with "aa" in "aa" gives "aaaa".
    for (size_t p = text.find(from.text); p != npos; p = text.find(from.text, p + to.text.size()))
        text.replace(p, from.text.size(), to.text);
}

void String::Replace(char from, char to) noexcept
{
    if (from != to)
        std::replace(text.begin(), text.end(), from, to);
}

void String::RemoveLeadingSpaces() noexcept
{
    auto const first = std::find_if(text.begin(), text.end(), [](char c) { return !isWhiteSpace(c); });
    text.erase(text.begin(), first);
}

void String::RemoveTrailingSpaces() noexcept
{
    while (!text.empty() && isWhiteSpace(text.back()))
        text.pop_back();
}

void String::RemoveLeadingAndTrailingSpaces() noexcept
{
    // Trailing spaces go first, so the erase of the leading ones shifts fewer bytes.
    RemoveTrailingSpaces();
    RemoveLeadingSpaces();
}

void String::Unquote() noexcept
{
    if (!IsQuoted())
        return;
    // Drops the first byte, then the last if any remains. A lone quote, which IsQuoted accepts,
    // becomes empty.
    text.erase(0, 1);
    if (!text.empty())
        text.pop_back();
}

bool String::GetBooleanValue() const noexcept
{
    // Only "true" in any case, or exactly "1", reads as true. Everything else is false, "yes" and
    // " 1" included.
    return EqualsIgnoreCase("true") || std::strcmp(text.c_str(), "1") == 0;
}

bool String::IsBoolean() const noexcept
{
    // Accepts the spellings GetBooleanValue knows, plus "false": "0" and "1" exactly, and true or
    // false in any case.
    return EqualsIgnoreCase("true") || EqualsIgnoreCase("false") || text == "0" || text == "1";
}

int String::GetIntValue() const noexcept
{
    if (text.empty())
        return 0;
    // Empty text, text StringHelper cannot parse, and values outside int all give 0. So a result
    // of 0 does not tell a parsed zero from a failure.
    bool ok = false;
    long long const value = StringHelper::toLongLong(text.c_str(), &ok);
    if (!ok || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

double String::GetDoubleValue() const noexcept
{
    if (text.empty())
        return 0.0;
    bool ok = false;
    // A failed parse gives 0.0 rather than any partly read value.
    double const value = StringHelper::toDouble(text.c_str(), &ok);
    return ok ? value : 0.0;
}

bool String::IsNumber() const noexcept
{
    if (text.empty())
        return false;
    // A "0x" prefix followed only by hex digits makes a number; the mantissa and exponent rules
    // below are not applied to it.
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x'
        && std::all_of(text.begin() + 2, text.end(), isHexDigit))
        return true;

    // Tracks, separately for the mantissa and the exponent, how many digits were seen and whether
    // a sign or a point already was. Each part therefore allows at most one sign and one point.
    struct Part {
        int digits = 0;
        bool sign = false;
        bool point = false;
    };
    Part mantissa, exponent;
    Part* part = &mantissa;
    for (char const c : text) {
        if (c == '+' || c == '-') {
            if (part->sign)
                return false;
            part->sign = true;
        } else if (isDigit(c)) {
            ++part->digits;
        } else if (c == '.') {
            if (part->point)
                return false;
            part->point = true;
        } else if ((c == 'e' || c == 'E') && part == &mantissa && mantissa.digits > 0) {
            part = &exponent;
        } else {
            return false;
        }
    }
    // The part in use must have digits: "-1.5e3" passes, and "1e" fails for its empty exponent.
    return part->digits > 0;
}

bool String::IsInt() const noexcept
{
    if (!IsNumber())
        return false;
    // Integral values in either the 32-bit or the 64-bit range count: "3.0" and "1e10" are ints,
    // "2.5" is not.
    double const v = GetDoubleValue();
    // Range checks first: casting a double outside the target range is undefined.
    if (v >= -2147483648.0 && v < 2147483648.0 && v == static_cast<double>(static_cast<int32_t>(v)))
        return true;
    // 2^63 itself is excluded, since it lies just beyond the largest int64_t.
    return v >= -9223372036854775808.0 && v < 9223372036854775808.0
        && v == static_cast<double>(static_cast<int64_t>(v));
}

bool String::IsDigit() const noexcept
{
    // Only plain digits pass: "12" does, while "-12" and "1.0" do not. IsNumber already rejects
    // the empty text.
    return IsNumber() && std::all_of(text.begin(), text.end(), isDigit);
}

int String::GetHexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

unsigned long String::CopyToBuffer(char* destination, unsigned long maxBytes) const noexcept
{
    // A short buffer gets as many bytes as fit, still terminated.
    unsigned long const count = std::min<unsigned long>(text.size(), maxBytes);
    std::memcpy(destination, text.data(), count);
    // The terminator goes at index count, so destination must hold maxBytes + 1 bytes, and the
    // result counts the terminator. Text of 10 bytes with maxBytes 4 copies 4 bytes and returns 5.
    destination[count] = 0;
    return count + 1;
}

String operator+(String left, String const& right) noexcept
{
    // left is a by-value parameter, which is extended and returned.
    left.Append(right);
    return left;
}

String operator+(String left, char const* right) noexcept
{
    left << right;
    return left;
}

String operator+(char const* left, String const& right) noexcept
{
    String result(left);
    result.Append(right);
    return result;
}

std::ostream& operator<<(std::ostream& stream, String const& text)
{
    // Writes by length, so bytes after an embedded NUL are written too.
    return stream.write(text.ToStdString().data(), static_cast<std::streamsize>(text.Length()));
}

} // namespace kvx
