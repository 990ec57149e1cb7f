#pragma once

// An argument vector as the builders write it: at most a fixed number of
// entries, each a literal text or a text formatted into storage the vector
// owns, and a counter that numbers the real-time slots ("@n@") it hands out.
// An entry that would not fit is refused with a QVXError.

#include <deque>
#include <string>
#include <vector>

namespace qvx_2_99_94 {

class ArgVector {
public:
    explicit ArgVector(std::size_t capacity);

    // A text that outlives the vector (a literal or a library constant).
    void add(char const* text);
    void addf(char const* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends "@n@" with the next slot number; returns it.
    int addSlot();
    // Appends "@n@,@m@" with the next two slot numbers.
    void addSlotPair(int& first, int& second);

    int argc() const { return static_cast<int>(mEntries.size()); }
    char const* const* argv() const { return mEntries.data(); }
    int slotsUsed() const { return mNextSlot; }
    // Numbers slots from n on, so that several vectors of one handle do not share a number.
    void startSlotsAt(int n) { mNextSlot = n; }
    std::vector<std::string> texts() const;
    // Starts a new vector in the same storage; the slot count goes on.
    void restart();

private:
    void push(char const* text);

    std::size_t mCapacity;
    std::vector<char const*> mEntries;
    std::deque<std::string> mTexts;
    int mNextSlot = 0;
};

} // namespace qvx_2_99_94
