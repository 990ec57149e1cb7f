/*
 * Exercises the breakpoint function: points appended in non-decreasing time, evaluation that
 * interpolates linearly, holds its ends and, where several points share a time, gives the first
 * value from the left and the last from the right. A brute-force reference recomputes every value
 * from a plain vector of pairs, so queries in sorted, reversed and random order can be checked
 * against it. The main cursor and registered reader cursors must agree exactly and survive
 * appends, removals, clears and many registrations. Merging, trimming and loading from text files
 * are covered too; a malformed file must end the run through KernelExit with an exact message.
 */
#include "grelm/BPF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "QvxTestSupport.h"
#include "TestEnvironment.h"
#include "grelm/QVXError.h"

namespace {

using Points = std::vector<std::pair<double, double>>;
using qvx_2_99_94::KernelExit;
using qvx_test::thrownText;

// Appends in the given order, so the list must already be sorted by time; push_back refuses an
// earlier time (see PointsAppendInTimeOrder).
void fill(BPF& f, Points const& points)
{
    for (auto [t, v] : points)
        f.push_back(t, v);
}

// Reads the points back in iteration order, so they can be compared with expected vectors as a
// whole.
Points pointsOf(BPF const& f)
{
    Points p;
    for (BPF::Point_t const& point : f)
        p.emplace_back(point.time, point.value);
    return p;
}

// The reference: linear between points, ends held, at a jump the first
// point's value from the left and the last one's otherwise.
double reference(Points const& p, double t, bool left)
{
    // Precondition: p is non-empty. Before the first point, or exactly at it from the left, the
    // first value holds. After the last point, or exactly at it from the right, the last value
    // holds.
    if (t < p.front().first || (left && t == p.front().first))
        return p.front().second;
    if (t > p.back().first || (!left && t == p.back().first))
        return p.back().second;
    std::size_t i = 0;
    // From the left the scan stops at the first point with time >= t; from the right it stops at
    // the first with time > t. With {0,0},{1,10},{1,20},{2,20} and t = 1, the left scan stops at
    // (1,10) and returns 10. The right scan passes all three early points and interpolates from
    // (1,20) to (2,20), giving 20.
    if (left)
        while (p[i].first < t)
            ++i;
    else
        while (p[i].first <= t)
            ++i;
    // Only the left scan can land exactly on t, because the right scan stops strictly after t;
    // this returns the first of several points at that time.
    if (p[i].first == t)
        return p[i].second;
    // i is at least 1 here: the early returns ensure p[0] lies at or before t on the side being
    // scanned.
    auto [t0, v0] = p[i - 1];
    auto [t1, v1] = p[i];
    return v0 + (v1 - v0) * (t - t0) / (t1 - t0);
}

TEST(BPF, JumpsHoldsAndInterpolation)
{
    BPF f;
    fill(f, {{0, 0}, {1, 10}, {1, 20}, {2, 20}});
    struct Case {
        double t;
        bool left;
        double value;
    } const cases[] = {
        {1, true, 10}, {1, false, 20}, {0.5, true, 5}, {0.5, false, 5}, {3, true, 20}, {3, false, 20},
        {-1, true, 0}, {-1, false, 0}, {0, false, 0}, {2, true, 20},   {1.5, true, 20},
    };
    // the same answers in this order, backwards and once more forwards
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 11; ++k) {
            // Round 1 indexes 10 - k, so the cursor walks the same cases backwards between two
            // forward passes; every answer must not depend on where the previous query left it.
            Case const& c = cases[round == 1 ? 10 - k : k];
            EXPECT_EQ(f(c.t, c.left), c.value) << c.t << (c.left ? " left" : " right");
        }

    // A single point answers every query, on either side, with its value.
    BPF single;
    single.push_back(0, 5);
    for (double t : {-1.0, 0.0, 7.0})
        for (bool left : {true, false})
            EXPECT_EQ(single(t, left), 5.0);

    // Three points at time 1: the first (2) comes from the left and the last (4) from the right,
    // so the middle value 3 is never returned at t = 1.
    BPF triple;
    fill(triple, {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}});
    EXPECT_EQ(triple(1, true), 2.0);
    EXPECT_EQ(triple(1, false), 4.0);
}

TEST(BPF, AnyOrderOfTimesGivesTheInterpolatedValue)
{
    // A fixed seed makes the random points and queries the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(0.0, 1.0), value(-100.0, 100.0);
    Points points;
    double t = 0;
    for (int i = 0; i < 200; ++i) {
        // When i % 17 == 5 the time does not advance, so point i shares its time with point i - 1
        // (i = 5, 22, 39, ...).
        if (i % 17 != 5) // every 17th point is a jump
            t += step(rng);
        points.emplace_back(t, value(rng));
    }
    BPF f;
    fill(f, points);

    std::vector<double> times(1000);
    std::uniform_real_distribution<double> when(-5.0, t + 5.0);
    for (double& x : times)
        x = when(rng);
    // Points 0, 10, ..., 190 supply exact times; point 90 shares its time with point 89, so a jump
    // is hit exactly.
    for (int k = 0; k < 20; ++k) // exact point times, jumps included
        times[static_cast<std::size_t>(k)] = points[static_cast<std::size_t>(k * 10)].first;
    std::vector<double> ascending = times, descending = times;
    std::sort(ascending.begin(), ascending.end());
    // Sorting through reverse iterators yields descending order.
    std::sort(descending.rbegin(), descending.rend());
    // Ascending, descending and random orders move the cursor forward, backward and by jumps; each
    // value must match the reference within 1e-12.
    for (auto const* order : {&ascending, &descending, &times})
        for (bool left : {true, false})
            for (double x : *order)
                ASSERT_NEAR(f(x, left), reference(points, x, left), 1e-12) << x << " left " << left;
}

