/*
 * Collects argument texts as C-string pointers up to a fixed capacity; push throws once the
 * capacity is reached. Formatted texts are kept in the mTexts deque, whose elements stay in place
 * as more are appended, so their pointers remain usable. mNextSlot numbers the slots and keeps
 * counting across restart.
 */
#include "api/ArgVector.h"

#include <cstdarg>
#include <cstdio>

#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

ArgVector::ArgVector(std::size_t capacity) : mCapacity(capacity) { mEntries.reserve(capacity); }

void ArgVector::push(char const* text)
{
    if (mEntries.size() >= mCapacity)
        throw QVXError("argument vector::", "too many arguments for the vector\n", EXC_GENERAL, 48);
    mEntries.push_back(text);
}

void ArgVector::add(char const* text) { push(text); }

void ArgVector::addf(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first call, on a copy of the list, measures the length. The string holds n characters
    // plus a terminator slot, so size() + 1 fits the whole output. A negative n gives an empty
    // text.
    int const n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    mTexts.push_back(std::move(text));
    push(mTexts.back().c_str());
}

int ArgVector::addSlot()
{
    int const slot = mNextSlot++;
    addf("@%d@", slot);
    return slot;
}

void ArgVector::addSlotPair(int& first, int& second)
{
    first = mNextSlot++;
    second = mNextSlot++;
    addf("@%d@,@%d@", first, second);
}

std::vector<std::string> ArgVector::texts() const { return {mEntries.begin(), mEntries.end()}; }

void ArgVector::restart() { mEntries.clear(); }

} // namespace qvx_2_99_94
