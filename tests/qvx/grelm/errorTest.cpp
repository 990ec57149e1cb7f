/*
 * Tests the texts that grelm::error builds. Every message starts with grelm error: . The
 * file-and-line form adds in file, the name and the line number before the text. The two-string
 * form sets the identifier that getErrId returns, which is empty in the other forms. Container
 * errors put the class name first and are cut to fit a fixed buffer.
 */
#include "grelm/error.h"

#include <gtest/gtest.h>

#include "grelm/GrelmVectorDC.h"

namespace {

TEST(GrelmErrorTest, FileAndLineMessages)
{
    // Negative and zero line numbers are printed as given.
    struct Case {
        int line;
        char const* expected;
    } const cases[] = {
        {12, "grelm error: in file f 12\nx"},
        {-7, "grelm error: in file f -7\nx"},
        {0, "grelm error: in file f 0\nx"},
    };
    for (Case const& c : cases) {
        grelm::error e("x", c.line, "f");
        EXPECT_STREQ(e.what(), c.expected);
        EXPECT_STREQ(e.getErrId(), "");
    }
}

TEST(GrelmErrorTest, TextAndIdentifierMessages)
{
    grelm::error plain("abc");
    EXPECT_STREQ(plain.what(), "grelm error: abc");
    EXPECT_STREQ(plain.getErrId(), "");

    char const withNewline[] = "abc\n";
    EXPECT_STREQ(grelm::error(withNewline).what(), "grelm error: abc\n");

    // A character array passes its characters up to the terminating zero.
    char const padded[16] = "ab";
    EXPECT_STREQ(grelm::error(padded).what(), "grelm error: ab");

    // The first argument is the identifier and the second the message text.
    grelm::error identified("grelm::error", "sorted");
    EXPECT_STREQ(identified.what(), "grelm error: sorted");
    EXPECT_STREQ(identified.getErrId(), "grelm::error");
}

TEST(GrelmErrorTest, CaughtAsStandardException)
{
    try {
        // GrelmError throws rather than returning a value, and what it throws can be caught as
        // std::exception.
        grelm::GrelmError("boom");
        FAIL();
    } catch (std::exception const& e) {
        EXPECT_STREQ(e.what(), "grelm error: boom");
    }
}

TEST(GrelmErrorTest, ContainerOrientationErrorNamesTheClass)
{
    grelm::Container::GrelmVectorDC<float> v;
    try {
        v.errout("adjustment of orientation failed for 2d argument object Vector<>::operator=(OBJS)", "\n");
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: GrelmVectorDC:: adjustment of orientation failed for 2d argument object "
                               "Vector<>::operator=(OBJS)\n");
    }
}

TEST(GrelmErrorTest, ContainerErrorStaysWithinItsBuffer)
{
    grelm::Container::GrelmVectorDC<float> v;
    std::string const longText(400, 'm');
    try {
        v.errout(longText.c_str(), "\n");
        FAIL();
    } catch (grelm::error const& e) {
        // The part after grelm error: , the class prefix and the text together, is cut to 199
        // characters, so the trailing newline is lost as well.
        EXPECT_EQ(std::string(e.what()).size(), std::string("grelm error: ").size() + 199);
    }
}

} // namespace
