/*
 * Matches OSC address pattern tokens against address tokens by recursive descent over UTF-8
 * positions, and separately reads bracket forms as sets of numbers. Match hands the whole token to
 * match, which loops over literals and '?' and passes control to a helper at '*', '[' or '{'. Each
 * helper calls back into match for the rest of the pattern, so every attempt goes through the
 * depth and step guard at its top. The guard's counters belong to the thread and are refilled when
 * the outermost match begins.
 */
#include "osc/OscPatternMatcherImpl.h"

#include "containers/PooledHashedStringArray.h"

#include <cstring>
#include <string_view>

namespace kvx {

namespace {

// Real tokens need a few nested wildcards and a few hundred steps. A crafted
// pattern ('*' repeated thousands of times, or alternatives that backtrack
// exponentially) is answered "no match" once it passes these bounds, rather than
// exhausting the stack or stalling the thread that routes messages.
constexpr int maximumDepth = 200;
constexpr long maximumSteps = 100000;
thread_local int depth = 0;
thread_local long stepsLeft = maximumSteps;

// Created at the top of each match call: the outermost call (depth 0 before it) refills the step
// budget, and the destructor undoes the depth increment on every return path.
class Nesting {
public:
    Nesting()
    {
        if (depth++ == 0)
            stepsLeft = maximumSteps;
    }
    ~Nesting() { --depth; }
    Nesting(Nesting const&) = delete;
    Nesting& operator=(Nesting const&) = delete;

    // Each call spends one step, so the budget counts match calls across the whole top-level
    // match, not only the current branch.
    bool tooDeepOrTooLong() const { return depth > maximumDepth || --stepsLeft < 0; }
};

} // namespace

bool OscPatternMatcherImpl::Match(String const& pattern, String const& target)
{
    char const* p = pattern.GetCString();
    char const* t = target.GetCString();
    return match(Position(p), Position(p + pattern.Length()), Position(t), Position(t + target.Length()));
}

bool OscPatternMatcherImpl::match(Position pattern, Position patternEnd, Position target, Position targetEnd)
{
    Nesting const nesting;
    if (nesting.tooDeepOrTooLong())
        return false;
    // Literal characters and '?' only move both positions on: a loop, not a recursion.
    for (;;) {
        // Pattern used up: success only when the target is used up too, so 'ab' does not match
        // 'abc'.
        if (pattern >= patternEnd)
            return target >= targetEnd;
        uint32_t const c = pattern.ReadAndAdvance();
        switch (c) {
        case '*':
            // The helpers match the rest of the pattern themselves, so their answer is final for
            // this call.
            return matchAnyOrNoChars(pattern, patternEnd, target, targetEnd);
        case '[':
            return matchInsideCharSet(pattern, patternEnd, target, targetEnd);
        case '{':
            return matchInsideStringSet(pattern, patternEnd, target, targetEnd);
        case '?':
            if (target >= targetEnd)
                return false;
            target.ReadAndAdvance();
            break;
        default:
            if (target >= targetEnd || target.ReadAndAdvance() != c)
                return false;
        }
    }
}

bool OscPatternMatcherImpl::matchAnyOrNoChars(Position pattern, Position patternEnd, Position target,
                                              Position targetEnd)
{
    // Once the target is used up, the '*' succeeds only when nothing follows it.
    for (;;) {
        if (target >= targetEnd)
            return pattern >= patternEnd;
        // Tries the rest of the pattern at each target position, with the shortest '*' first: for
        // '*c' on 'abc' the attempts start at 'a', then 'b', then 'c', which succeeds.
        if (match(pattern, patternEnd, target, targetEnd))
            return true;
        target.ReadAndAdvance();
    }
}

bool OscPatternMatcherImpl::matchInsideCharSet(Position pattern, Position patternEnd, Position target,
                                               Position targetEnd)
{
    Vector<wchar_t> set;
    bool negated = false;
    for (;;) {
        if (pattern >= patternEnd)
            return false;
        uint32_t const c = pattern.ReadAndAdvance();
        if (c == ']')
            break;
        // '!' negates only as the first character inside the brackets; in '[a!]' the '!' is a
        // member.
        if (c == '!' && !negated && set.IsEmpty()) {
            negated = true;
        } else if (c == '-') {
            // The character after '-' is read again by this loop, as a member.
            if (!addCharRangeToSet(set, pattern, patternEnd, target, targetEnd))
                return false;
        } else {
            set.PushBack(static_cast<wchar_t>(c));
        }
    }

    // '[]' or '[!]' holds no member and consumes no target character: the rest of the pattern is
    // matched where the target stands.
    if (set.IsEmpty())
        return match(pattern, patternEnd, target, targetEnd);
    if (target >= targetEnd)
        return false;
    Position afterTarget = target;
    auto const next = static_cast<wchar_t>(afterTarget.ReadAndAdvance());
    bool const member = set.IndexOf(next) >= 0;
    // Duplicate members would only repeat the same attempt: one try answers for all.
    if (member == negated)
        return false;
    return match(pattern, patternEnd, afterTarget, targetEnd);
}

bool OscPatternMatcherImpl::addCharRangeToSet(Vector<wchar_t>& set, Position pattern, Position patternEnd,
                                              Position target, Position targetEnd)
{
    if (target >= targetEnd || pattern >= patternEnd)
        return false;
    auto const rangeEnd = static_cast<wchar_t>(*pattern);
    if (rangeEnd == ',' || rangeEnd == '{' || rangeEnd == '}')
        return false;
    // A '-' just before ']' stands for itself, as in '[a-]'.
    if (rangeEnd == ']') {
        set.PushBack(L'-');
        return true;
    }
    // A leading '-', as in '[-a]', has no start: the bracket matches nothing.
    if (set.IsEmpty())
        return false;
    // Counts up from the last member to the end: '[a-d]' adds 'b', 'c' and 'd' here, and the loop
    // then adds 'd' again. A range whose end is not above its start, as in '[d-a]', adds nothing
    // here and leaves only its two ends as members.
    for (wchar_t c = set.GetLast(); rangeEnd > c;)
        set.PushBack(++c);
    return true;
}

bool OscPatternMatcherImpl::matchInsideStringSet(Position pattern, Position patternEnd, Position target,
                                                 Position targetEnd)
{
    // Splits the text up to '}' at each ',': '{ab,,c}' gives "ab", "" and "c", and '{}' gives one
    // empty alternative.
    StringArray alternatives;
    std::string current;
    for (;;) {
        // No closing '}' before the token ends: the pattern matches nothing.
        if (pattern >= patternEnd)
            return false;
        Position const before = pattern;
        uint32_t const c = pattern.ReadAndAdvance();
        if (c == ',' || c == '}') {
            alternatives.PushBack(String(current));
            current.clear();
            if (c == '}')
                break;
        } else {
            // Copies the character's whole UTF-8 byte sequence, the bytes between its start and
            // the advanced position.
            current.append(before.GetAddress(), static_cast<size_t>(pattern - before));
        }
    }
    return matchStringSet(alternatives, pattern, patternEnd, target, targetEnd);
}

bool OscPatternMatcherImpl::matchStringSet(StringArray const& alternatives, Position pattern, Position patternEnd,
                                           Position target, Position targetEnd)
{
    if (alternatives.IsEmpty())
        return match(pattern, patternEnd, target, targetEnd);
    // Alternatives are tried in order and compared byte by byte. The first whose bytes begin the
    // target and whose rest of the pattern then matches wins: '{a,ab}c' on 'abc' fails with 'a'
    // and succeeds with 'ab'.
    for (String const& alternative : alternatives) {
        auto const length = static_cast<int64_t>(alternative.Length());
        // An empty alternative lets the rest match at the same place.
        if (targetEnd - target >= length
            && std::memcmp(alternative.GetCString(), target.GetAddress(), static_cast<size_t>(length)) == 0
            && match(pattern, patternEnd, Position(target.GetAddress() + length), targetEnd))
            return true;
    }
    return false;
}

} // namespace kvx

