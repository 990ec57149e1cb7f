/*
 * Checks that the Kelt library's start-up and shutdown manage the global OSC address map, and that
 * the Ableton Live set-up fills it with exactly the strip vocabulary. The first test expects
 * InitializeLibrary to succeed when called again, and ShutdownLibrary to leave the map empty. The
 * second test compares the map's keys, as a set, with every address that
 * Tressel::Strips::forEachSymbol yields.
 */
#include "kelt/KeltApiInfos.h"

#include "kelt/TresselStrips.h"
#include "osc/ApiInfos.h"
#include "osc/OscAddressMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Copies the global map's keys into a sorted set, so the comparison ignores key order.
std::set<std::string> mapTexts()
{
    std::set<std::string> texts;
    for (kvx::String const& key : kvx::OscAddressMap::GetGlobalSymbols().GetKeys())
        texts.insert(key.ToStdString());
    return texts;
}

} // namespace

TEST(KeltApiInfos, StartUpSucceedsOnceAndShutsTheMapDown)
{
    EXPECT_TRUE(Kelt::ApiInfos::InitializeLibrary());
    EXPECT_TRUE(Kelt::ApiInfos::InitializeLibrary());
    Kelt::ApiInfos::ShutdownLibrary();
    EXPECT_EQ(kvx::OscAddressMap::GetGlobalSymbols().Size(), 0u);
}

TEST(KeltApiInfos, ConsoleVocabularyEntersTheAddressMap)
{
    // Empties the map first, so only the symbols added by the call below are compared.
    kvx::ApiInfos::ShutdownLibrary();
    Kelt::ApiInfos::InitializeSymbolsForAbletonLive();

    std::set<std::string> vocabulary;
    Tressel::Strips::forEachSymbol([&vocabulary](kvx::String const& address, bool) {
        vocabulary.insert(address.ToStdString());
    });
    std::set<std::string> const entered = mapTexts();
    EXPECT_EQ(entered, vocabulary);
    for (char const* address : {"/source/128/constraint/circular", "/speaker/1/coordinates/visible",
                                "/bus/F/destination", "/beam/8/visible"})
        EXPECT_EQ(entered.count(address), 1u) << address;
    for (char const* address : {"/source/129/constraint/circular", "/beam/9/visible", "/marker/9/color"})
        EXPECT_EQ(entered.count(address), 0u) << address;
}