// The function's own cursor reads a copy of the points; a reader cursor walks
// the list itself. Fed the same queries, both give the same values bit for bit
// and stop at the same point, through jumps, held ends, edits and a move of
// the own cursor by another reader.
TEST(BPF, OwnCursorAndReaderCursorAgreeExactly)
{
    BPF f;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    double t = 0;
    for (int i = 0; i < 200; ++i) {
        // i % 9 == 0 repeats the previous time, making a jump at i = 9, 18, ...; the other steps
        // are 0.01 to 0.05.
        t += i % 9 == 0 ? 0.0 : 0.01 * (1 + i % 5);
        f.push_back(t, value(rng));
    }
    // registerCursor hands back a reference the function keeps; the test assigns to it later, and
    // other tests show clear and removeUpTo resetting it.
    BPF::const_iterator& reader = f.registerCursor();
    std::uniform_real_distribution<double> when(-0.5, t + 0.5);
    std::vector<double> times;
    for (int i = 0; i < 3000; ++i)
        times.push_back(i % 3 == 0 ? when(rng) : (i % 500) * t / 400.0);
    for (BPF::Point_t const& p : f)
        times.push_back(p.time);
    for (std::size_t i = 0; i < times.size(); ++i) {
        bool const left = i % 2 == 0;
        double const ours = f(times[i], left);
        double const walked = f.evaluate(times[i], left, reader);
        ASSERT_EQ(ours, walked) << "query " << i << " t " << times[i];
        // After each pair of queries the main cursor and the reader must rest on the same point,
        // not only return the same value.
        ASSERT_TRUE(f.mainCursor() == reader) << "query " << i;
        // At query 1000 a point is appended past the end, the reader is reset to end(), and both
        // cursors are driven to t + 2, so that they start the later queries at the same place.
        if (i == 1000) {
            f.push_back(t + 1.0, 5.0);
            reader = f.end();
            f(t + 2.0, true);
            f.evaluate(t + 2.0, true, reader);
        }
        // Passing mainCursor() to evaluate moves the main cursor from outside; the reader then
        // gets the same query so the next check still compares like positions.
        if (i == 2000) {
            f.evaluate(t / 2, false, f.mainCursor());
            f.evaluate(t / 2, false, reader);
        }
    }
}

TEST(BPF, PointsAppendInTimeOrder)
{
    BPF f;
    f.push_back(BPF::Point_t{1, 2});
    f.push_back(1, 3);
    // The message prints both times with six decimals; the second refusal is checked only by its
    // prefix.
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { f.push_back(0.5, 1); }),
              "Quavix::InternalError::BPF:push_back:: try to add a breakpoint at x=0.500000 before the end x=1.000000\n");
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { f.push_back(BPF::Point_t{0, 1}); }).substr(0, 52),
              "Quavix::InternalError::BPF:push_back:: try to add a ");
    // An equal time (1 after 1) is accepted; the two refused points leave the size at 2.
    EXPECT_EQ(f.size(), 2u);
}

TEST(BPF, MergingCombinesPointByPoint)
{
    struct Case {
        char const* what;
        Points mine, other;
        char op;
        Points result;
    } const cases[] = {
        {"product with a constant", {{0, 1}, {10, 1}}, {{0, 2}}, '*', {{0, 2}, {10, 2}}},
        {"sum with a point inside", {{0, 0}, {10, 10}}, {{5, 1}}, '+', {{0, 1}, {5, 6}, {10, 11}}},
        {"difference takes this value first", {{0, 0}, {10, 10}}, {{5, 1}}, '-', {{0, -1}, {5, 4}, {10, 9}}},
        {"other before and after", {{2, 1}, {4, 3}}, {{0, 10}, {3, 20}, {6, 50}}, '+',
         {{0, 11}, {2, 1 + 50.0 / 3}, {3, 22}, {4, 3 + 30}, {6, 53}}},
        {"empty receiver copies", {}, {{1, 2}, {3, 4}}, '*', {{1, 2}, {3, 4}}},
        {"empty other changes nothing", {{1, 2}}, {}, '+', {{1, 2}}},
        {"shared times", {{0, 1}, {1, 1}}, {{0, 2}, {1, 3}}, '*', {{0, 2}, {1, 3}}},
    };
    // Each result has the union of both time sets; at each time this function's value (held past
    // its ends) is combined with the other's. In "other before and after", at time 3 this side
    // gives 2 (halfway from (2,1) to (4,3)) and the other gives 20, so the result is 22. At time 0
    // the held 1 plus 10 gives 11.
    for (Case const& c : cases) {
        BPF f, g;
        fill(f, c.mine);
        fill(g, c.other);
        if (c.op == '+')
            f += g;
        else if (c.op == '-')
            f -= g;
        else
            f *= g;
        Points const got = pointsOf(f);
        ASSERT_EQ(got.size(), c.result.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.result[i].first) << c.what;
            EXPECT_NEAR(got[i].second, c.result[i].second, 1e-12) << c.what;
        }
        // The right-hand operand must come out of every operation unchanged.
        EXPECT_EQ(pointsOf(g), c.other) << c.what;
    }
}

