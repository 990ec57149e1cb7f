/*
 * Tests ParameterHandler, which reads its mText as one of three things: a real-time slot written
 * "@n@", a numeric constant, or the path of a break-point file. init_from_local and
 * init_nosc_from_local prepare the handler against the run's Local values. Calling the handler
 * with a time and those values then gives the parameter's value. The fixture loads the built
 * catalogue, so thrown errors carry their full texts, and writes break-point files into a
 * temporary directory.
 */
#include "grelm/ParameterHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "QvxTestSupport.h"
#include "TestEnvironment.h"
#include "grelm/QVXError.h"

namespace {

using Local = ParameterHandler<false>::Local;
using qvx_test::thrownText;

class ParameterHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { qvx_test::loadBuiltCatalogue(); }
    std::string file(std::string const& name, std::string const& text) { return qvx_test::writeFile(dir / name, text); }
    testing_support::TempDir dir;
    Local local;
};

TEST_F(ParameterHandlerTest, RealTimeSlotsAreReadAtEachQuery)
{
    ParameterHandler<false> p;
    p.mText = "@2@";
    // Slot 2 sizes local to three entries, and the unused slots 0 and 1 are NaN. Before slot 2 is
    // written, the query returns the default 0.5; afterwards the slot's value is read at each
    // query, whatever the time.
    EXPECT_TRUE(p.init_nosc_from_local(local, 0, 0.5f));
    ASSERT_EQ(local.size(), 3);
    EXPECT_TRUE(std::isnan(local[0]) && std::isnan(local[1]));
    EXPECT_EQ(p(0.0, local), 0.5f);
    local[2] = 7;
    EXPECT_EQ(p(100.0, local), 7.0f);
    // values that lack the slot (a frame of a run that never published it)
    Local const shorter(2, 0.0);
    EXPECT_NE(thrownText<qvx_2_99_94::InternalError>([&] { p(0.0, shorter); })
                  .find("internal error: real-time slot 2 beyond the run's 2 values"),
              std::string::npos);

    struct Case {
        char const* text;
        int slot;
    } const slots[] = {{"@@", 0}, {"@", 0}, {"@ 4@", 4}, {"@3 9@", 3}, {"@65535@", 65535}};
    for (Case const& c : slots) {
        ParameterHandler<false> q;
        q.mText = c.text;
        q.init_nosc_from_local(local, 0, 1.0f);
        EXPECT_EQ(q.mSlot, c.slot) << c.text;
    }
    // a huge slot would size a huge array: refused
    for (char const* text : {"@65536@", "@99999999999999999999@"}) {
        ParameterHandler<false> q;
        q.mText = text;
        // The 20-digit text is refused with the same error instead of wrapping around to a small
        // slot.
        EXPECT_NE(thrownText<qvx_2_99_94::ParameterError>([&] { q.init_nosc_from_local(local, 0, 1.0f); })
                      .find("real-time slot beyond 65535"),
                  std::string::npos)
            << text;
    }
}

TEST_F(ParameterHandlerTest, NumbersAreConstantsAndOtherTextsFiles)
{
    struct Case {
        char const* text;
        float value;
    } const constants[] = {{"1e-3", 0.001f}, {"-12", -12.0f}, {"+.5", 0.5f}};
    for (Case const& c : constants) {
        ParameterHandler<false> p;
        p.mText = c.text;
        EXPECT_TRUE(p.init_from_local(local, 0, 9.0f));
        EXPECT_EQ(p(3.0, local), c.value) << c.text;
    }
    ParameterHandler<false> empty;
    // An empty text fails the nosc setup, while init_from_local accepts it and returns the default
    // 9.
    EXPECT_FALSE(empty.init_nosc_from_local(local, 0, 9.0f));
    EXPECT_TRUE(empty.init_from_local(local, 0, 9.0f));
    EXPECT_EQ(empty(0.0, local), 9.0f);

    ParameterHandler<false> missing;
    // "+12x" starts like a number but is not one, so it is taken as a file name. A missing file
    // throws KernelExit, whose text includes the column passed in.
    missing.mText = (dir / "+12x").string();
    EXPECT_EQ(thrownText<qvx_2_99_94::KernelExit>([&] { missing.init_nosc_from_local(local, 2, 0.0f); }),
              "cannot read the break-point file <" + missing.mText + "> (column 2)\n");
}

