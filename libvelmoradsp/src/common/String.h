/*
 * Declares String, a wrapper around one std::string member, together with the operators and the
 * std::hash specialisation that let it be joined, streamed and used as a key. Constructors turn C
 * strings, UTF-8 pointers, booleans and numbers into bytes. The const methods that return a String
 * build a new one and leave *this alone, while the in-place edits change it. Searches report a
 * missing match as -1, and the static members hand out shared constants by reference.
 */
#pragma once

#include "common/Case.h"
#include "common/CharPointer_UTF8.h"
#include "containers/Vector.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kvx {

// The text type of the whole library: one byte string taken to be UTF-8 and
// never validated. Lengths and indices count bytes; character classes and case
// folding are ASCII only, so results never depend on the process's locale.
// No operation throws: they are noexcept, so an allocation failure ends the process.
class String {
public:
    String() noexcept = default;
    // Copies the bytes up to the first NUL. It is implicit, so a literal can be passed wherever a
    // String is expected.
    String(char const* text) noexcept;
    String(std::string text) noexcept;
    String(std::string_view text) noexcept;
    // Explicit, so a CharPointer_UTF8 never becomes a String unasked. It reads from the pointer's
    // address up to the first NUL.
    explicit String(CharPointer_UTF8 text) noexcept;
    String(CharPointer_UTF8 start, CharPointer_UTF8 end) noexcept;
    String(CharPointer_UTF8 start, unsigned long numBytes) noexcept;
    // Unlike the pointer constructors, takes an explicit length and so keeps NUL bytes. A null
    // pointer or a zero length gives the empty String.
    static String FromUTF8(char const* bytes, unsigned long numBytes) noexcept;

    // A char is a byte of text, not a number: say which one is meant.
    String(char) = delete;

    // Gives "true" or "false". It is explicit, so a bool argument never becomes a String by
    // accident.
    explicit String(bool value) noexcept;
    // The number constructors are implicit, so a number can be passed where a String is taken, as
    // in String("n=") + 3.
    String(int value) noexcept;
    String(unsigned int value) noexcept;
    String(unsigned short value) noexcept;
    String(long value) noexcept;
    String(unsigned long value) noexcept;
    String(long long value) noexcept;
    String(unsigned long long value) noexcept;
    String(float value) noexcept;
    String(double value) noexcept;
    String(double value, unsigned int decimals) noexcept;
    String(double value, String const& format) noexcept;
    String(float value, String const& format) noexcept;
    String(int value, String const& format) noexcept;
    String(unsigned int value, String const& format) noexcept;

    String(String const&) = default;
    String(String&&) noexcept = default;
    String& operator=(String const&) = default;
    String& operator=(String&&) noexcept = default;

    void Clear() noexcept { text.clear(); }
    // Hexadecimal, with no prefix and no leading zeros.
    static String Int2Hexa(int value, bool upperCase) noexcept;

    static String const& NewLine() noexcept;
    static String const& Empty() noexcept;
    static String const& Slash() noexcept;
    // A line of 78 copies of c.
    static String const& SeparatorLine(char c) noexcept;

    // Direct access to the bytes, for the other parts of the library.
    std::string const& ToStdString() const noexcept { return text; }
    // Edits made through this reference change this String directly.
    std::string& GetStdString() noexcept { return text; }
    // Valid until the String is next changed or destroyed, as for std::string::c_str.
    char const* GetCString() const noexcept { return text.c_str(); }
    CharPointer_UTF8 GetCharPointer() const noexcept { return CharPointer_UTF8(text.c_str()); }
    // Counts bytes, so "é" has a length of 2.
    unsigned long Length() const noexcept { return text.size(); }
    bool IsEmpty() const noexcept { return text.empty(); }
    bool IsNotEmpty() const noexcept { return !text.empty(); }
    // Unchecked; an index equal to Length reads the terminating NUL.
    char operator[](unsigned long index) const noexcept { return text[index]; }

    // Comparison.
    bool IsEqual(String const& other, Case const& sensitivity) const noexcept;
    bool EqualsIgnoreCase(String const& other) const noexcept;
    bool EqualsIgnoreCase(char const* other) const noexcept;
    // Returns -1, 0 or 1, with the shorter text first on a shared prefix.
    int CompareIgnoreCase(String const& other) const noexcept;
    int CompareLexicographically(String const& other, Case const& sensitivity) const noexcept;

    // Searching.
    bool Contains(char c) const noexcept;
    bool Contains(String const& other) const noexcept;
    bool ContainsLetter() const noexcept;
    bool ContainsNonWhitespaceCharacters() const noexcept;
    bool ContainsOnlyWhiteSpace() const noexcept;
    bool ContainsOnly(String const& allowed) const noexcept;
    bool ContainsOnly(char c) const noexcept;
    bool ContainsAnyOf(char const* bytes) const noexcept;
    // The byte index of the match, or -1; an empty needle is never found.
    int64_t IndexOfFirstOccurence(String const& other, Case const& sensitivity) const noexcept;
    int64_t IndexOfFirstOccurence(char c, Case const& sensitivity) const noexcept;
    int64_t IndexOfLastOccurence(char c, Case const& sensitivity) const noexcept;
    int64_t IndexOfLastOccurence(String const& other, Case const& sensitivity) const noexcept;
    unsigned long CountOccurence(char c, Case const& sensitivity) const noexcept;
    // Counts the encoded length of the decoded code points, not the stored bytes as such.
    unsigned long GetUTF8ByteCount() const noexcept;
    Vector<unsigned long> GetAllOccurences(String const& other, Case const& sensitivity) const noexcept;
    bool EndsWith(char c) const noexcept;
    bool EndsWith(String const& other) const noexcept;
    bool StartsWithSpace() const noexcept;
    bool EndsWithSpace() const noexcept;

