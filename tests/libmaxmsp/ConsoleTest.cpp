/*
 * Checks how the Max console binding posts text. Long texts go out in marked chunks, blank texts
 * are dropped, error lines get the atoms' text appended, and host notifications show a prefix for
 * their kind. Each check reads only the lines posted since the previous read.
 */
#include "BindingFixture.h"

#include "maxmsp/Console.h"
#include "maxmsp/MaxMspConsole.h"
#include "maxmsp/ReportQueue.h"

#include <gmock/gmock.h>

using maxmsp::Console;
using testing::ElementsAre;
using testing::IsEmpty;

namespace maxmsptest {

namespace {

class ConsoleTest : public BindingFixture {};

TEST_F(ConsoleTest, LongTextsGoOutInMarkedChunks)
{
    struct Case {
        size_t length;
        std::vector<size_t> chunkBytes; // bytes of the text in each host call
    };
    // A text of up to 2047 bytes goes out in one host call. From 2048 bytes on, it is cut into
    // 2000-byte chunks, so 5000 bytes give 2000, 2000 and 1000.
    for (Case const& c : {Case{2047, {2047}}, Case{2048, {2000, 48}}, Case{5000, {2000, 2000, 1000}}}) {
        SCOPED_TRACE(c.length);
        std::string text;
        for (size_t i = 0; i < c.length; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        Console::postMessage(nullptr, text);
        std::vector<maxhost::ConsoleLine> lines = session->takeConsole();
        ASSERT_EQ(lines.size(), c.chunkBytes.size());
        size_t offset = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
            std::string expected = text.substr(offset, c.chunkBytes[k]);
            offset += c.chunkBytes[k];
            // Every chunk but the first starts with " ... ", and every chunk but the last ends
            // with " ...". Each host line also ends in one blank.
            if (lines.size() > 1 && k > 0)
                expected = " ... " + expected;
            if (lines.size() > 1 && k + 1 < lines.size())
                expected += " ...";
            EXPECT_EQ(lines[k].text, expected + " ") << "chunk " << k;
        }
    }
}

TEST_F(ConsoleTest, BlankTextsPostNothing)
{
    // Neither an empty text nor a text of only blanks and a tab posts any line.
    Console::postError(nullptr, "");
    Console::postWarning(nullptr, "   \t");
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(ConsoleTest, ErrorWithAtomsAddsTheirText)
{
    t_atom atoms[2]{};
    atom_setlong(&atoms[0], 1);
    atom_setsym(&atoms[1], gensym("foo"));
    maxmsp::post_error_message(nullptr, 2, atoms, "bad");
    maxmsp::post_error_message(nullptr, 0, nullptr, "bad");
    // The atoms' text follows the message after a blank, so with no atoms the line ends in two
    // blanks.
    EXPECT_THAT(console(), ElementsAre("error: bad 1 foo ", "error: bad  "));
}

// Owner and NoProcessor give MaxMspConsole only what this test needs: a report queue, and a
// listener removal that does nothing.
struct Owner {
    maxmsp::ReportQueue* reports;
};

struct NoProcessor {
    void RemoveHostListener(kvx::HostNotifier::Listener*) {}
};

TEST_F(ConsoleTest, NotificationsShowWithThePrefixOfTheirKind)
{
    maxhost::Box& box = probe();
    maxmsp::ReportQueue reports(box.object());
    Owner owner{&reports};
    maxmsp::MaxMspConsole<Owner, NoProcessor> listener(&owner, nullptr);
    kvx::HostNotifier notifier;
    using Kind = kvx::HostNotifier::Notification;
    struct Case {
        Kind kind;
        char const* text;
        char const* shown;
    };
    // Texts starting "when processing" gain "warning occurred " or "error occurred ". "unknown
    // error occurred" stays as it is, other errors gain "error occurred: ", and bug reports take
    // the "bug: " prefix.
    Case const cases[] = {
        {Kind::message, "file saved", "bindingprobe: file saved "},
        {Kind::warning, "when processing \"/a\"", "bindingprobe: warning: warning occurred when processing \"/a\" "},
        {Kind::warning, "low level", "bindingprobe: warning: low level "},
        {Kind::error, "when processing \"/a\". Reason: x", "bindingprobe: error: error occurred when processing \"/a\". Reason: x "},
        {Kind::error, "unknown error occurred", "bindingprobe: error: unknown error occurred "},
        {Kind::error, "disk full", "bindingprobe: error: error occurred: disk full "},
        {Kind::bugReport, "when processing x", "bindingprobe: bug: when processing x "},
    };
    for (Case const& c : cases) {
        listener.Post(notifier, c.kind, c.text);
        EXPECT_THAT(console(), ElementsAre(c.shown));
    }
}

} // namespace

} // namespace maxmsptest