TEST_F(ParameterHandlerTest, BreakPointFilesInterpolate)
{
    std::string const path = file("p.bpf", "0 0\n1 10\n");
    ParameterHandler<false> p;
    ParameterHandler<true> z;
    p.mText = z.mText = path;
    EXPECT_TRUE(p.init_nosc_from_local(local, 0, 0.0f));
    EXPECT_TRUE(z.init_nosc_from_local(local, 0, 0.0f));
    struct Case {
        double t;
        float value, zeroAware;
    } const cases[] = {{0.5, 5, 0}, {1, 10, 10}, {7, 10, 10}, {-1, 0, 0}, {0.2, 2, 0}};
    for (Case const& c : cases) {
        EXPECT_EQ(p(c.t, local), c.value) << c.t;
        EXPECT_EQ(z(c.t, local), c.zeroAware) << c.t;
    }

    ParameterHandler<false> bad;
    // Times 0, 2, 1 go backwards at the third line, so the file is refused.
    bad.mText = file("bad.bpf", "0 0\n2 1\n1 2\n");
    EXPECT_EQ(thrownText<qvx_2_99_94::ParameterFileError>([&] { bad.init_nosc_from_local(local, 0, 0.0f); }),
              "Quavix::ParameterFileError<<ParameterHandler>>break-point file <" + bad.mText +
                  ">: the times must not decrease\n");

    ParameterHandler<false> comments;
    // A file with only a comment line is accepted and marked valid, and it gives 0, not the
    // default 4.
    comments.mText = file("c.bpf", "# nothing\n");
    EXPECT_TRUE(comments.init_nosc_from_local(local, 0, 4.0f));
    EXPECT_TRUE(comments.mValid);
    EXPECT_EQ(comments(1.0, local), 0.0f);
}

TEST_F(ParameterHandlerTest, AnyOrderOfQueriesGivesTheInterpolatedValue)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> step(0.01f, 1.0f), value(-100.0f, 100.0f);
    std::vector<float> x, y;
    std::string text;
    float t = 0;
    for (int i = 0; i < 200; ++i) {
        t += step(rng);
        x.push_back(t);
        y.push_back(value(rng));
        char line[64];
        // Nine significant digits are enough to round-trip a float, so the file holds exactly the
        // x and y values used by expected.
        std::snprintf(line, sizeof line, "%.9g %.9g\n", x.back(), y.back());
        text += line;
    }
    ParameterHandler<false> p;
    p.mText = file("r.bpf", text);
    p.init_nosc_from_local(local, 0, 0.0f);
    auto expected = [&](double at) {
        if (at < x.front())
            return static_cast<double>(y.front());
        if (at >= x.back())
            return static_cast<double>(y.back());
        // upper_bound finds the first break point after the query time. A query exactly on x[i -
        // 1] therefore gives y[i - 1], and the ends are clamped just as in the handler.
        std::size_t i = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin());
        double const x0 = x[i - 1], x1 = x[i];
        return ((x1 - at) * y[i - 1] + (at - x0) * y[i]) / (x1 - x0);
    };
    std::vector<double> times(1000);
    std::uniform_real_distribution<double> when(-5.0, t + 5.0);
    for (double& at : times)
        at = when(rng);
    std::vector<double> ascending = times, descending = times;
    std::sort(ascending.begin(), ascending.end());
    std::sort(descending.rbegin(), descending.rend());
    // The same queries are run in ascending, descending and random order. No heap allocation may
    // happen during any of them, so the lookup cannot depend on queries arriving in order.
    testing_support::AllocationCounter counter;
    for (auto const* order : {&ascending, &descending, &times})
        for (double at : *order)
            ASSERT_NEAR(p(at, local), static_cast<float>(expected(at)), 1e-4) << at;
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
