/*
 * Sets the floating-point guard on the calling thread. The constructor saves the x87 control word
 * and MXCSR, then forces 53-bit precision with round-to-nearest on the x87 unit and flush-to-zero,
 * denormals-are-zero and round-to-nearest in MXCSR. The destructor writes back only those bit
 * fields from the saved values and keeps any other bits changed in between.
 */
#include "program/QVXFloatingPointMode.h"

#include <xmmintrin.h>

#include "grelm/LangMessages.h"

namespace qvx_internal {

namespace {

// x87: precision control (bits 8-9) and rounding control (bits 10-11).
constexpr std::uint32_t kX87Keep = 0xf0ff;
constexpr std::uint32_t kX87Changed = 0x0f00;
constexpr std::uint32_t kX87DoubleNearest = 0x0200;
// MXCSR: denormals-are-zero (bit 6), rounding control (bits 13-14), flush-to-zero (bit 15).
constexpr std::uint32_t kMxcsrChanged = 0xe040;
constexpr std::uint32_t kMxcsrFlushNearest = 0x8040;

std::uint32_t readControlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void writeControlWord(std::uint32_t value)
{
    std::uint16_t const word = static_cast<std::uint16_t>(value);
    asm volatile("fldcw %0" : : "m"(word));
}

} // namespace

QVXFloatingPointMode::QVXFloatingPointMode(char const* name)
    : mName(name), mSavedControlWord(readControlWord()), mSavedMxcsr(_mm_getcsr())
{
    // The mask clears bits 8-11, so adding 0x0200 sets precision control to binary 10 (53-bit) and
    // rounding control to 00 (nearest).
    writeControlWord((mSavedControlWord & kX87Keep) + kX87DoubleNearest);
    _mm_setcsr((mSavedMxcsr & ~kMxcsrChanged) | kMxcsrFlushNearest);
}

QVXFloatingPointMode::~QVXFloatingPointMode()
{
    // Only the three changed MXCSR fields are taken from the saved value; status and mask bits set
    // during the guarded code stay as they are now.
    _mm_setcsr((_mm_getcsr() & ~kMxcsrChanged) | (mSavedMxcsr & kMxcsrChanged));
    writeControlWord((readControlWord() & kX87Keep) + (mSavedControlWord & kX87Changed));
}

void print_fpu_state(char const* tag) { ComplexMessageBlocked("print_fpu_control: %s %0x  \n", tag, readControlWord()); }

} // namespace qvx_internal
