/*
 * Checks the tables between names and codes: chainetocode reads module names with optional
 * suffixes, codetochaine gives the name back, and further tests cover masks, waveform names,
 * gabarit modes and FFT encodings, warnings for unknown names, and the removal of one filter
 * option from a name.
 */
#include "grelm/CodeNames.h"

#include <gtest/gtest.h>

#include "MessageCapture.h"
#include "QvxTestSupport.h"

namespace {

TEST(CodeNames, ModuleNamesWithAndWithoutOptions)
{
    struct Case {
        char const* name;
        int code;
    } const cases[] = {
        {"num-mem", 0x003},     {"tremolo", 0x603},      {"filter", 0x602},        {"gabarit-noex", 0x201},
        {"comgab-transp", 0x208}, {"breakpt-transp", 0x203}, {"envscal-ml-en", 0x20D}, {"envscal-noex", 0x20D},
        {"harmony", 0x202},     {"bande-noex", 0x200},   {"fifof-noex", 0x206},    {"clip-norm", 0x209},
        {"sub-det", 0x20C},     {"fshift-noex", 0x20B},  {"denoise", 0x20A},       {"f0p", 0x112},
        {"f0", 0x102},          {"tenv_inv", 0x11B},     {"pmul", 0x322},          {"raw", 0xA00},
        {"xyz", 0xB00},         {"clip-noex", 0x209}, {"clip-x", 0xB00},    {"", 0xB00},
    };
    // Unknown names, the empty name and an unknown suffix ("clip-x") map to 0xB00; some suffixes
    // keep the base code ("clip-norm" and "clip-noex" both give 0x209).
    for (Case const& c : cases)
        EXPECT_EQ(chainetocode(c.name), c.code) << c.name;
}

TEST(CodeNames, CodesPrintTheirNames)
{
    EXPECT_STREQ(codetochaine(MOD_FILTER), "iir");
    EXPECT_STREQ(codetochaine(MOD_ENVELOP), "envlop");
    EXPECT_STREQ(codetochaine(FIL_ENVSCAL), "envscal");
    // Some codes that chainetocode produces (0x208, 0x20A, 0xA00) have no name here and print as
    // "BADTYPE".
    for (int absent : {0x106, 0x108, 0x208, 0x20A, 0xA00, 0x999})
        EXPECT_STREQ(codetochaine(static_cast<ModuleTypesE>(absent)), "BADTYPE") << absent;
}

TEST(CodeNames, MasksWaveformsAndModes)
{
    EXPECT_EQ(chartomask("all"), 6);
    EXPECT_EQ(chartomask("weight"), 4);
    EXPECT_EQ(chartomask("AMP"), 8);
    EXPECT_STREQ(masktochar(MASK_ALL), "all");
    EXPECT_STREQ(masktochar(MASK_FREQ), "freq");
    // MASK_BAD prints as "all", the same as MASK_ALL.
    EXPECT_STREQ(masktochar(MASK_BAD), "all");
    EXPECT_STREQ(GABenum_to_string(GAB_AMP_REPLACE), "Amplitude only (replace)");
    EXPECT_EQ(ampliChaineToType("triangle"), 3);

    // The texts for invalid values come from the catalogue, so it is loaded first.
    qvx_test::loadBuiltCatalogue();
    EXPECT_STREQ(GABenum_to_string(static_cast<GabaritModeE>(9)), "invalid");
    EXPECT_STREQ(FFTencoding_to_string(0x0405), "amplitude and frequency");
    EXPECT_STREQ(FFTencoding_to_string(0x0800 | 0x80), "amplitude, frequency and phase");
    EXPECT_STREQ(FFTencoding_to_string(0x1400), "invalid");

    qvx_test::MessageCapture capture;
    // An unknown waveform gives 0 and prints a warning.
    EXPECT_EQ(ampliChaineToType("Sinus"), 0);
    EXPECT_NE(capture.output().find("WARNING: unknown modulation waveform"), std::string::npos) << capture.output();
}

TEST(CodeNames, FilterOptionsAreDetectedAndRemovedOnce)
{
    std::string name = "sub-det-det";
    bool found = false;
    // name is changed in place: one of the two "-det" is removed and name becomes "sub-det", which
    // the second call, finding no "-noex", returns unchanged.
    EXPECT_EQ(detect_filter_option(name, "-det", found), "sub-det");
    EXPECT_TRUE(found);
    EXPECT_EQ(detect_filter_option(name, "-noex", found), "sub-det");
    EXPECT_FALSE(found);
}

} // namespace
