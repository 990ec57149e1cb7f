/*
 * Tests SWindow, which is built on an aligned float allocator. init takes a name and/or a size and
 * parameter, and samples the window together with its time-weighted and derivative companions, its
 * centre and two normalisation factors. Bad names raise KernelExit, with texts from the loaded
 * message catalogue. Asking for factors that were never computed, or sampling to a zero sum,
 * raises InternalError. Copies and assignments keep their own samples, and the frame operations
 * touch only the window's length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "fft/SWindow.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

SWindow makeWindow()
{
    // Every test starts from a window on the aligned float allocator.
    return SWindow(grelm::allocator::aligned_allocator<float>());
}

std::vector<float> samples(SWindow::Vector const& v)
{
    // Copying into a std::vector lets EXPECT_EQ compare the contents.
    return std::vector<float>(v.begin(), v.end());
}

// The message of the exception that `action` throws, of type E.
template <class E, class Action>
std::string thrownText(Action action)
{
    // Only E is caught; any other exception leaves the test and fails it. The fallback text
    // matches no expected message.
    try {
        action();
    } catch (E const& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(SWindow, ARectangleOfEightIsSampledWithItsCentreAndFactors)
{
    SWindow w = makeWindow();
    // For a rectangle of 8, the centre is (8 − 1)/2 = 3.5 and the factors are 2/8 and 4/8. The
    // first time-weighted sample is (0 − 3.5)·1.
    w.init("rect", 8, 0.0f);
    EXPECT_EQ(w.type(), lf_Rectangular);
    EXPECT_STREQ(w.name(), "rectangular");
    EXPECT_EQ(samples(w.window()), std::vector<float>(8, 1.0f));
    EXPECT_EQ(w.centre(), 3.5);
    EXPECT_FLOAT_EQ(w.normfact(), 0.25f);
    EXPECT_FLOAT_EQ(w.normfactEnergy(), 0.5f);
    EXPECT_EQ(samples(w.derivative()), std::vector<float>(8, 0.0f));
    EXPECT_FLOAT_EQ(w.timeWeighted()[0], -3.5f);
}

TEST(SWindow, NamesMapToTypesAndBack)
{
    // Names match only in lower case, so "Hanning" gives −1. "gaussian" is refused even though
    // lf_Gaussian exists.
    const std::vector<std::pair<const char*, int>> names = {
        {"hanning", 2},  {"hamming", 3},       {"blackman", 6},  {"rectangle", 0}, {"rect", 0},     {"rectangular", 0},
        {"triangle", 1}, {"triangular", 1},    {"exactblackman", 7}, {"kaiser", 5}, {"Hanning", -1}, {"", -1},
        {"gaussian", -1},
    };
    for (const auto& [name, type] : names)
        EXPECT_EQ(SWindow::getWindowType(name), type) << name;
    // Going from name to type and back yields the canonical name "triangular".
    EXPECT_STREQ(SWindow::getWindowName(static_cast<lf_WindowType>(SWindow::getWindowType("triangle"))),
                 "triangular");
    EXPECT_EQ(SWindow::getWindowName(lf_Gaussian), nullptr);
    EXPECT_EQ(SWindow::getWindowName(static_cast<lf_WindowType>(-1)), nullptr);
    EXPECT_EQ(SWindow::getWindowName(static_cast<lf_WindowType>(8)), nullptr);
}

TEST(SWindow, UnknownAndMissingNamesAreFatal)
{
    // the texts come from the catalogue the build puts beside the test programs
    testing_support::ScopedEnv admin("QVXADMIN", std::nullopt);
    // The message catalogue is found in the running program's own folder through /proc/self/exe.
    // QVXADMIN is unset while this test runs.
    std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    LoadMessages(folder, "english");

    SWindow w = makeWindow();
    for (const char* name : {"Hanning", ""}) {
        const std::string text = thrownText<qvx_2_99_94::KernelExit>([&] { w.init(name); });
        // The rejected name appears between angle brackets; the empty name shows as "<>".
        EXPECT_NE(text.find(std::string("<") + name + ">"), std::string::npos) << text;
    }
    EXPECT_EQ(thrownText<qvx_2_99_94::KernelExit>([&] { w.init(nullptr); }), "no window name was given\n");
}

TEST(SWindow, AFreshWindowHasNoFactorsYet)
{
    SWindow w = makeWindow();
    // A fresh window already has the name "hanning" but no samples and no factors.
    EXPECT_STREQ(w.name(), "hanning");
    EXPECT_EQ(w.window().size(), 0);
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { w.normfact(); }),
              "Quavix::InternalError::SWindow::normfact::window normalization factor is not initialized\n");
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { w.normfactEnergy(); }),
              "Quavix::InternalError::SWindow::normfactEnergy::window normalization factor is not initialized\n");
    float parameter = 0.0f;
    EXPECT_EQ(w.getSDIFWindowTypeID(parameter), 200);
    EXPECT_EQ(parameter, 1.0f);
}

TEST(SWindow, SdifCodesOfEveryNamedType)
{
    const std::vector<std::pair<const char*, int>> codes = {
        {"rectangular", 0}, {"triangular", 100}, {"hanning", 200},       {"hamming", 300},
        {"blackman", 400},  {"exactblackman", 401}, {"kaiser", 600},
    };
    for (const auto& [name, code] : codes) {
        SWindow w = makeWindow();
        w.init(name, 16, 6.0f);
        float parameter = 0.0f;
        EXPECT_EQ(w.getSDIFWindowTypeID(parameter), code) << name;
        // Only kaiser returns its own parameter, 6. hanning reports 1, and every other type −1.
        EXPECT_EQ(parameter, code == 600 ? 6.0f : (code == 200 ? 1.0f : -1.0f)) << name;
    }
}

TEST(SWindow, CopiesAreIndependent)
{
    SWindow first = makeWindow();
    first.init("hamming", 16, 0.0f);
    SWindow copy(first);
    // init with a size and parameter but no name resamples with the type already held; the source
    // of the copy keeps its 16 samples.
    copy.init(32, 0.0f);
    EXPECT_EQ(first.window().size(), 16);
    EXPECT_EQ(copy.window().size(), 32);
    EXPECT_EQ(first.centre(), 7.5);

    SWindow assigned = makeWindow();
    assigned.init("kaiser", 8, 3.0f);
    // Assignment replaces all of the kaiser state: samples, derivative, type, name and factors.
    assigned = first;
    EXPECT_EQ(samples(assigned.window()), samples(first.window()));
    EXPECT_EQ(samples(assigned.derivative()), samples(first.derivative()));
    EXPECT_EQ(assigned.type(), lf_Hamming);
    EXPECT_STREQ(assigned.name(), "hamming");
    EXPECT_EQ(assigned.normfact(), first.normfact());
    assigned.init(4, 0.0f);
    EXPECT_EQ(first.window().size(), 16);
}

TEST(SWindow, CompanionsComeFromTheGenerator)
{
    SWindow w = makeWindow();
    w.init("blackman", 33, 0.0f);
    std::vector<float> window(33), tw(33), dw(33);
    // libfft::window fills the window, the time-weighted and the derivative arrays in one call;
    // the last two outputs are not requested.
    libfft::window(lf_Blackman, 33, window.data(), 0.0f, tw.data(), dw.data(), nullptr, nullptr);
    EXPECT_EQ(samples(w.window()), window);
    EXPECT_EQ(samples(w.timeWeighted()), tw);
    EXPECT_EQ(samples(w.derivative()), dw);

    // renaming keeps the samples until the window is sampled again
    w.init("kaiser");
    EXPECT_EQ(samples(w.window()), window);
    // After the rename, the parameter reads 0.
    EXPECT_EQ(w.parameter(), 0.0f);
}

// Size 0 gives an empty window, refused by its zero sum; size 1 is the window [1].
TEST(SWindow, SizesZeroAndOneAreDefined)
{
    SWindow w = makeWindow();
    w.init("hanning", 16, 0.0f);
    // The zero-sum refusal comes after the samples have been replaced, so the window is left
    // empty.
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { w.init(0, 0.0f); }),
              "Quavix::InternalError::SWindow::init::sum of window is zero\n");
    EXPECT_EQ(w.window().size(), 0);
    // For size 1, the centre is 0, the derivative is 0, and the factors are 2/1 and 4/1.
    w.init(1, 0.0f);
    EXPECT_EQ(samples(w.window()), std::vector<float>{1.0f});
    EXPECT_EQ(samples(w.derivative()), std::vector<float>{0.0f});
    EXPECT_EQ(w.centre(), 0.0);
    EXPECT_FLOAT_EQ(w.normfact(), 2.0f);
    EXPECT_FLOAT_EQ(w.normfactEnergy(), 4.0f);

    // a Hann window of two samples is all zeros
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { w.init(2, 0.0f); }),
              "Quavix::InternalError::SWindow::init::sum of window is zero\n");
}

TEST(SWindow, FrameOperationsUseTheWindowSize)
{
    SWindow w = makeWindow();
    w.init("triangle", 5, 0.0f);
    // Six values against a window of 5: the triangle is {0, 0.5, 1, 0.5, 0}, so the sixth value
    // (7, or 9 in the squares) must survive.
    std::vector<float> frame = {2, 2, 2, 2, 2, 7}, squares(6, 9), both = frame, bothSquares(6, 9);
    w.apply(frame.data());
    EXPECT_EQ(frame, (std::vector<float>{0, 1, 2, 1, 0, 7}));
    w.sqr(squares.data());
    EXPECT_EQ(squares, (std::vector<float>{0, 0.25f, 1, 0.25f, 0, 9}));
    // applyAndSquare windows the frame and writes the squared window, so it matches apply followed
    // by sqr.
    w.applyAndSquare(both.data(), bothSquares.data());
    EXPECT_EQ(both, frame);
    EXPECT_EQ(bothSquares, squares);

    SWindow empty = makeWindow();
    // A window with no samples touches nothing, even when given a null frame.
    empty.apply(nullptr);
    EXPECT_NE(std::strlen(window_version()), 0u);
}

} // namespace
