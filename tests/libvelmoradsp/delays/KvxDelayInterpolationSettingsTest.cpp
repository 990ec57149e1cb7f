/*
 * Checks the interpolation-mode name table: which spellings count as valid names, how many names
 * it holds, the order and principal names of its distinct modes, the modes its aliases map to, and
 * two enumerators' fixed values.
 */
#include "delays/KvxDelayInterpolationSettings.h"

#include <gtest/gtest.h>

using kvx::DelayInterpolationSettings;
using kvx::String;
using Mode = DelayInterpolationSettings::Mode;

TEST(DelayInterpolationSettings, NameChecks)
{
    // Letter case does not matter and a quoted name is accepted; a trailing space, an unknown
    // order or an empty name is not.
    for (char const* name : {"lin", "LINEAR", "lagrange 3", "Thiran 2nd Order", "nearestxfade", "\"allpass\""})
        EXPECT_TRUE(DelayInterpolationSettings::IsValidInterpolationMode(String(name))) << name;
    for (char const* name : {"cubic", "lagrange3 ", "lagrange 2", ""})
        EXPECT_FALSE(DelayInterpolationSettings::IsValidInterpolationMode(String(name))) << name;
}

TEST(DelayInterpolationSettings, TableOrderAndValues)
{
    auto const& table = DelayInterpolationSettings::getInterpolationModeMap();
    // Thirty names, aliases included, for eleven distinct modes.
    EXPECT_EQ(table.GetNames().Size(), 30u);

    char const* const principal[] = {"nearest", "linear", "lagrange3", "allpass", "hermite3", "watte3",
                                     "bspline3", "parabolic", "allpass2", "allpass3", "nearestXfade"};
    auto const& modes = table.GetDistinctValues();
    ASSERT_EQ(modes.Size(), std::size(principal));
    for (unsigned long i = 0; i < modes.Size(); ++i)
        EXPECT_EQ(table.GetName(modes[i]).ToStdString(), principal[i]);

    struct {
        char const* name;
        Mode mode;
    } const cases[] = {{"thiran 1", Mode::allpass}, {"allpass 3rd order", Mode::allpass3},
                       {"nearestXfade", Mode::nearestXfade}, {"allpass1", Mode::allpass}};
    for (auto const& c : cases) {
        // Seeded with nearest, which no case expects, so a lookup that leaves it untouched fails.
        Mode mode = Mode::nearest;
        EXPECT_TRUE(table.GetValue(String(c.name), mode));
        EXPECT_EQ(mode, c.mode) << c.name;
    }
    // Enumerator values differ from table order: nearestXfade, last in the table, is 4.
    EXPECT_EQ(static_cast<int32_t>(Mode::nearestXfade), 4);
    EXPECT_EQ(static_cast<int32_t>(Mode::allpass3), 10);
}