namespace PatternMathingWithIndices {

namespace {

bool enclosedIn(std::string_view form, char open, char close)
{
    return form.size() >= 2 && form.front() == open && form.back() == close;
}

bool isDigits(std::string_view text)
{
    return kvx::String(text).IsDigit();
}

int valueOf(std::string_view digits)
{
    return kvx::String(digits).GetIntValue();
}

} // namespace

// Answers true only for forms it recognises, and writes result only then; any other form leaves
// result untouched. For index 5: '*x' gives true, '[1-12]' true, '[7]' false and '{1,3,5}' false,
// while '[a]' and '{1,x}' are not recognised.
bool matchOscPattern(bool& result, int index, kvx::String const& form)
{
    std::string_view const text = form.ToStdString();
    if (text.find_first_of("*?") != std::string_view::npos) {
        result = true;
        return true;
    }
    if (enclosedIn(text, '[', ']')) {
        std::string_view const inner = text.substr(1, text.size() - 2);
        size_t const dash = inner.find('-');
        if (dash != std::string_view::npos) {
            std::string_view const lo = inner.substr(0, dash), hi = inner.substr(dash + 1);
            if (isDigits(lo) && isDigits(hi)) {
                // Both bounds are inclusive, and a reversed range such as '[12-1]' matches no
                // index.
                result = valueOf(lo) <= index && index <= valueOf(hi);
                return true;
            }
        } else if (isDigits(inner)) {
            result = index == valueOf(inner);
            return true;
        }
        // A bracket with other contents, such as '[a-c]' or '[1-2-3]', is not an index form.
        return false;
    }
    if (!enclosedIn(text, '{', '}'))
        return false;
    std::string_view const inner = text.substr(1, text.size() - 2);
    if (inner.find(',') == std::string_view::npos) {
        if (!isDigits(inner))
            return false;
        result = index == valueOf(inner);
        return true;
    }
    auto const pieces = kvx::PooledHashedStringArray::SplitString(kvx::String(inner), ',', false);
    bool found = false;
    for (unsigned long i = 0; i < pieces.Size(); ++i) {
        kvx::String const& piece = pieces[i].GetText();
        // One piece that is not all digits makes the whole form unrecognised, even after a number
        // that matched.
        if (!piece.IsDigit())
            return false;
        found = found || index == piece.GetIntValue();
    }
    result = found;
    return true;
}

} // namespace PatternMathingWithIndices
