/*
 * Specifies kvx::String in detail: number-to-text conversion in fixed, general, stream and printf
 * forms, independence from the process locale, construction from bytes, comparison and search,
 * predicates, substring cuts, quoting, edited copies and in-place edits, UTF-8 output, and reading
 * numbers back. Rows of expected results are checked through expectAll, and s turns any String
 * into a std::string so gtest can compare and print it.
 */
#include "common/String.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

using kvx::Case;
using kvx::String;

namespace {

std::string s(String const& text)
{
    return text.ToStdString();
}

struct NumberCase {
    String actual;
    char const* expected;
};

// Checks each row against its expected text and reports the row's position on failure, since the
// rows carry no name.
void expectAll(std::initializer_list<NumberCase> cases)
{
    int row = 0;
    for (auto const& c : cases) {
        EXPECT_EQ(s(c.actual), c.expected) << "row " << row;
        ++row;
    }
}

} // namespace

TEST(String, IntegersAreDecimalWithoutFill)
{
    // Each integer type prints its full range in plain decimal; the long rows assume a 64-bit
    // long, and booleans print as words.
    expectAll({
        {String(0), "0"},
        {String(-5), "-5"},
        {String(20), "20"},
        {String(21), "21"},
        {String(INT_MIN), "-2147483648"},
        {String(UINT_MAX), "4294967295"},
        {String(static_cast<unsigned short>(65535)), "65535"},
        {String(std::numeric_limits<long>::min()), "-9223372036854775808"},
        {String(std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {String(std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
        {String(true), "true"},
        {String(false), "false"},
    });
}

TEST(String, FixedDecimalsRoundHalfAwayFromZero)
{
    // Each row passes a decimal count. -0.001 keeps its minus sign as -0.00 while -0.0 prints
    // none, 0.125 rounds up to 0.13, and a count of zero falls back to the general form, so -2.5
    // keeps its fraction.
    expectAll({
        {String(2.5, 2u), "2.50"},
        {String(0.05, 1u), "0.1"},
        {String(-0.001, 2u), "-0.00"},
        {String(-0.0, 2u), "0.00"},
        {String(0.125, 2u), "0.13"},
        {String(-2.5, 0u), "-2.5"},
        {String(123.456789, 6u), "123.456789"},
        {String(7.0, 3u), "7.000"},
    });
}

TEST(String, FixedDecimalsStayExactBeyond64Bits)
{
    // The scaled value passes 2^64; its digits must still be those of the double.
    for (double const value : {-12345678901234567.0, 9.87654321e19, 1.8446744073709552e19}) {
        char digits[64];
        // The expected text is built separately: scale the magnitude by 10^6, round half up with
        // floor(x + 0.5), print the integer, insert the point six digits from the right and
        // restore the sign.
        std::snprintf(digits, sizeof digits, "%.0f", std::floor(std::fabs(value) * 1e6 + 0.5));
        std::string expected(digits);
        expected.insert(expected.size() - 6, ".");
        if (value < 0)
            expected.insert(0, "-");
        EXPECT_EQ(s(String(value, 6u)), expected);
    }
}

TEST(String, GeneralFormHasSixSignificantDigits)
{
    // As with printf %g: six significant digits, with exponent form from 1e6 up and below 1e-4, so
    // 0.0001 stays plain while 0.00001 becomes 1e-05; a decimal count does not change the text of
    // NaN.
    expectAll({
        {String(1234567.0), "1.23457e+06"},
        {String(0.0001), "0.0001"},
        {String(0.00001), "1e-05"},
        {String(100.0), "100"},
        {String(100000.0), "100000"},
        {String(1e6), "1e+06"},
        {String(0.5f), "0.5"},
        {String(-1.5), "-1.5"},
        {String(std::numeric_limits<double>::infinity()), "inf"},
        {String(-std::numeric_limits<double>::infinity()), "-inf"},
        {String(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {String(std::numeric_limits<double>::quiet_NaN(), 3u), "nan"},
    });
}

TEST(String, StreamPathTakesLargeValuesAndManyDecimals)
{
    // 1e20 prints all of its integer digits, and 0.5 keeps all eight requested decimals.
    EXPECT_EQ(s(String(1e20, 2u)), "100000000000000000000.00");
    EXPECT_EQ(s(String(0.5, 8u)), "0.50000000");

    // 1e45 with 7 decimals runs past 48 characters; only the first 48 are kept.
    char full[128];
    std::snprintf(full, sizeof full, "%.7f", 1e45);
    ASSERT_GT(std::string(full).size(), 48u);
    EXPECT_EQ(s(String(1e45, 7u)), std::string(full).substr(0, 48));
}

TEST(String, NumbersIgnoreTheProcessLocale)
{
    // A host may switch the global locale to one with a decimal comma; our texts must not follow it.
    testing_support::TempDir locales;
    // Builds a German locale, whose decimal mark is a comma, into a temporary directory and points
    // LOCPATH at it; the test is skipped where localedef is missing or fails.
    if (!testing_support::haveProgram("localedef")
        || testing_support::runCommand("localedef -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8").string()) != 0)
        GTEST_SKIP() << "cannot build a locale with a decimal comma";
    testing_support::ScopedEnv path("LOCPATH", locales.path().string());
    // The current name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next call.
    std::string const saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    String const formatted(2.5, String("%.2f"));
    String const general(2.5);
    String const stream(2.5, 8u);
    double const read = String("2.5").GetDoubleValue();
    // The locale is restored before the expectations, so a failure is neither reported under the
    // German locale nor left in place for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(s(formatted), "2.50");
    EXPECT_EQ(s(general), "2.5");
    EXPECT_EQ(s(stream), "2.50000000");
    EXPECT_EQ(read, 2.5);
}

TEST(String, PrintfFormats)
{
    // An empty or whitespace-only format falls back to the general form, the unsigned 4294967295
    // read through %d prints -1, and an over-long result is cut short rather than holding all 60
    // decimals.
    expectAll({
        {String(3.14159, String("%.2f")), "3.14"},
        {String(2.5f, String("x=%5.1f;")), "x=  2.5;"},
        {String(7, String("%03d")), "007"},
        {String(42u, String("%x")), "2a"},
        {String(4294967295u, String("%d")), "-1"},
        {String(100.0, String("")), "100"},
        {String(1234567.0, String("  \t")), "1.23457e+06"},
        {String(1.0, String("%.60f")), "1.000000000000000000000000000000000000000000000"},
        // A format that would read another argument is never handed to printf.
        {String(1.5, String("%s")), "1.5"},
        {String(1.5, String("%f %f")), "1.5"},
        {String(9, String("%n")), "9"},
        {String(9, String("%d%%")), "9%"},
    });
}

TEST(String, Int2HexaWritesAll32Bits)
{
    // Digits are written without leading zeros, and -1 shows all 32 bits set.
    EXPECT_EQ(s(String::Int2Hexa(255, false)), "ff");
    EXPECT_EQ(s(String::Int2Hexa(255, true)), "FF");
    EXPECT_EQ(s(String::Int2Hexa(0, true)), "0");
    EXPECT_EQ(s(String::Int2Hexa(-1, false)), "ffffffff");
}

TEST(String, ConstructionFromBytes)
{
    char const bytes[] = {'a', 0, 'b'};
    // Length counts the embedded NUL, so all three bytes are kept.
    String const withNul(kvx::CharPointer_UTF8(bytes), 3ul);
    EXPECT_EQ(withNul.Length(), 3u);
    EXPECT_EQ(String::FromUTF8(bytes, 3).Length(), 3u);
    // A null pointer yields an empty text even with a nonzero size.
    EXPECT_TRUE(String::FromUTF8(nullptr, 5).IsEmpty());
    EXPECT_TRUE(String::FromUTF8(bytes, 0).IsEmpty());
    char const* text = "hello world";
    EXPECT_EQ(s(String(kvx::CharPointer_UTF8(text), kvx::CharPointer_UTF8(text + 5))), "hello");
    EXPECT_EQ(s(String(kvx::CharPointer_UTF8(text + 6))), "world");
}

TEST(String, SharedConstants)
{
    EXPECT_EQ(s(String::NewLine()), "\n");
    EXPECT_TRUE(String::Empty().IsEmpty());
    EXPECT_EQ(s(String::Slash()), "/");
    EXPECT_EQ(s(String::SeparatorLine('=')), std::string(78, '='));
    EXPECT_EQ(s(String::SeparatorLine('-')), std::string(78, '-'));
    // Equal addresses show that each separator line is built once per character and the same
    // object is returned on every call.
    EXPECT_EQ(&String::SeparatorLine('='), &String::SeparatorLine('='));
}

TEST(String, Comparisons)
{
    EXPECT_TRUE(String("Hello").IsEqual(String("hELLO"), Case::insensitive));
    EXPECT_FALSE(String("Hello").IsEqual(String("hELLO"), Case::sensitive));
    EXPECT_FALSE(String("Hello").IsEqual(String("Hell"), Case::insensitive));
    EXPECT_TRUE(String("ABC").EqualsIgnoreCase("abc"));
    EXPECT_TRUE(String("ABC").EqualsIgnoreCase(String("abc")));
    EXPECT_LT(String("abc").CompareIgnoreCase(String("ABCD")), 0);
    EXPECT_GT(String("b").CompareIgnoreCase(String("A")), 0);
    EXPECT_EQ(String("\xc3").CompareIgnoreCase(String("\xc3")), 0);
    // A byte at or above 0x80 sorts after 'z' in this comparison.
    EXPECT_GT(String("\xc3").CompareIgnoreCase(String("z")), 0);

    // Lexicographic comparison skips leading spaces and punctuation, so "/source/1" equals
    // "source/1", and "  -- " equals "/" because both skip to nothing.
    EXPECT_EQ(String("/source/1").CompareLexicographically(String("source/1"), Case::sensitive), 0);
    EXPECT_EQ(String("  -- ").CompareLexicographically(String("/"), Case::sensitive), 0);
    // With case kept the comparison is by byte, where 'Z' comes before 'a'; with case ignored,
    // zeta follows alpha.
    EXPECT_LT(String("Zeta").CompareLexicographically(String("alpha"), Case::sensitive), 0);
    EXPECT_GT(String("Zeta").CompareLexicographically(String("alpha"), Case::insensitive), 0);
    EXPECT_LT(String("ab").CompareLexicographically(String("abc"), Case::sensitive), 0);
}

TEST(String, SearchingEdgeCases)
{
    String const text("abcabc");
    // An empty needle is never found: the index is -1, Contains is false and there are no
    // occurrences.
    EXPECT_EQ(text.IndexOfFirstOccurence(String(""), Case::sensitive), -1);
    EXPECT_FALSE(text.Contains(String("")));
    EXPECT_TRUE(text.Contains(String("cab")));
    EXPECT_EQ(text.IndexOfFirstOccurence(String("BC"), Case::insensitive), 1);
    EXPECT_EQ(text.IndexOfFirstOccurence(String("BC"), Case::sensitive), -1);
    EXPECT_EQ(text.IndexOfFirstOccurence('C', Case::insensitive), 2);
    EXPECT_EQ(text.IndexOfLastOccurence('a', Case::sensitive), 3);
    EXPECT_EQ(text.IndexOfLastOccurence('z', Case::sensitive), -1);
    // The last occurrence of "aa" in "aaa" starts at 1, and GetAllOccurences below counts
    // overlapping matches, giving 0, 1 and 2 in "aaaa".
    EXPECT_EQ(String("aaa").IndexOfLastOccurence(String("aa"), Case::sensitive), 1);
    EXPECT_EQ(String("").IndexOfLastOccurence(String("a"), Case::sensitive), -1);
    EXPECT_EQ(text.IndexOfLastOccurence(String(""), Case::sensitive), -1);
    EXPECT_EQ(String("aAa").CountOccurence('a', Case::insensitive), 3u);
    EXPECT_EQ(String("aAa").CountOccurence('a', Case::sensitive), 2u);

    auto const all = String("aaaa").GetAllOccurences(String("aa"), Case::sensitive);
    ASSERT_EQ(all.Size(), 3u);
    EXPECT_EQ(all[0], 0u);
    EXPECT_EQ(all[2], 2u);
    EXPECT_TRUE(text.GetAllOccurences(String(""), Case::sensitive).IsEmpty());
}

TEST(String, CharacterClassPredicates)
{
    // ContainsOnly is vacuously true on an empty text, while ContainsOnlyWhiteSpace and
    // ContainsNonWhitespaceCharacters are both false there.
    EXPECT_TRUE(String("").ContainsOnly('x'));
    EXPECT_TRUE(String("xxx").ContainsOnly('x'));
    EXPECT_FALSE(String("xxy").ContainsOnly('x'));
    EXPECT_TRUE(String("").ContainsOnly(String("ab")));
    EXPECT_TRUE(String("abba").ContainsOnly(String("ab")));
    EXPECT_FALSE(String("").ContainsOnlyWhiteSpace());
    EXPECT_TRUE(String(" \t\n\v\f\r").ContainsOnlyWhiteSpace());
    // Only the six ASCII whitespace bytes count; a byte above 0x7F does not.
    EXPECT_FALSE(String(" \xa0").ContainsOnlyWhiteSpace());
    EXPECT_FALSE(String("").ContainsNonWhitespaceCharacters());
    EXPECT_TRUE(String(" 1").ContainsNonWhitespaceCharacters());
    EXPECT_TRUE(String("12a").ContainsLetter());
    // Only ASCII letters count; the multibyte character here does not.
    EXPECT_FALSE(String("12\xc3\xa9").ContainsLetter());
    EXPECT_TRUE(String("a,b").ContainsAnyOf(",;"));
    EXPECT_FALSE(String("a,b").ContainsAnyOf(""));
    EXPECT_TRUE(String("ab").EndsWith('b'));
    EXPECT_FALSE(String("").EndsWith('b'));
    EXPECT_TRUE(String("file.txt").EndsWith(String(".txt")));
    // An empty suffix never matches, even on an empty text.
    EXPECT_FALSE(String("file.txt").EndsWith(String("")));
    EXPECT_FALSE(String("").EndsWith(String("")));
    EXPECT_TRUE(String(" a").StartsWithSpace());
    EXPECT_TRUE(String("a\t").EndsWithSpace());
    EXPECT_FALSE(String("").EndsWithSpace());
}

TEST(String, SubStringsClampToTheLength)
{
    String const text("hello");
    // SubString takes a start and an exclusive end, both clamped to the length; an end not after
    // the start gives an empty text.
    EXPECT_EQ(s(text.SubString(1, 3)), "el");
    EXPECT_EQ(s(text.SubString(1, 100)), "ello");
    EXPECT_EQ(s(text.SubString(5, 9)), "");
    EXPECT_EQ(s(text.SubString(3, 2)), "");
    EXPECT_EQ(s(text.SubString(2)), "llo");
    EXPECT_EQ(s(text.SubString(99)), "");
}

TEST(String, CutsGiveEmptyWhenTheMarkIsAbsent)
{
    String const path("/a/b/c.txt");
    // The flag says whether the mark itself is kept; an absent or empty mark gives an empty text,
    // not the whole input.
    EXPECT_EQ(s(path.FromFirstOccurrenceOf(String("/b"), false, Case::sensitive)), "/c.txt");
    EXPECT_EQ(s(path.FromFirstOccurrenceOf(String("/B"), true, Case::insensitive)), "/b/c.txt");
    EXPECT_EQ(s(path.FromFirstOccurrenceOf(String("zz"), true, Case::sensitive)), "");
    EXPECT_EQ(s(path.FromFirstOccurrenceOf(String(""), true, Case::sensitive)), "");
    EXPECT_EQ(s(path.FromFirstOccurrenceOf('.', false, Case::sensitive)), "txt");
    EXPECT_EQ(s(path.UpToFirstOccurrenceOf(String("/b"), false, Case::sensitive)), "/a");
    EXPECT_EQ(s(path.UpToFirstOccurrenceOf(String("/b"), true, Case::sensitive)), "/a/b");
    EXPECT_EQ(s(path.UpToFirstOccurrenceOf(String("zz"), false, Case::sensitive)), "");
    EXPECT_EQ(s(path.UpToLastOccurrenceOf(String("/"), false, Case::sensitive)), "/a/b");
    EXPECT_EQ(s(path.UpToLastOccurrenceOf(String("/"), true, Case::sensitive)), "/a/b/");
    EXPECT_EQ(s(path.UpToFirstOccurrenceOf('.', true, Case::sensitive)), "/a/b/c.");
    EXPECT_EQ(s(path.UpToFirstOccurrenceOf('#', true, Case::sensitive)), "");
}

TEST(String, Quoting)
{
    // The result keeps both quote characters; with only one quote present it is empty.
    EXPECT_EQ(s(String("say \"hi\" and \"bye\"").GetFirstQuotedSubString('"')), "\"hi\"");
    EXPECT_EQ(s(String("one \" only").GetFirstQuotedSubString('"')), "");
    // A single quote character counts as quoted, being both first and last, and Unquoted then
    // leaves nothing; mixed quote kinds do not count.
    EXPECT_TRUE(String("'").IsQuoted());
    EXPECT_TRUE(String("\"").IsQuoted());
    EXPECT_FALSE(String("'a\"").IsQuoted());
    EXPECT_FALSE(String("").IsQuoted());
    EXPECT_EQ(s(String("'").Unquoted()), "");
    EXPECT_EQ(s(String("\"").Unquoted()), "");
    EXPECT_EQ(s(String("\"a b\"").Unquoted()), "a b");
    EXPECT_EQ(s(String("a b").Quoted('"')), "\"a b\"");
    EXPECT_EQ(s(String("'a'").Quoted('"')), "'a'");
}

TEST(String, EditedCopies)
{
    EXPECT_EQ(s(String("abcc").TrimCharactersAtEnd('c')), "abc");
    // The text overload strips whole repeats of the suffix, "xyxy" here, and an empty suffix
    // strips nothing.
    EXPECT_EQ(s(String("abxyxy").TrimCharactersAtEnd(String("xy"))), "ab");
    EXPECT_EQ(s(String("abxy").TrimCharactersAtEnd(String(""))), "abxy");
    EXPECT_EQ(s(String(" \t a b \r\n").Trimmed()), "a b");
    // Only ASCII letters change case; the multibyte bytes are left as they are.
    EXPECT_EQ(s(String("AbC\xc3\x89").ToLowerCase()), "abc\xc3\x89");
    // Whole copies of the pad are appended while they fit: "ab" plus two "xy" is six characters
    // and a third would pass 7; an empty pad, or a text already longer, stays as it is.
    EXPECT_EQ(s(String("ab").PaddedWith(7, String("xy"))), "abxyxy");
    EXPECT_EQ(s(String("ab").PaddedWith(7, String(""))), "ab");
    EXPECT_EQ(s(String("abcdef").PaddedWith(3, String("-"))), "abcdef");
    // Replacement does not rescan inserted text, so each of the two a's becomes aa exactly once.
    EXPECT_EQ(s(String("aa").Replacing(String("a"), String("aa"))), "aaaa");
    EXPECT_EQ(s(String("a.b.c").Replacing('.', '/')), "a/b/c");
    EXPECT_EQ(s(String("aXbX").Replacing(String("X"), String(""))), "ab");
    EXPECT_EQ(s(String("abc").Replacing(String(""), String("z"))), "abc");
}

TEST(String, InPlaceEdits)
{
    String text("bc");
    text.Prepend('a');
    text.Append('d');
    text.Prepend(String(">"));
    text << String("1") << "2" << std::string("3");
    EXPECT_EQ(s(text), ">abcd123");

    // Starting from ">abcd123", dropping two characters at each end leaves "bcd1".
    text.RemoveFirstCharacters(2);
    text.RemoveLastCharacters(2);
    EXPECT_EQ(s(text), "bcd1");
    // Counts larger than the length clamp to empty, and removing from an empty text leaves it
    // empty.
    text.RemoveLastCharacters(100);
    EXPECT_TRUE(text.IsEmpty());
    text.RemoveLastCharacter();
    EXPECT_TRUE(text.IsEmpty());

    String one("x");
    one.RemoveFirstAndLastCharacter();
    EXPECT_TRUE(one.IsEmpty());
    String quoted("[abc]");
    quoted.RemoveFirstAndLastCharacter();
    EXPECT_EQ(s(quoted), "abc");

    String many("a-b-c-");
    many.RemoveAllOccurence('-');
    EXPECT_EQ(s(many), "abc");

    String occurrences("xAbyabz");
    // Ignoring case, the first match in "xAbyabz" is "Ab" at 1, leaving "xyabz"; the later
    // case-kept removal takes the remaining "ab".
    occurrences.RemoveFirstOccurence(String("ab"), Case::insensitive);
    EXPECT_EQ(s(occurrences), "xyabz");
    occurrences.RemoveLastOccurence(String("ab"), Case::sensitive);
    EXPECT_EQ(s(occurrences), "xyz");
    occurrences.RemoveLastOccurence(String(""), Case::sensitive);
    EXPECT_EQ(s(occurrences), "xyz");

    String same("abc");
    same.Replace('b', 'b');
    EXPECT_EQ(s(same), "abc");

    String spaced("  a  ");
    spaced.RemoveLeadingSpaces();
    EXPECT_EQ(s(spaced), "a  ");
    spaced.RemoveTrailingSpaces();
    EXPECT_EQ(s(spaced), "a");

    String cased("aB1");
    cased.MakeUpperCase();
    EXPECT_EQ(s(cased), "AB1");
    cased.MakeLowerCase();
    EXPECT_EQ(s(cased), "ab1");

    String pointed;
    pointed.AppendCharPointer(kvx::CharPointer_UTF8("xy"));
    EXPECT_EQ(s(pointed), "xy");
    cased.Clear();
    EXPECT_TRUE(cased.IsEmpty());
}

TEST(String, AppendWideCharacterWritesUtf8)
{
    // Each code point is appended as its UTF-8 bytes, one to four of them; 0x110000 lies past the
    // Unicode range and is written as a fixed three-byte substitute.
    struct {
        wchar_t c;
        char const* bytes;
    } const cases[] = {
        {L'A', "A"},
        {static_cast<wchar_t>(0xE9), "\xc3\xa9"},
        {static_cast<wchar_t>(0x20AC), "\xe2\x82\xac"},
        {static_cast<wchar_t>(0x1F600), "\xf0\x9f\x98\x80"},
        {static_cast<wchar_t>(0x110000), "\xef\xbf\xbd"},
    };
    for (auto const& c : cases) {
        String text;
        text.Append(c.c);
        EXPECT_EQ(s(text), c.bytes) << static_cast<long>(c.c);
    }
}

TEST(String, Booleans)
{
    // Only true in any case and 1 read as true, while yes and empty text read as false; IsBoolean
    // accepts the true and false words and 0 or 1, but not other digits or empty text.
    EXPECT_TRUE(String("TRUE").GetBooleanValue());
    EXPECT_TRUE(String("1").GetBooleanValue());
    EXPECT_FALSE(String("yes").GetBooleanValue());
    EXPECT_FALSE(String("").GetBooleanValue());
    EXPECT_TRUE(String("False").IsBoolean());
    EXPECT_TRUE(String("0").IsBoolean());
    EXPECT_FALSE(String("2").IsBoolean());
    EXPECT_FALSE(String("").IsBoolean());
}

TEST(String, ReadingNumbers)
{
    // The leading integer is read after spaces and up to the first non-digit; text with none, or a
    // value outside int such as 2147483648, gives 0.
    EXPECT_EQ(String("12abc").GetIntValue(), 12);
    EXPECT_EQ(String("abc").GetIntValue(), 0);
    EXPECT_EQ(String("  -42").GetIntValue(), -42);
    EXPECT_EQ(String("2147483648").GetIntValue(), 0);
    EXPECT_EQ(String("99999999999999999999999").GetIntValue(), 0);
    EXPECT_EQ(String("").GetIntValue(), 0);

    // Leading spaces and trailing junk are tolerated, hex and inf are read, and both overflow and
    // underflow give 0.
    EXPECT_EQ(String(" 2.5xyz").GetDoubleValue(), 2.5);
    EXPECT_EQ(String("0x10").GetDoubleValue(), 16.0);
    EXPECT_TRUE(std::isinf(String("inf").GetDoubleValue()));
    EXPECT_EQ(String("1e999").GetDoubleValue(), 0.0);
    EXPECT_EQ(String("1e-999").GetDoubleValue(), 0.0);
    EXPECT_EQ(String("x").GetDoubleValue(), 0.0);
    EXPECT_EQ(String("").GetDoubleValue(), 0.0);

    EXPECT_EQ(String::GetHexDigitValue('f'), 15);
    EXPECT_EQ(String::GetHexDigitValue('F'), 15);
    EXPECT_EQ(String::GetHexDigitValue('7'), 7);
    EXPECT_EQ(String::GetHexDigitValue('g'), -1);
}

TEST(String, NumberPredicatesFollowTheirTables)
{
    // Each row fixes IsNumber, IsInt and IsDigit for one text; IsDigit holds only for texts made
    // solely of decimal digits, and surrounding spaces or a bare exponent make every flag false.
    struct {
        char const* text;
        bool number, integer, digits;
    } const cases[] = {
        {"", false, false, false},
        {"12", true, true, true},
        {"1-2", true, true, false},
        {"1e5.5", true, true, false},
        {"0x", true, true, false},
        {"0x1F", true, true, false},
        {"0X1F", false, false, false},
        {"0x1G", false, false, false},
        {"1e", false, false, false},
        {"e5", false, false, false},
        {" 1", false, false, false},
        {"1 ", false, false, false},
        {"+5", true, true, false},
        {"+-5", false, false, false},
        {"5+", true, true, false},
        {"1.2.3", false, false, false},
        {"1e+5", true, true, false},
        {"1e5e5", false, false, false},
        {".", false, false, false},
        {"2.0", true, true, false},
        {"2.5", true, false, false},
        {"1e999", true, true, false},
        {"1e19", true, false, false},
        {"-1e19", true, false, false},
        {"9223372036854775807", true, false, true},
        {"-9223372036854775808", true, true, false},
        {"4294967296", true, true, true},
        {"nan", false, false, false},
    };
    for (auto const& c : cases) {
        String const text(c.text);
        EXPECT_EQ(text.IsNumber(), c.number) << c.text;
        EXPECT_EQ(text.IsInt(), c.integer) << c.text;
        EXPECT_EQ(text.IsDigit(), c.digits) << c.text;
    }
}

TEST(String, Utf8ByteCountStopsAtNul)
{
    EXPECT_EQ(String("h\xc3\xa9llo").GetUTF8ByteCount(), 6u);
    char const bytes[] = {'a', 'b', 0, 'c'};
    // Counting stops at the first NUL byte, so only "ab" is counted.
    EXPECT_EQ(String::FromUTF8(bytes, 4).GetUTF8ByteCount(), 2u);
    // A lone continuation byte is read as one character below 0x80 (0x80 itself reads as 0).
    EXPECT_EQ(String("\x81").GetUTF8ByteCount(), 1u);
    EXPECT_EQ(String("\x80z").GetUTF8ByteCount(), 0u);
}

TEST(String, OutputAndCopy)
{
    std::ostringstream stream;
    stream << String("ab") << String::FromUTF8("c\0d", 3);
    EXPECT_EQ(stream.str(), std::string("abc\0d", 5));

    char buffer[8] = {};
    EXPECT_EQ(String("abc").CopyToBuffer(buffer, 4), 4u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(String("abcdef").CopyToBuffer(buffer, 3), 4u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(String, ConcatenationOperators)
{
    EXPECT_EQ(s(String("a") + String("b")), "ab");
    EXPECT_EQ(s(String("a") + "b"), "ab");
    EXPECT_EQ(s("a" + String("b")), "ab");
    EXPECT_EQ(s(String("n=") + String(3)), "n=3");
}
