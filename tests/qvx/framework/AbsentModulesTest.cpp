/*
 * Checks the table of refused factories, kAbsentModules, against the factories it names. The first
 * test pins the table size, the uniqueness of each factory name and how many rows are flagged as
 * internal errors. The second test wraps each factory in a no-argument call that passes null and
 * zero arguments. It then walks the calls and the table rows in the same order. Every call must
 * throw, and the row's internalError flag decides which exception type, text and code are
 * expected.
 */
#include "framework/AbsentModules.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "grelm/QVXError.h"

namespace {

using namespace qvx_internal;

TEST(AbsentModulesTest, TableHoldsEveryRefusalOnce)
{
    // Pins the table size. With 29 internal rows out of 43, 14 rows must refuse through the other
    // exception path checked in the next test.
    ASSERT_EQ(kAbsentModuleCount, 43u);
    std::set<std::string> names;
    int internal = 0;
    for (std::size_t i = 0; i < kAbsentModuleCount; ++i) {
        // set::insert returns false as its second member for a name already present, so a repeated
        // factory name fails here and is printed.
        EXPECT_TRUE(names.insert(kAbsentModules[i].factory).second) << kAbsentModules[i].factory;
        // Adding the flag counts the rows marked as internal errors.
        internal += kAbsentModules[i].internalError;
    }
    EXPECT_EQ(internal, 29);
}

// Calls every factory and checks that it refuses with its own row.
TEST(AbsentModulesTest, EveryFactoryRefusesWithItsRow)
{
    // Shared by reference among all the filter calls, which run only inside this test while these
    // locals are alive.
    std::vector<APTransfer> transfers;
    bool flag = false;
    Combine_Mode const mode{};
    // Each helper turns a factory of one signature into a call taking no arguments, so that calls
    // of every signature fit one std::function<void()> array. The factory pointer itself is
    // captured by value.
    auto filter = [&](AbsentFilterFactory* f) { return [=, &transfers, &flag] { f(nullptr, transfers, flag, false, mode, false, nullptr, 0, 0); }; };
    auto analysis = [](AbsentAnalysisFactory* f) { return [=] { f(nullptr, nullptr, 0, 0); }; };
    auto simple = [](AbsentSimpleFilterFactory* f) { return [=] { f(nullptr, false, nullptr, 0, 0); }; };
    auto effect = [](AbsentEffectFactory* f) { return [=] { f("x", nullptr, nullptr, 0); }; };
    auto output = [](AbsentOutputFactory* f) { return [=] { f(nullptr, 0); }; };
    // The name is kept beside each call so that a call list out of step with the table is caught
    // by name before that call runs.
    struct Call {
        char const* name;
        std::function<void()> call;
    } const calls[] = {
        {"new_iir", effect(new_iir)},
        {"new_denoise", simple(new_denoise)},
        {"new_clipping", simple(new_clipping)},
        {"new_subtract", simple(new_subtract)},
        {"new_fshift", simple(new_fshift)},
        {"new_vconv", filter(new_vconv)},
        {"new_fof", filter(new_fof)},
        {"new_fifof", filter(new_fifof)},
        {"new_surface", filter(new_surface)},
        {"new_comgab", filter(new_comgab)},
        {"new_gabarit", filter(new_gabarit)},
        {"new_harmony", filter(new_harmony)},
        {"new_envscal", filter(new_envscal)},
        {"new_breakpt", filter(new_breakpt)},
        {"new_bande", filter(new_bande)},
        {"new_ar", filter(new_ar)},
        {"new_formant_tenv", analysis(new_formant_tenv)},
        {"new_formant_ced", analysis(new_formant_ced)},
        {"new_formant", analysis(new_formant)},
        {"new_ced", analysis(new_ced)},
        {"new_f0p", analysis(new_f0p)},
        {"new_mask", analysis(new_mask)},
        {"new_pic", analysis(new_pic)},
        {"new_newfreeze", analysis(new_newfreeze)},
        {"new_freeze", analysis(new_freeze)},
        {"new_reass_fft", analysis(new_reass_fft)},
        {"new_gainfollow", effect(new_gainfollow)},
        {"new_envfollow", effect(new_envfollow)},
        {"new_tremolo", effect(new_tremolo)},
        {"new_oca_data_glottis", output(new_oca_data_glottis)},
        {"new_oca_data_mask", output(new_oca_data_mask)},
        {"new_oca_data_lpc", output(new_oca_data_lpc)},
        {"new_oca_data_formant", output(new_oca_data_formant)},
        {"new_oca_data_f0", output(new_oca_data_f0)},
        {"new_oca_data_complex", output(new_oca_data_complex)},
        {"new_oca_data_ampphase", output(new_oca_data_ampphase)},
        {"new_oca_data_ampfreq", output(new_oca_data_ampfreq)},
        {"new_oca_data_vuf", output(new_oca_data_vuf)},
        {"new_oca_data_transient", output(new_oca_data_transient)},
        {"new_ocanal_son", output(new_ocanal_son)},
        {"new_canal_data", [] { new_canal_data(nullptr, nullptr, nullptr, nullptr, 0, 0); }},
        {"new_canal_num_pos", [] { new_canal_num_pos(nullptr, nullptr, 0, 0); }},
        {"new_canal_num_num", [] { new_canal_num_num(nullptr, nullptr, 0, 0); }},
    };
    // Row i is paired with call i, so both lists must have the same count and the same order.
    ASSERT_EQ(std::size(calls), kAbsentModuleCount);
    for (std::size_t i = 0; i < kAbsentModuleCount; ++i) {
        AbsentModule const& row = kAbsentModules[i];
        Call const& c = calls[i];
        ASSERT_STREQ(c.name, row.factory);
        // A factory that returns is a failure. The type of exception caught tells which refusal
        // path the factory took.
        try {
            c.call();
            ADD_FAILURE() << row.factory << " returned";
        } catch (qvx_2_99_94::InternalError const& e) {
            EXPECT_TRUE(row.internalError) << row.factory;
            // The internal error's text is the row text behind a fixed prefix: a row text "abc"
            // must read "Quavix::InternalError::abc", with type EXC_INTERNAL and code -1.
            EXPECT_EQ(std::string(e.what()), std::string("Quavix::InternalError::") + row.text);
            EXPECT_EQ(e.getType(), qvx_2_99_94::EXC_INTERNAL);
            EXPECT_EQ(e.getCode(), -1);
        } catch (qvx_2_99_94::KernelExit const& e) {
            EXPECT_FALSE(row.internalError) << row.factory;
            // A kernel exit carries the row text unchanged and code -42.
            EXPECT_STREQ(e.what(), row.text);
            EXPECT_EQ(e.getCode(), -42);
        }
    }
}

} // namespace
