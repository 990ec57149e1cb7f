/*
 * Checks the C breakpoint-record library: records of float x and y arrays with a count and a
 * capacity, created, grown and freed through its functions. Files are told apart as text or binary
 * on load, read into records of any capacity, and saved or written back in both forms. The tests
 * also cover evaluation with held ends, ordered insertion and removal of the nearest point, the
 * mean over an interval, constants given as text, and the stub entry points. Record owns each
 * record through bpf_FreeBreakPoint, so records are freed even when an ASSERT ends a test early.
 */
#include "grelm/BreakPointLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QvxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

struct Free {
    void operator()(BreakPoint* bp) const { bpf_FreeBreakPoint(bp); }
};
using Record = std::unique_ptr<BreakPoint, Free>;

Points pointsOf(BreakPoint const* bp)
{
    Points p;
    for (int i = 0; i < bp->count; ++i)
        p.emplace_back(bp->x[i], bp->y[i]);
    return p;
}

Record recordOf(Points const& points)
{
    // The capacity is exactly the number of points; each bpf_AddBreakPoint places its point in x
    // order.
    Record bp(bpf_CreateBreakPoint(static_cast<int>(points.size())));
    for (auto [x, y] : points)
        bpf_AddBreakPoint(bp.get(), x, y);
    return bp;
}

// Raw bytes of native floats, which the loader must take as the binary form.
std::string floats(std::vector<float> const& values)
{
    return std::string(reinterpret_cast<char const*>(values.data()), values.size() * sizeof(float));
}

class BreakPointFiles : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::string file(std::string const& name, std::string const& bytes) { return qvx_test::writeFile(dir / name, bytes); }
};

TEST_F(BreakPointFiles, TextAndBinaryFormsAreToldApartAndLoaded)
{
    struct Case {
        char const* what;
        std::string bytes;
        BPFFormat format;
        Points points;
    } const cases[] = {
        {"text with comment, word and no final line feed", "0 1\n# c\n1 2 3\nword\n2.5\t4", BPF_TEXT2,
         {{0, 1}, {1, 2}, {2.5f, 4}}},
        {"CR LF lines", "0 1\r\n1 2\r\n", BPF_TEXT2, {{0, 1}, {1, 2}}},
        {"one binary pair", floats({1.5f, -2}), BPF_BINARY2, {{1.5f, -2}}},
        {"binary with a trailing value", floats({0, 1, 3}), BPF_BINARY2, {{0, 1}, {3, 0}}},
        {"a NUL byte among text", std::string("0 1\n\0\n", 6), BPF_BINARY2, {}},
    };
    for (Case const& c : cases) {
        std::string const path = file("f", c.bytes);
        // The format starts as BPF_SDIF so that each case shows the loader overwriting it.
        BPFFormat format = BPF_SDIF;
        Record bp(bpf_LoadBreakPoint2(path.c_str(), &format, 0));
        ASSERT_NE(bp, nullptr) << c.what;
        EXPECT_EQ(format, c.format) << c.what;
        // A binary case without expected points (the NUL byte among text) checks only the detected
        // format.
        if (c.format == BPF_TEXT2 || !c.points.empty()) {
            EXPECT_EQ(pointsOf(bp.get()), c.points) << c.what;
        }
    }
    BPFFormat format = BPF_TEXT;
    // An empty file gives no record and sets the format to BPF_UNDETERMINED; a missing file and a
    // null name also fail.
    EXPECT_EQ(bpf_LoadBreakPoint2(file("empty", "").c_str(), &format, 0), nullptr);
    EXPECT_EQ(format, BPF_UNDETERMINED);
    EXPECT_EQ(bpf_LoadBreakPoint((dir / "missing").c_str(), 0), nullptr);
    EXPECT_FALSE(bpf_CheckFileType(nullptr, &format));
}

