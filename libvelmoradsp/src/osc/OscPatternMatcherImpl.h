#pragma once

#include "common/CharPointer_UTF8.h"
#include "common/String.h"
#include "common/StringArray.h"
#include "containers/Vector.h"

namespace kvx {

// The OSC wildcard match of one pattern token against one address token:
// '*', '?', '[...]' (with ranges and '!' negation) and '{a,b}' alternatives,
// with no escape character. Positions are read as UTF-8; every walk carries
// the end of its token.
class OscPatternMatcherImpl {
public:
    using Position = CharPointer_UTF8;

    static bool match(Position pattern, Position patternEnd, Position target, Position targetEnd);
    // The rest after a '*'.
    static bool matchAnyOrNoChars(Position pattern, Position patternEnd, Position target, Position targetEnd);
    // The rest after a '['.
    static bool matchInsideCharSet(Position pattern, Position patternEnd, Position target, Position targetEnd);
    // The rest after a '{'.
    static bool matchInsideStringSet(Position pattern, Position patternEnd, Position target, Position targetEnd);
    // The rest after the '}' closing the alternatives of a string set.
    static bool matchStringSet(StringArray const& alternatives, Position pattern, Position patternEnd,
                               Position target, Position targetEnd);
    // Adds the members of a range whose '-' was just read; false makes the bracket fail.
    static bool addCharRangeToSet(Vector<wchar_t>& set, Position pattern, Position patternEnd, Position target,
                                  Position targetEnd);

    // The whole of one token against the whole of another.
    static bool Match(String const& pattern, String const& target);
};

} // namespace kvx

// Numbered items: a plain number on one side and a bracket on the other reads
// the bracket as a set of numbers ('[1-12]', '{1,3,5}', '[7]', '{7}'), and '*'
// or '?' anywhere matches every number.
namespace PatternMathingWithIndices {

// True when the form was recognised as an index form; the verdict is then in result.
bool matchOscPattern(bool& result, int index, kvx::String const& form);

} // namespace PatternMathingWithIndices