TEST(BPF, RemovingKeepsTheSegmentThatHoldsT)
{
    BPF f;
    fill(f, {{0, 0}, {2, 1}, {4, 2}, {6, 3}});
    BPF::const_iterator& reader = f.registerCursor();
    EXPECT_EQ(f(1, true), 0.5); // the main cursor now points at (2, 1)
    // The reader is parked on the first point, which removeUpTo is about to drop.
    reader = f.begin();
    f.removeUpTo(5);
    // Removing up to 5 keeps (4,2), the start of the segment that holds 5, and drops the earlier
    // points. The reader, left on a dropped point, is reset to end().
    EXPECT_EQ(pointsOf(f), (Points{{4, 2}, {6, 3}}));
    EXPECT_EQ(reader, f.end());
    // The kept segment still interpolates: halfway from (4,2) to (6,3) is 2.5.
    EXPECT_EQ(f(5, true), 2.5);
    // nodes() still reports 4 after the removal, so it does not follow size().
    EXPECT_EQ(f.nodes(), 4u);

    BPF g;
    fill(g, {{6, 0}, {8, 1}});
    // Both times lie before the first point or inside the first segment (6 to 8), so neither call
    // removes anything.
    g.removeUpTo(5);
    g.removeUpTo(7);
    EXPECT_EQ(pointsOf(g), (Points{{6, 0}, {8, 1}}));
}

TEST(BPF, ReaderCursorsKeepTheirPlaceAsMoreRegister)
{
    BPF f;
    fill(f, {{0, 0}, {1, 1}});
    std::vector<BPF::const_iterator*> readers;
    for (int i = 0; i < 4 * 1024; ++i) // four per channel of the largest object
        readers.push_back(&f.registerCursor());
    *readers.front() = std::next(f.begin());
    // Registering more readers must not disturb the position of those already registered.
    for (int i = 0; i < 100; ++i)
        f.registerCursor();
    EXPECT_EQ((*readers.front())->time, 1.0);
    EXPECT_EQ(f.evaluate(0.5, true, *readers.back()), 0.5);
    // clear must reset every registered reader to end().
    f.clear();
    for (auto* r : readers)
        ASSERT_EQ(*r, f.end());
}

class BPFFile : public ::testing::Test {
protected:
    // Loads the message catalogue, because the expected error texts come from it.
    void SetUp() override { qvx_test::loadBuiltCatalogue(); }
    // Every call writes the same file name, so each case overwrites the last.
    std::string file(std::string const& text) { return qvx_test::writeFile(dir / "f.bpf", text); }
    testing_support::TempDir dir;
};

TEST_F(BPFFile, ReadsTimesAndValues)
{
    BPF f;
    f.push_back(-1, 9);
    // init discards the existing point (-1,9), skips the comment and blank lines, ignores a word
    // after two numbers and accepts CR LF. The two points at time 2 form a jump whose left value
    // is 3.
    f.init(file("0 1\n# comment\n\n2 3 word\n2 4\r\n").c_str());
    EXPECT_EQ(pointsOf(f), (Points{{0, 1}, {2, 3}, {2, 4}}));
    EXPECT_EQ(f(2, true), 3.0);
}

TEST_F(BPFFile, MalformedFilesEndTheRun)
{
    struct Case {
        char const* text;
        std::string message;
    } const cases[] = {
        {"0 1\n2\n", "\n*** ERROR: a line holds fewer numbers than expected\n"},
        {"0 1\nx 2\n", "the parameter text does not start with a number: <x 2>\n"},
        {"0 1\n2 x\n", "the parameter text does not start with a number: <x>\n"},
        {"0 1\n2 3\n1 4\n", "break-point file <PATH>: the times must not decrease (2.000000 is followed by 1.000000)\n"},
        {"# only a comment\n", "\n*** ERROR: the break-point file holds no point\n"},
    };
    for (Case const& c : cases) {
        BPF f;
        std::string const path = file(c.text);
        std::string expected = c.message;
        // The decreasing-time message names the file, so the placeholder is replaced with the
        // actual temporary path.
        if (auto at = expected.find("PATH"); at != std::string::npos)
            expected.replace(at, 4, path);
        EXPECT_EQ(thrownText<KernelExit>([&] { f.init(path.c_str()); }), expected) << c.text;
    }
}

} // namespace