TEST_F(BreakPointFiles, ReadingGrowsFromAnyCapacity)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    // Each capacity (0, 1, 10) is below the 40 lines read, so the record must grow while reading.
    for (int capacity : {0, 1, 10}) {
        Record bp(bpf_CreateBreakPoint(capacity));
        std::FILE* f = bpf_OpenFile(file("many", text).c_str(), 0, BPF_TEXT, nullptr);
        EXPECT_EQ(bpf_ReadBreakPoint(f, bp.get(), BPF_TEXT, 0), 40) << capacity;
        bpf_CloseFile(f, BPF_TEXT);
        EXPECT_GE(bp->capacity, 40);
        EXPECT_EQ(bp->y[39], 78.0f);
    }
    Record empty(bpf_CreateBreakPoint(0));
    // An unknown format (7) returns -1, while BPF_SDIF reads nothing and returns 0, even with a
    // null file.
    EXPECT_EQ(bpf_ReadBreakPoint(nullptr, empty.get(), static_cast<BPFFormat>(7), 0), -1);
    EXPECT_EQ(bpf_ReadBreakPoint(nullptr, empty.get(), BPF_SDIF, 0), 0);
}

TEST_F(BreakPointFiles, SavedFilesReadBack)
{
    Record bp = recordOf({{0, 1}, {0.5f, -2.25f}});
    // The same path is saved in each format and loaded back with the format detected, and must
    // give the same points.
    for (BPFFormat format : {BPF_TEXT, BPF_BINARY}) {
        std::string const path = (dir / "saved").string();
        ASSERT_EQ(bpf_SaveBreakPoint(path.c_str(), bp.get(), format), 1);
        Record back(bpf_LoadBreakPoint(path.c_str(), 0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(pointsOf(back.get()), pointsOf(bp.get()));
    }
    // Saving as SDIF and saving into a folder that does not exist both return 0.
    EXPECT_EQ(bpf_SaveBreakPoint((dir / "x").c_str(), bp.get(), BPF_SDIF), 0);
    EXPECT_EQ(bpf_SaveBreakPoint((dir / "no/such/folder").c_str(), bp.get(), BPF_TEXT), 0);

    std::FILE* f = std::tmpfile();
    // BPF_TEXT2 writes each point as tab-separated values with six decimals; the long form then
    // writes x followed by every value in the array.
    bpf_WriteBreakPoint(f, bp.get(), BPF_TEXT2);
    float values[] = {3, 4};
    bpf_WriteOneBreakPoint_long(f, 1, 2, values, BPF_TEXT, 0);
    std::rewind(f);
    char buffer[128] = {};
    std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    EXPECT_STREQ(buffer, "0.000000\t1.000000\n0.500000\t-2.250000\n1.000000\t3.000000\t4.000000\n");
}

TEST(BreakPointLib, EvaluationHoldsItsEnds)
{
    Record bp = recordOf({{0, 0}, {1, 10}});
    EXPECT_EQ(bpf_EvalBreakPoint(bp.get(), 0.5f), 5.0f);
    EXPECT_EQ(bpf_EvalBreakPoint(bp.get(), -1), 0.0f);
    EXPECT_EQ(bpf_EvalBreakPoint(bp.get(), 2), 10.0f);
    EXPECT_EQ(bpf_EvalBreakPointForceZeros(bp.get(), 0.5f), 0.0f);
    Record three = recordOf({{0, 0}, {1, 10}, {2, 20}, {3, 5}});
    EXPECT_EQ(bpf_EvalBreakPoint(three.get(), 1), 10.0f);
    // 2.5 lies halfway from (2,20) to (3,5): 20 + (5 - 20) / 2 = 12.5.
    EXPECT_EQ(bpf_EvalBreakPoint(three.get(), 2.5f), 12.5f);
    EXPECT_EQ(bpf_EvalBreakPointForceZeros(three.get(), 2.5f), 12.5f);
}

TEST(BreakPointLib, AddingKeepsTheOrderAndReplacesAnExactHit)
{
    Record bp = recordOf({{0, 0}, {1, 10}, {2, 20}});
    // An x already inside the list replaces its y and returns 1.
    EXPECT_EQ(bpf_AddBreakPoint(bp.get(), 1, 7), 1);
    EXPECT_EQ(pointsOf(bp.get()), (Points{{0, 0}, {1, 7}, {2, 20}}));
    // Adding at the first and last x inserts instead: (0,5) goes before (0,0) and (2,6) after
    // (2,20).
    bpf_AddBreakPoint(bp.get(), 0, 5);
    bpf_AddBreakPoint(bp.get(), 2, 6);
    bpf_AddBreakPoint(bp.get(), 1.5f, 1);
    EXPECT_EQ(pointsOf(bp.get()), (Points{{0, 5}, {0, 0}, {1, 7}, {1.5f, 1}, {2, 20}, {2, 6}}));
    // The capacity grew once, from 3 by 256.
    EXPECT_EQ(bp->capacity, 3 + 256);

    Record empty(bpf_CreateBreakPoint(0));
    EXPECT_EQ(bpf_AddBreakPoint(empty.get(), 1, 7), 1);
    EXPECT_EQ(pointsOf(empty.get()), (Points{{1, 7}}));

    float x = -1, y = -1;
    // Index 6 equals the count, so the call returns 0 and leaves x untouched; indexes start at 0,
    // so index 3 is (1.5,1).
    EXPECT_EQ(bpf_GetBreakPoint(bp.get(), 6, &x, &y), 0);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(bpf_GetBreakPoint(bp.get(), 3, &x, &y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.5f, 1.0f));
}

TEST(BreakPointLib, ExtractionRemovesTheNearestPoint)
{
    struct Case {
        float at;
        Points left;
    } const cases[] = {
        {1.5f, {{0, 0}, {1, 1}}}, // a tie goes to the later point
        {1.4f, {{0, 0}, {2, 2}}},
        {-5, {{1, 1}, {2, 2}}},
        {9, {{0, 0}, {1, 1}}},
        {1, {{0, 0}, {2, 2}}},
    };
    // Each case starts from the same three points; a time outside the range removes the nearest
    // end point.
    for (Case const& c : cases) {
        Record bp = recordOf({{0, 0}, {1, 1}, {2, 2}});
        bpf_ExtractBreakPoint(bp.get(), c.at);
        EXPECT_EQ(pointsOf(bp.get()), c.left) << c.at;
    }
}

TEST(BreakPointLib, MeanOverAnInterval)
{
    Record bp = recordOf({{0, 0}, {2, 2}});
    EXPECT_FLOAT_EQ(bpf_EvalMeanBreakPoint(bp.get(), 0, 2), 1.0f);
    // Past the last point the mean is the held value 2, even with the bounds reversed.
    EXPECT_FLOAT_EQ(bpf_EvalMeanBreakPoint(bp.get(), 5, 3), 2.0f);
    EXPECT_FLOAT_EQ(bpf_EvalMeanBreakPoint(bp.get(), -3, -1), 0.0f);
    // From -2 to 0 the held value 0 contributes no area; from 0 to 2 the area is 2, and 2 over a
    // width of 4 gives 0.5.
    EXPECT_FLOAT_EQ(bpf_EvalMeanBreakPoint(bp.get(), -2, 2), 0.5f);
    Record hat = recordOf({{0, 0}, {1, 4}, {2, 0}, {3, 0}});
    // The triangle has area 4 over a width of 3; from 0.5 to 1.5 the line runs 2 to 4 to 2,
    // averaging 3.
    EXPECT_FLOAT_EQ(bpf_EvalMeanBreakPoint(hat.get(), 0, 3), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(bpf_EvalMeanBreakPoint(hat.get(), 0.5f, 1.5f), 3.0f);
}

TEST(BreakPointLib, ConstantsAndStubs)
{
    // A plain number becomes a single point at time 0, while text with a trailing unit gives no
    // record.
    Record c(bpf_LoadBreakPointOrConst("3.5", 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pointsOf(c.get()), (Points{{0, 3.5f}}));
    EXPECT_EQ(bpf_LoadBreakPointOrConst("3.5s", 0), nullptr);
    EXPECT_STREQ(bpf_get_version(), "bpf library version 1.0  Compiled Nov 16 2013 17:14:02 by unknown Unix user.\n");
    char out[4] = "abc";
    // The SDIF selection stub returns 0 and empties the output.
    EXPECT_EQ(bpfCutSdifSelection("x", out), 0);
    EXPECT_STREQ(out, "");
    // Opening as SDIF, or with mode 3, gives null; "-" with mode 0 gives stdin, and an empty name
    // with mode 1 gives stdout.
    EXPECT_EQ(bpf_OpenFile("x", 0, BPF_SDIF, nullptr), nullptr);
    EXPECT_EQ(bpf_OpenFile("x", 3, BPF_TEXT, nullptr), nullptr);
    EXPECT_EQ(bpf_OpenFile("-", 0, BPF_TEXT, nullptr), stdin);
    EXPECT_EQ(bpf_OpenFile("", 1, BPF_BINARY, nullptr), stdout);
}

} // namespace
