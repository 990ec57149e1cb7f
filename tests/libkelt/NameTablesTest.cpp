/*
 * Checks the name tables of the pan, panning law, decoder and HOA decoding enums. The tests cover
 * four things: each table names every value of its enum, the values come in a set order, name
 * lookup treats case, quotes and blanks in a set way, and the lists of methods, types and speaker
 * layouts hold known values. The helpers turn kvx vectors and string maps into std containers so
 * gtest can compare them.
 */
#include "kelt/Decoder.h"
#include "kelt/HoaDecodingMatrix.h"
#include "kelt/Pan.h"
#include "kelt/PanningLaw.h"
#include "kelt/StandardSpeakerLayout.h"

#include "LogCapture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using kvx::String;

namespace {

// Casts each value to int32_t in the vector's own order, so comparisons can check that order.
template <typename T>
std::vector<int32_t> numbers(kvx::Vector<T> const& values)
{
    std::vector<int32_t> result;
    for (T value : values)
        result.push_back(static_cast<int32_t>(value));
    return result;
}

template <typename T>
std::vector<std::string> names(kvx::StringMap<T> const& table)
{
    std::vector<std::string> result;
    for (String const& name : table.GetNames())
        result.push_back(name.ToStdString());
    return result;
}

// The distinct values go into a set. A set whose size is count, whose smallest value is 0 and
// whose largest is count - 1 must hold exactly 0 to count - 1 with no gap. For the 3 pan subtypes,
// the set must be {0, 1, 2}.
template <typename T>
void expectEveryValueNamed(kvx::StringMap<T> const& table, int32_t count, char const* what)
{
    std::set<int32_t> values;
    for (T value : table.GetDistinctValues())
        values.insert(static_cast<int32_t>(value));
    EXPECT_EQ(values.size(), static_cast<size_t>(count)) << what;
    EXPECT_EQ(*values.begin(), 0) << what;
    EXPECT_EQ(*values.rbegin(), count - 1) << what;
}

} // namespace

TEST(SoundFieldNames, EveryValueHasItsNames)
{
    expectEveryValueNamed(kelt::Pan::getTypeMap(), 34, "pan types");
    expectEveryValueNamed(kelt::Pan::getSubTypeMap(), 3, "pan subtypes");
    expectEveryValueNamed(kelt::PanningLaw::getTypeMap(), 7, "panning laws");
    expectEveryValueNamed(kelt::Decoder::getTypeMap(), 10, "decoders");
    expectEveryValueNamed(kelt::HoaDecodingMatrix::getMethodMap(), 11, "decoding methods");
    expectEveryValueNamed(kelt::HoaDecodingMatrix::getTypeMap(), 6, "decoding types");

    // GetDistinctValues keeps the table's order, not numeric order, so these lists pin that order:
    // pan types begin 0, 4, 5 and end 1, 2, 3, and decoder value 9 comes third.
    EXPECT_EQ(numbers(kelt::Pan::getTypeMap().GetDistinctValues()),
              (std::vector<int32_t>{0,  4,  5,  6,  7,  8,  9,  10, 18, 17, 15, 16, 13, 14, 11, 12, 31,
                                    19, 20, 21, 23, 22, 24, 25, 26, 28, 29, 27, 30, 32, 33, 1,  2,  3}));
    EXPECT_EQ(numbers(kelt::Decoder::getTypeMap().GetDistinctValues()),
              (std::vector<int32_t>{0, 1, 9, 3, 2, 4, 5, 6, 7, 8}));
    auto const laws = names(kelt::PanningLaw::getTypeMap());
    EXPECT_EQ(laws.front(), "sin/cos -6 dB");
    EXPECT_EQ(laws.back(), "pmap");
}

TEST(SoundFieldNames, LookupsIgnoreCaseAndQuotes)
{
    // Lookups ignore case and a pair of surrounding double quotes, but inner blanks must match
    // exactly. A doubled space in the panning law name fails, and an empty name is refused.
    EXPECT_TRUE(kelt::Pan::IsValidTypeName(String("VBAP")));
    EXPECT_TRUE(kelt::Pan::IsValidTypeName(String("a-b ortf")));
    EXPECT_TRUE(kelt::Pan::IsValidTypeName(String("\"Spherical Head\"")));
    EXPECT_FALSE(kelt::Pan::IsValidTypeName(String("")));
    EXPECT_FALSE(kelt::Pan::IsValidTypeName(String("passthrough")));
    EXPECT_TRUE(kelt::PanningLaw::IsValidName(String("SIN/COS -6 DB")));
    EXPECT_FALSE(kelt::PanningLaw::IsValidName(String("sin/cos  -6 dB")));
    EXPECT_TRUE(kelt::Decoder::IsValidName(String("Pass-Thru")));
    EXPECT_TRUE(kelt::Decoder::IsValidName(String("ms")));

    // One name may stand in two tables for different values.
    kelt::Decoder::Type decoder{};
    ASSERT_TRUE(kelt::Decoder::getTypeMap().GetValue(String("hoa"), decoder));
    EXPECT_EQ(decoder, kelt::Decoder::Type::hoa3d);
    kelt::HoaDecodingMatrix::Type weighting{};
    ASSERT_TRUE(kelt::HoaDecodingMatrix::getTypeMap().GetValue(String("none"), weighting));
    EXPECT_EQ(weighting, kelt::HoaDecodingMatrix::Type::basic);
    kelt::HoaDecodingMatrix::Method method{};
    ASSERT_TRUE(kelt::HoaDecodingMatrix::getMethodMap().GetValue(String("none"), method));
    EXPECT_EQ(method, kelt::HoaDecodingMatrix::Method::noDecoding);
}

TEST(SoundFieldNames, PanningSubtypes)
{
    // GetSubType accepts a name in any case and with surrounding quotes.
    EXPECT_EQ(kelt::Pan::GetSubType(String("direct")), kelt::Pan::SubType::direct);
    EXPECT_EQ(kelt::Pan::GetSubType(String("Early")), kelt::Pan::SubType::early);
    EXPECT_EQ(kelt::Pan::GetSubType(String("\"diffuse\"")), kelt::Pan::SubType::diffuse);

    LogCapture log;
    // An unknown subtype throws, and the message quotes the name as it was given.
    EXPECT_EQ(testing_support::thrownMessage([] { kelt::Pan::GetSubType(String("late")); }),
              "invalid panning subtype : \"late\"");
}

TEST(SoundFieldNames, Lists)
{
    // Methods come in table order, where value 8 comes before 7. Types and the 67 standard speaker
    // layouts are listed from 0 upward in sequence.
    EXPECT_EQ(numbers(kelt::HoaDecodingMatrix::GetListOfMethods()),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 8, 7, 9, 10}));
    EXPECT_EQ(numbers(kelt::HoaDecodingMatrix::GetListOfTypes()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    auto const layouts = numbers(kelt::StandardSpeakerLayout::GetListOfLayouts());
    ASSERT_EQ(layouts.size(), 67u);
    for (int32_t i = 0; i < 67; ++i)
        EXPECT_EQ(layouts[static_cast<size_t>(i)], i);
}
