/*
 * Checks how the binding reads the host's version and its Ableton Live flag, and checks the order
 * of the common symbol table.
 */
#include "BindingFixture.h"

#include "maxmsp/CommonSymbols.h"
#include "maxmsp/MaxWrapperClassMsp.h"

#include <gmock/gmock.h>

namespace maxmsptest {

namespace {

class MaxWrapperClassMspTest : public BindingFixture {};

TEST_F(MaxWrapperClassMspTest, MajorVersionIsTheThirdHexadecimalDigitFromTheRight)
{
    struct Case {
        short version;
        int major;
    };
    // 0x805 and 0x812 give 8, and 0x720 gives 7. 0x80 has no third digit and gives 0, and 0x1a00
    // also gives 0 rather than its digit a.
    for (Case c : {Case{0x805, 8}, Case{0x720, 7}, Case{0x812, 8}, Case{0x80, 0}, Case{0x1a00, 0}}) {
        maxhost::Settings settings = session->settings();
        settings.maxVersion = c.version;
        session->configure(settings);
        EXPECT_EQ(maxmsp::GetMaxMajorVersion(), c.major) << std::hex << c.version;
    }
}

TEST_F(MaxWrapperClassMspTest, HostFlagsAreReadAtStartUp)
{
    maxhost::Settings settings = session->settings();
    settings.maxVersion = 0x720;
    settings.abletonLive = true;
    session->configure(settings);
    // The flags are read when InitializeEverything runs, so each configure here is followed by
    // that call before the flags are checked.
    maxmsp::InitializeEverything();
    EXPECT_FALSE(maxmsp::IsRunningInMax8OrHigher());
    EXPECT_TRUE(maxmsp::IsRunningInAbletonLive());
    settings.maxVersion = 0x812;
    settings.abletonLive = false;
    session->configure(settings);
    maxmsp::InitializeEverything();
    EXPECT_TRUE(maxmsp::IsRunningInMax8OrHigher());
    EXPECT_FALSE(maxmsp::IsRunningInAbletonLive());
}

TEST_F(MaxWrapperClassMspTest, CommonSymbolsAreMadeInTheirOrder)
{
    // The table holds 27 symbols in a set order, and index 27, one past the end, gives a null
    // pointer.
    ASSERT_EQ(maxmsp::CommonSymbols::GetNumSymbols(), 27u);
    EXPECT_EQ(maxmsp::CommonSymbols::GetSymbol(0), gensym("append"));
    EXPECT_EQ(maxmsp::CommonSymbols::GetSymbol(11), gensym("KEMAR"));
    EXPECT_EQ(maxmsp::CommonSymbols::GetSymbol(24), gensym("FullPacket"));
    EXPECT_EQ(maxmsp::CommonSymbols::GetSymbol(26), gensym("state"));
    EXPECT_EQ(maxmsp::CommonSymbols::GetSymbol(27), nullptr);
    EXPECT_EQ(maxmsp::CommonSymbols::sym_dumpout, gensym("dumpout"));
}

} // namespace

} // namespace maxmsptest
