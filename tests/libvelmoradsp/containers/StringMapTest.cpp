/*
 * Checks StringMap against a shared table that maps several names to each Mode. Lookup ignores
 * case and strips matching single or double quotes, even when they are doubled. A name already
 * present is skipped when added again. GetName returns a value's first name. GetDistinctValues
 * lists the values in the order they were added. A map built as case sensitive, with false as its
 * second argument, matches only the exact text.
 */
#include "containers/StringMap.h"

#include <gtest/gtest.h>

using kvx::String;

namespace {

enum class Mode { none, linear, cubic };

kvx::StringMap<Mode> const& modes()
{
    // The lambda builds the table once, on first call, and every test shares it.
    static kvx::StringMap<Mode> const table = [] {
        kvx::StringMap<Mode> t;
        t.Add(Mode::none, {"none", "off"});
        t.Add(Mode::linear, {"linear", "lin"});
        // "LINEAR" is the same name as "linear" when case is ignored.
        t.Add(Mode::cubic, {"cubic", "LINEAR", "spline"});
        return t;
    }();
    return table;
}

} // namespace

TEST(StringMap, LooksUpIgnoringCaseAndQuotes)
{
    auto const& table = modes();
    EXPECT_TRUE(table.ContainsKey(String("LINEAR")));
    EXPECT_TRUE(table.ContainsKey(String("\"linear\"")));
    // Doubled quotes are stripped as well.
    EXPECT_TRUE(table.ContainsKey(String("\"\"linear\"\"")));
    EXPECT_TRUE(table.ContainsKey(String("'lin'")));
    // Quotes that do not match are not stripped, so this text matches no name.
    EXPECT_FALSE(table.ContainsKey(String("\"linear'")));
    EXPECT_EQ(table.indexOf(String("quadratic")), -1);
    // Names are indexed in the order they were added: none, off, linear, lin, cubic, spline. "Off"
    // therefore matches index 1.
    EXPECT_EQ(table.indexOf(String("Off")), 1);

    Mode value = Mode::none;
    EXPECT_TRUE(table.GetValue(String("'SPLINE'"), value));
    EXPECT_EQ(value, Mode::cubic);
    EXPECT_FALSE(table.GetValue(String("quadratic"), value));
    // A failed GetValue leaves the output variable as it was.
    EXPECT_EQ(value, Mode::cubic);
}

TEST(StringMap, AddSkipsNamesAlreadyPresentButKeepsTheRest)
{
    auto const& table = modes();
    // "LINEAR" was already taken by Mode::linear; "spline" still went to cubic.
    EXPECT_EQ(table.GetNames().Size(), 6u);
    Mode value = Mode::none;
    ASSERT_TRUE(table.GetValue(String("linear"), value));
    EXPECT_EQ(value, Mode::linear);
    EXPECT_EQ(table.GetName(Mode::cubic).ToStdString(), "cubic");
    EXPECT_EQ(table.GetName(Mode::linear).ToStdString(), "linear");

    auto const& distinct = table.GetDistinctValues();
    ASSERT_EQ(distinct.Size(), 3u);
    EXPECT_EQ(distinct[0], Mode::none);
    EXPECT_EQ(distinct[2], Mode::cubic);

    kvx::StringMap<Mode> empty;
    // An empty name list adds no names, so the value has no name either.
    empty.Add(Mode::none, {});
    EXPECT_TRUE(empty.GetNames().IsEmpty());
    EXPECT_TRUE(empty.GetName(Mode::none).IsEmpty());
}

TEST(StringMap, OtherSettingsAreHonoured)
{
    kvx::StringMap<int> strict(kvx::Case::sensitive, false);
    strict.Add(1, {"One"});
    EXPECT_TRUE(strict.ContainsKey(String("One")));
    EXPECT_FALSE(strict.ContainsKey(String("one")));
    // With the second argument false, a quoted form does not match.
    EXPECT_FALSE(strict.ContainsKey(String("\"One\"")));
}
