/*
 * Checks URL::IsProbablyAWebsiteURL against a table of texts and expected verdicts. Texts with a
 * scheme, and host-and-path forms such as "a.b/c", count as web addresses. A bare host, a local
 * path, the empty text and several lookalikes do not.
 */
#include "common/URL.h"

#include <gtest/gtest.h>

TEST(URL, TellsWebAddressesFromPaths)
{
    struct Case {
        char const* text;
        bool expected;
    } const cases[] = {
        {"HTTPS://example.org/a", true},
        {"ftp:x", true},
        {"www.example.com/sofa/hrtf.sofa", true},
        {"www.example.com", false},
        {"me@example.com/x", false},
        {"my folder.com/x", false},
        {"www.example.online/x", false},
        {"/Users/me/hrtf.sofa", false},
        {"a.b/c", true},
        {"", false},
    };
    // Streaming c.text names the failing case in the test output.
    for (auto const& c : cases)
        EXPECT_EQ(kvx::URL::IsProbablyAWebsiteURL(c.text), c.expected) << c.text;
}
