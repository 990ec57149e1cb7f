/*
 * Checks that QVXFloatingPointMode sets round-to-nearest, 53-bit x87 precision, and SSE
 * flush-to-zero with denormals-are-zero while it lives. On destruction it restores the rounding
 * and precision state but keeps exception masks changed inside it. controlWord and setControlWord
 * read and write the x87 control word through inline assembly, and SavedState puts both registers
 * back after each test.
 */
#include "program/QVXFloatingPointMode.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <xmmintrin.h>

namespace {

std::uint16_t controlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setControlWord(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

constexpr std::uint32_t kFlushAndDenormalsZero = 0x8040;
constexpr std::uint32_t kDivideByZeroMask = 0x0200;
constexpr std::uint16_t kX87DivideByZeroMask = 0x0004;

// Restores the thread's floating-point state whatever a test left.
class SavedState {
public:
    // Captures the MXCSR and the x87 control word at construction; the destructor writes both back
    // even when an expectation has failed.
    SavedState() : mxcsr(_mm_getcsr()), word(controlWord()) {}
    ~SavedState()
    {
        _mm_setcsr(mxcsr);
        setControlWord(word);
    }

private:
    std::uint32_t mxcsr;
    std::uint16_t word;
};

// The volatile operands keep the multiplication at run time under the current MXCSR, so with
// denormals-are-zero a subnormal input yields 0.
float timesOne(float x)
{
    volatile float one = 1.0f;
    volatile float value = x;
    return value * one;
}

TEST(QVXFloatingPointModeTest, InsideTheGuardSubnormalsVanishAndRoundingIsToNearest)
{
    SavedState saved;
    // FLT_MIN / 4 is subnormal, so before the guard it survives the multiply as nonzero.
    float const subnormal = FLT_MIN / 4.0f;
    ASSERT_NE(timesOne(subnormal), 0.0f);
    for (int rounding : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        std::fesetround(rounding);
        // x87 precision before: 24 bits, then 64 bits.
        setControlWord(static_cast<std::uint16_t>((controlWord() & ~0x0300) | (rounding == FE_UPWARD ? 0x0000 : 0x0300)));
        std::uint16_t const wordBefore = controlWord();
        {
            qvx_internal::QVXFloatingPointMode guard("test");
            EXPECT_STREQ(guard.name(), "test");
            EXPECT_EQ(timesOne(subnormal), 0.0f);
            EXPECT_EQ(std::fegetround(), FE_TONEAREST);
            // The precision and rounding fields read 0x0200 inside the guard, which is 53-bit
            // precision with round to nearest.
            EXPECT_EQ(controlWord() & 0x0f00, 0x0200);
            EXPECT_EQ(_mm_getcsr() & kFlushAndDenormalsZero, kFlushAndDenormalsZero);
        }
        // After the guard, the C rounding mode and the whole control word are back to their
        // earlier values, and flush mode is off.
        EXPECT_EQ(std::fegetround(), rounding);
        EXPECT_EQ(controlWord(), wordBefore);
        EXPECT_EQ(_mm_getcsr() & kFlushAndDenormalsZero, 0u);
        EXPECT_NE(timesOne(subnormal), 0.0f);
    }
}

TEST(QVXFloatingPointModeTest, MasksChangedInsideStayAndFlushModeBeforeReturns)
{
    SavedState saved;
    // Flush mode is turned on before the guard, so the check below shows it returning to on rather
    // than merely ending up off.
    _mm_setcsr(_mm_getcsr() | kFlushAndDenormalsZero);
    std::uint32_t const before = _mm_getcsr();
    std::uint16_t const wordBefore = controlWord();
    {
        qvx_internal::QVXFloatingPointMode guard("masks");
        // Clearing a mask bit unmasks the divide-by-zero exception, here in both the SSE and the
        // x87 unit.
        _mm_setcsr(_mm_getcsr() & ~kDivideByZeroMask);
        setControlWord(static_cast<std::uint16_t>(controlWord() & ~kX87DivideByZeroMask));
    }
    std::uint32_t const after = _mm_getcsr();
    std::uint16_t const wordAfter = controlWord();
    // Both registers are set back before the expectations, so the unmasked divide-by-zero
    // exception is no longer in effect while results are reported.
    _mm_setcsr(before);
    setControlWord(wordBefore);
    // 0xe040 covers flush-to-zero, the rounding field and denormals-are-zero; these match the
    // entry state while the divide-by-zero mask stays cleared.
    EXPECT_EQ(after & 0xe040, before & 0xe040);
    EXPECT_EQ(after & kDivideByZeroMask, 0u);
    EXPECT_EQ(wordAfter & kX87DivideByZeroMask, 0);
    EXPECT_EQ(wordAfter & 0x0f00, wordBefore & 0x0f00);
}

} // namespace
