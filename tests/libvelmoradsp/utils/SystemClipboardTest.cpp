#include "utils/SystemClipboard.h"

#include <gtest/gtest.h>

using kvx::String;
using kvx::SystemClipboard;

// Tests the process-wide clipboard text of SystemClipboard. Without a provider it keeps the last
// text copied; an installed provider receives copies and answers reads until it is removed. The
// second test relies on that state: text copied before installing must come back after the
// provider is removed.
TEST(SystemClipboard, HoldsTheLastTextCopied)
{
    SystemClipboard::CopyTextToClipboard("/gain 0.5");
    EXPECT_EQ(SystemClipboard::GetTextFromClipboard(), String("/gain 0.5"));
    SystemClipboard::CopyTextToClipboard("");
    EXPECT_EQ(SystemClipboard::GetTextFromClipboard(), String());
}

TEST(SystemClipboard, AnInstalledProviderTakesOverAndItsFailuresStayInside)
{
    struct Desktop : SystemClipboard::Provider {
        String text;
        bool refuse = false;
        void CopyText(String const& t) override
        {
            if (refuse)
                throw std::runtime_error("no display");
            text = t;
        }
        String GetText() override { return text; }
    } desktop;

    SystemClipboard::CopyTextToClipboard("kept in the process");
    SystemClipboard::InstallProvider(&desktop);
    SystemClipboard::CopyTextToClipboard("to the desktop");
    EXPECT_EQ(desktop.text, String("to the desktop"));
    // A provider that throws: the exception does not leave CopyTextToClipboard, and reads still
    // return the provider's previous text.
    desktop.refuse = true;
    SystemClipboard::CopyTextToClipboard("refused");
    EXPECT_EQ(SystemClipboard::GetTextFromClipboard(), String("to the desktop"));
    SystemClipboard::InstallProvider(nullptr);
    EXPECT_EQ(SystemClipboard::GetTextFromClipboard(), String("kept in the process"));
}