    // Sub-strings and edited copies.
    String SubString(unsigned long start, unsigned long end) const noexcept;
    String SubString(unsigned long start) const noexcept;
    String FromFirstOccurrenceOf(String const& s, bool include, Case const& sensitivity) const noexcept;
    String FromFirstOccurrenceOf(char c, bool include, Case const& sensitivity) const noexcept;
    String UpToFirstOccurrenceOf(String const& s, bool include, Case const& sensitivity) const noexcept;
    String UpToLastOccurrenceOf(String const& s, bool include, Case const& sensitivity) const noexcept;
    String UpToFirstOccurrenceOf(char c, bool include, Case const& sensitivity) const noexcept;
    String GetFirstQuotedSubString(char quote) const noexcept;
    String TrimCharactersAtEnd(char c) const noexcept;
    String TrimCharactersAtEnd(String const& s) const noexcept;
    String Trimmed() const noexcept;
    String ToLowerCase() const noexcept;
    String PaddedWith(unsigned long length, String const& pad) const noexcept;
    String Replacing(String const& from, String const& to) const noexcept;
    String Replacing(char from, char to) const noexcept;
    bool IsQuoted() const noexcept;
    String Quoted(char quote) const noexcept;
    String Unquoted() const noexcept;

    // In-place edits.
    void Append(char c) noexcept { text.push_back(c); }
    void Append(wchar_t codePoint) noexcept;
    void Append(String const& other) noexcept { text.append(other.text); }
    String& operator<<(String const& other) noexcept;
    String& operator<<(char const* other) noexcept;
    String& operator<<(std::string const& other) noexcept;
    void AppendCharPointer(CharPointer_UTF8 text) noexcept;
    void Prepend(char c) noexcept;
    void Prepend(String const& other) noexcept;
    void MakeLowerCase() noexcept;
    void MakeUpperCase() noexcept;
    void RemoveFirstCharacters(unsigned int n) noexcept;
    void RemoveLastCharacters(unsigned int n) noexcept;
    void RemoveLastCharacter() noexcept;
    void RemoveFirstAndLastCharacter() noexcept;
    void RemoveAllOccurence(char c) noexcept;
    void RemoveFirstOccurence(String const& other, Case const& sensitivity) noexcept;
    void RemoveLastOccurence(String const& other, Case const& sensitivity) noexcept;
    void Replace(String const& from, String const& to) noexcept;
    void Replace(char from, char to) noexcept;
    void RemoveLeadingSpaces() noexcept;
    void RemoveTrailingSpaces() noexcept;
    void RemoveLeadingAndTrailingSpaces() noexcept;
    void Unquote() noexcept;

    // Values read from text.
    bool GetBooleanValue() const noexcept;
    bool IsBoolean() const noexcept;
    int GetIntValue() const noexcept;
    double GetDoubleValue() const noexcept;
    bool IsNumber() const noexcept;
    bool IsInt() const noexcept;
    bool IsDigit() const noexcept;
    static int GetHexDigitValue(char c) noexcept;

    // destination needs maxBytes + 1 bytes. The result is the number of bytes written, terminator
    // included.
    unsigned long CopyToBuffer(char* destination, unsigned long maxBytes) const noexcept;

    // Exact byte comparison, for containers and tests.
    bool operator==(String const& other) const noexcept { return text == other.text; }
    bool operator!=(String const& other) const noexcept { return text != other.text; }
    bool operator<(String const& other) const noexcept { return text < other.text; }

    // ASCII character classes shared by every operation.
    static bool isWhiteSpace(char c) noexcept;
    static bool isLetter(char c) noexcept;
    static bool isDigit(char c) noexcept;
    static char toLower(char c) noexcept;
    static char toUpper(char c) noexcept;

private:
    // The only state; every operation reads or edits these bytes.
    std::string text;
};

// left is taken by value, extended, and returned.
String operator+(String left, String const& right) noexcept;
String operator+(String left, char const* right) noexcept;
String operator+(char const* left, String const& right) noexcept;

// Writes all Length() bytes.
std::ostream& operator<<(std::ostream& stream, String const& text);

} // namespace kvx

// Hashes the bytes as std::string does, which agrees with operator==. Texts that IsEqual calls
// equal while ignoring case can hash differently.
template <>
struct std::hash<kvx::String> {
    size_t operator()(kvx::String const& s) const noexcept { return std::hash<std::string>()(s.ToStdString()); }
};
