/*
 * Converts between text and atoms in both directions. parse splits the text into words, honouring
 * double quotes and backslash escapes and making each bare comma or semicolon a word of its own.
 * It then turns each unquoted word that reads as a number into a long or float atom and makes
 * every other word a symbol. format does the reverse: it joins formatted atoms with spaces and
 * quotes any symbol that would otherwise read back as a number, a separator or several words.
 */
#include "AtomText.h"

#include "SymbolTable.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace maxhost {

namespace {

struct Word {
    std::string text;
    bool quoted = false;
    bool separator = false; // a bare ',' or ';'
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<Word> splitWords(std::string_view text)
{
    std::vector<Word> words;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == ',' || c == ';') {
            // A separator ends a word even without blanks around it: "a,b" gives a, the comma and
            // b.
            words.push_back({std::string(1, c), false, true});
            ++i;
            continue;
        }
        Word word;
        while (i < text.size() && !isBlank(text[i]) && text[i] != ',' && text[i] != ';') {
            // A quote may open mid-word and the word goes on after it: ab"c d"e is the single word
            // abc de, marked quoted.
            if (text[i] == '"') {
                word.quoted = true;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    // Inside quotes a backslash takes the next character literally; a backslash at
                    // the very end of the text is kept as is, and the missing closing quote then
                    // fails.
                    if (text[i] == '\\' && i + 1 < text.size()) {
                        word.text += text[i + 1];
                        i += 2;
                    } else if (text[i] == '"') {
                        ++i;
                        closed = true;
                        break;
                    } else {
                        word.text += text[i++];
                    }
                }
                if (!closed)
                    throw AtomText::ParseError("unterminated quote in: " + std::string(text));
            } else if (text[i] == '\\' && i + 1 < text.size()) {
                word.quoted = true; // an escaped character is never a number or separator
                word.text += text[i + 1];
                i += 2;
            } else {
                word.text += text[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whole numbers: optional sign and digits only.
bool looksIntegral(std::string_view s)
{
    // A lone sign has no digits, so "-" and "+" stay symbols.
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!isDigit(s[i]))
            return false;
    return true;
}

// Decimal numbers: digits with a point and/or an exponent; no "inf" or "nan".
bool looksDecimal(std::string_view s)
{
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    // At least one digit must appear around the point, so "." and "-." are rejected while "5." and
    // ".5" pass.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Any trailing character rejects the word, so "1.5x" and "1e" become symbols.
    return i == s.size();
}

std::optional<t_atom> numberAtom(const std::string& s)
{
    t_atom a {};
    if (looksIntegral(s)) {
        errno = 0;
        long value = std::strtol(s.c_str(), nullptr, 10);
        // An integer too large for long falls through to the float case: 99999999999999999999
        // becomes a float atom.
        if (errno != ERANGE) {
            a.a_type = A_LONG;
            a.a_w.w_long = value;
            return a;
        }
    }
    // The integral check is repeated here so that an overflowing integer still counts as a number.
    if (looksIntegral(s) || looksDecimal(s)) {
        a.a_type = A_FLOAT;
        a.a_w.w_float = std::strtod(s.c_str(), nullptr);
        return a;
    }
    return std::nullopt;
}

t_atom symbolAtom(std::string_view text)
{
    t_atom a {};
    a.a_type = A_SYM;
    a.a_w.w_sym = sym(text);
    return a;
}

} // namespace

std::vector<t_atom> AtomText::parse(std::string_view text)
{
    std::vector<t_atom> atoms;
    for (const Word& word : splitWords(text)) {
        if (word.separator) {
            t_atom a {};
            a.a_type = word.text == "," ? A_COMMA : A_SEMI;
            atoms.push_back(a);
            continue;
        }
        if (!word.quoted) {
            if (auto number = numberAtom(word.text)) {
                atoms.push_back(*number);
                continue;
            }
        }
        atoms.push_back(symbolAtom(word.text));
    }
    return atoms;
}

// Every word becomes a symbol, digits included; quotes and separators still split and unquote as
// in parse.
std::vector<t_atom> AtomText::parseSymbols(std::string_view text)
{
    std::vector<t_atom> atoms;
    for (const Word& word : splitWords(text))
        atoms.push_back(symbolAtom(word.text));
    return atoms;
}

std::string AtomText::formatFloat(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // to_chars gives the shortest text that reads back as the same double, such as 0.1 or 1e+20.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A whole value gets ".0" so that it reads back as a float: 3.0 comes out of to_chars as 3 and
    // becomes "3.0".
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string AtomText::formatSymbol(std::string_view name)
{
    // Empty names and names that would parse as numbers are quoted, so the symbol 12 formats as
    // "12" with its quotes.
    bool quote = name.empty() || numberAtom(std::string(name)).has_value();
    for (char c : name)
        if (isBlank(c) || c == '"' || c == '\\' || c == ',' || c == ';')
            quote = true;
    if (!quote)
        return std::string(name);
    std::string text = "\"";
    for (char c : name) {
        // Only quotes and backslashes are escaped, which matches what splitWords unescapes.
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + "\"";
}

std::string AtomText::formatAtom(const t_atom& atom)
{
    switch (atom.a_type) {
    case A_LONG:
        return std::to_string(atom.a_w.w_long);
    case A_FLOAT:
        return formatFloat(atom.a_w.w_float);
    case A_SYM:
    case A_DOLLSYM:
        // A null symbol formats as the empty name, which comes out as a pair of quotes.
        return formatSymbol(atom.a_w.w_sym != nullptr ? atom.a_w.w_sym->s_name : "");
    case A_SEMI:
        return ";";
    case A_COMMA:
        return ",";
    case A_DOLLAR:
        // A dollar atom keeps its argument number in w_long, so it prints as $1, $2 and so on.
        return "$" + std::to_string(atom.a_w.w_long);
    case A_OBJ:
        return "<object>";
    default:
        return "<?>";
    }
}

std::string AtomText::format(const t_atom* atoms, long count)
{
    std::string text;
    for (long i = 0; i < count; ++i) {
        bool separator = atoms[i].a_type == A_COMMA || atoms[i].a_type == A_SEMI;
        // No space goes before a comma or semicolon, so the atoms a, comma, b, semicolon print as
        // "a, b;".
        if (!text.empty() && !separator)
            text += ' ';
        text += formatAtom(atoms[i]);
    }
    return text;
}

} // namespace maxhost
