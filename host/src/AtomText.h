#pragma once

#include "ext_mess.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace maxhost {

// Text to atoms and back, as a message box reads and prints them: blanks
// separate atoms, whole numbers become integers, other numbers floats,
// double quotes keep blanks inside one symbol, and ',' and ';' stand alone.
class AtomText {
public:
    struct ParseError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Throws ParseError for an unterminated quote.
    static std::vector<t_atom> parse(std::string_view text);
    // One atom per word, all symbols: the text of a typed parse is not wanted.
    static std::vector<t_atom> parseSymbols(std::string_view text);

    // Floats always show a decimal point or exponent, so that the text reads
    // back as the same atoms; symbols are quoted when they would not.
    static std::string format(const t_atom* atoms, long count);
    static std::string format(const std::vector<t_atom>& atoms) { return format(atoms.data(), static_cast<long>(atoms.size())); }
    static std::string formatAtom(const t_atom& atom);
    static std::string formatFloat(double value);
    static std::string formatSymbol(std::string_view name);
};

} // namespace maxhost
