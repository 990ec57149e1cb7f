/*
 * Tests QVXError and its subclasses. Each error carries a type number, a code and a message, and
 * what() returns the message as a prefix followed by two text parts. A default message is used
 * when both parts are null or empty. Further tests check clone, the copy constructor and
 * assignment, each of which must give the new object its own message buffer.
 */
#include "grelm/QVXError.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qvx_2_99_94;

TEST(QVXErrorTest, DefaultMessageWhenThereIsNoText)
{
    char const* const kDefault = "QVXError  exception without error message\n";
    QVXError plain;
    EXPECT_EQ(plain.getType(), 48);
    EXPECT_EQ(plain.getCode(), -1);
    EXPECT_STREQ(plain.what(), kDefault);
    // Null and empty parts are treated alike. A single non-empty part is enough to replace the
    // default.
    EXPECT_STREQ(QVXError(nullptr, nullptr, EXC_GENERAL, -1).what(), kDefault);
    EXPECT_STREQ(QVXError("", "", EXC_GENERAL, -1).what(), kDefault);
    EXPECT_STREQ(QVXError(nullptr, "x", EXC_GENERAL, -1).what(), "x");
    EXPECT_STREQ(QVXError("a", "b", EXC_LOGIC, 3).what(), "ab");
}

TEST(QVXErrorTest, ClassesCarryTypePrefixAndCode)
{
    struct Case {
        std::unique_ptr<QVXError> error;
        int type;
        int code;
        char const* message;
    };
    // Most subclasses put their own prefix before the text, and each has a one-text form and a
    // two-part form. OutOfMemory and KernelExit add no prefix, and KernelExit takes its code
    // first.
    Case cases[] = {
        {std::make_unique<ParameterFileError>("abc", 5), 20, 5, "Quavix::ParameterFileErrorabc"},
        {std::make_unique<ParameterFileError>("a", "b", -1), 20, -1, "Quavix::ParameterFileErrorab"},
        {std::make_unique<ParameterError>("abc", -1), 19, -1, "Quavix::Parameter Error::abc"},
        {std::make_unique<InternalError>("a", "b", -1), 33, -1, "Quavix::InternalError::ab"},
        {std::make_unique<OutBufUnderflow>("a", 2), 16, 2, "Quavix::Output buffer underflow::a"},
        {std::make_unique<OutOfMemory>("new_synthetiseur"), 21, -1, "new_synthetiseur"},
        {std::make_unique<OutOfMemory>("a", "b"), 21, -1, "ab"},
        {std::make_unique<KernelExit>(-42, "fatal"), 17, -42, "fatal"},
        {std::make_unique<LogicError>("l", EXC_LOGIC, -1), 32, -1, "l"},
        {std::make_unique<RunTimeError>(std::string("r"), EXC_GENERAL, 7), 48, 7, "r"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.error->getType(), c.type) << c.message;
        EXPECT_EQ(c.error->getCode(), c.code) << c.message;
        EXPECT_STREQ(c.error->what(), c.message);
    }
}

TEST(QVXErrorTest, CloneIsAPlainQVXErrorWithItsOwnMessage)
{
    KernelExit original(-42, "stop");
    // The clone keeps the type, code and text. Its what() points to a different buffer from the
    // original's.
    std::unique_ptr<QVXError> copy(original.clone());
    EXPECT_EQ(copy->getType(), 17);
    EXPECT_EQ(copy->getCode(), -42);
    EXPECT_STREQ(copy->what(), "stop");
    EXPECT_NE(copy->what(), original.what());

    bool caughtAsKernelExit = false;
    bool caughtAsQVXError = false;
    try {
        // The thrown object matches only the QVXError handler, not the KernelExit one.
        throw *copy;
    } catch (KernelExit const&) {
        caughtAsKernelExit = true;
    } catch (QVXError const& e) {
        caughtAsQVXError = true;
        EXPECT_STREQ(e.what(), "stop");
    }
    EXPECT_FALSE(caughtAsKernelExit);
    EXPECT_TRUE(caughtAsQVXError);
}

TEST(QVXErrorTest, CopiesOwnTheirMessages)
{
    InternalError a("x", -1);
    // Copy construction gives b its own buffer with the same text.
    InternalError b(a);
    EXPECT_NE(a.what(), b.what());
    EXPECT_STREQ(b.what(), "Quavix::InternalError::x");
    QVXError c;
    // Assigning a subclass to a plain QVXError copies both the message and the type.
    c = a;
    EXPECT_STREQ(c.what(), a.what());
    EXPECT_EQ(c.getType(), 33);

    try {
        throw ParameterError("bad", -1);
    } catch (std::exception const& e) {
        EXPECT_STREQ(e.what(), "Quavix::Parameter Error::bad");
    }
}

} // namespace
