/*
 * Checks initVUFCompensation, which fills the globals' compensation lists and table. It adds one
 * overlap factor and one full-randomisation gain per power of two from 2 up to the largest
 * overlap, and a table of 101 rows by 5 columns built from 10 fit coefficients per column. The
 * tests compare the values with precomputed ones, vary the largest overlap, compare window names
 * and repeated calls, and check that numerical fits are refused.
 */
#include "synthesis/Module_Synthese.h"

#include <gtest/gtest.h>

#include <memory>

#include "QvxTestSupport.h"
#include "grelm/QVXError.h"

namespace {

// Builds only globals and a module, with no input, because these tests call initVUFCompensation
// directly. numericalFits sets rndCalcPoly, which selects the refused numerical path.
struct TableRig {
    explicit TableRig(bool numericalFits = false) : globals(0, nullptr)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = 1;
        globals.parametres.rndCalcPoly = numericalFits;
        globals.windowSizes[0].push_back(1024);
        module = std::make_unique<Module_Synthese>(&globals, 0);
    }
    Globals globals;
    std::unique_ptr<Module_Synthese> module;
};

} // namespace

// Full-randomisation gains S2 / sqrt(S4) over the inner ov samples of a
// hanning window of ov + 2, and the fits at alpha 0, 0.25, 0.5, 0.75, 1
// (computed with numpy).
TEST(VufCompensationTest, TablesMatchTheGainsAndFits)
{
    TableRig rig;
    rig.module->initVUFCompensation("hanning", 1024);
    Globals const& g = rig.globals;
    ASSERT_EQ(g.mvVUFCompOverlaps.size(), 10);
    float const full[] = {1.4142f, 1.6036f, 2.1514f, 2.9568f, 4.1196f};
    for (int k = 0; k < 5; ++k) {
        // Overlap k is 2 << k, giving 2, 4, 8, 16 and 32 for the five fitted columns.
        EXPECT_EQ(g.mvVUFCompOverlaps[k], float(2 << k));
        EXPECT_NEAR(g.mvVUFCompFullGains[k], full[k], 1e-4) << k;
    }
    // With a largest overlap of 1024 the list ends at entry 9, since 2 << 9 = 1024, giving 10
    // entries.
    EXPECT_EQ(g.mvVUFCompOverlaps[9], 1024.0f);
    EXPECT_NEAR(g.mvVUFCompFullGains[9], 22.9596f, 2e-3);

    ASSERT_EQ(g.mVUFCompTable.rows(), 101);
    ASSERT_EQ(g.mVUFCompTable.cols(), 5);
    struct Column {
        int column;
        float values[5];
    } const fits[] = {
        {0, {1.0001f, 1.0258f, 1.1055f, 1.2407f, 1.4142f}},
        {4, {0.9976f, 1.1042f, 1.5086f, 2.6385f, 4.1196f}},
    };
    for (Column const& c : fits)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(g.mVUFCompTable(25 * i, c.column), c.values[i], 1e-4) << c.column << " row " << 25 * i;
    for (int k = 0; k < 5; ++k) {
        // Every column starts near gain 1 at row 0 and ends at its overlap's full gain at row 100.
        EXPECT_NEAR(g.mVUFCompTable(0, k), 1.0f, 0.003f) << k;
        EXPECT_NEAR(g.mVUFCompTable(100, k), g.mvVUFCompFullGains[k], 0.001f) << k;
    }
    // The fits are data: 10 coefficients for each of the 5 overlap factors, none left out.
    ASSERT_EQ(rig.module->vufCompensation().fits().rows(), 10);
    ASSERT_EQ(rig.module->vufCompensation().fits().cols(), 5);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 10; ++r)
            EXPECT_NE(rig.module->vufCompensation().fits()(r, c), 0.0) << r << "," << c;
}

TEST(VufCompensationTest, LargestOverlapDecidesTheListsAndColumns)
{
    struct Case {
        int maxOverlap;
        int entries;
        int columnsWritten;
    } const cases[] = {{1, 0, 0}, {8, 3, 3}, {4096, 12, 5}};
    for (Case const& c : cases) {
        TableRig rig;
        Globals& g = rig.globals;
        // The table is filled with 7 beforehand, so columns the call leaves untouched still read
        // 7.
        g.mVUFCompTable.resize(101, 5, 7.0f);
        rig.module->initVUFCompensation("hanning", c.maxOverlap);
        EXPECT_EQ(g.mvVUFCompOverlaps.size(), c.entries) << c.maxOverlap;
        EXPECT_EQ(g.mvVUFCompFullGains.size(), c.entries) << c.maxOverlap;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(g.mVUFCompTable(50, k) == 7.0f, k >= c.columnsWritten) << c.maxOverlap << " column " << k;
        if (c.entries > 0) {
            // The last factor equals 1 << entries, which is the largest overlap itself: 8 for 3
            // entries, 4096 for 12.
            EXPECT_EQ(g.mvVUFCompOverlaps[c.entries - 1], float(1 << c.entries));
        }
    }
}

TEST(VufCompensationTest, RepeatedCallsAndOtherWindowsGiveTheSameTables)
{
    TableRig a, b;
    a.module->initVUFCompensation("hanning", 2048);
    // The window name does not change the tables. Each name given to b, including hanning again on
    // the same module, must reproduce a's gains and all 101 × 5 table values exactly.
    for (char const* name : {"kaiser", "blackman", "hanning"}) {
        b.module->initVUFCompensation(name, 2048);
        ASSERT_EQ(b.globals.mvVUFCompOverlaps.size(), a.globals.mvVUFCompOverlaps.size()) << name;
        for (int i = 0; i < a.globals.mvVUFCompOverlaps.size(); ++i)
            EXPECT_EQ(b.globals.mvVUFCompFullGains[i], a.globals.mvVUFCompFullGains[i]) << name;
        for (int k = 0; k < 5; ++k)
            for (int r = 0; r < 101; ++r)
                ASSERT_EQ(b.globals.mVUFCompTable(r, k), a.globals.mVUFCompTable(r, k)) << name;
    }
}

TEST(VufCompensationTest, NumericalFitsAreRefusedBeforeAnyColumnIsWritten)
{
    TableRig rig(true);
    Globals& g = rig.globals;
    std::string const text =
        qvx_test::thrownText<std::exception>([&] { rig.module->initVUFCompensation("hanning", 1024); });
    EXPECT_NE(text.find("Module_Synthese::initVUFCompensationNum unavailabe in distributed targets."),
              std::string::npos)
        << text;
    // The throw comes after one overlap and one gain were appended but before the table's first
    // cell was set, and the reference fits are still present.
    EXPECT_EQ(g.mvVUFCompOverlaps.size(), 1);
    EXPECT_EQ(g.mvVUFCompFullGains.size(), 1);
    EXPECT_EQ(g.mVUFCompTable(0, 0), 0.0f);
    EXPECT_EQ(rig.module->vufCompensation().referenceFits().rows(), 10) << "the fits were kept for comparison";
}
