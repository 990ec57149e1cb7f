/*
 * Tests how an OSC interface routes messages and bundles through a test processor. The processor
 * records each handled message, the flag it arrived with and every text posted to its listener, so
 * the tests can check several things: which messages ran, in what order, and what was reported.
 * The tests cover bundle processing, the message queue, queued file loads, ownership of the file
 * path searcher, and the "/set" and "/post" addresses. They also cover partial state, the
 * documentation texts and the index checks on snapshot addresses.
 */
#include "OscInterfaceTestProcessor.h"
#include "osc/OscAddressMap.h"
#include "OscTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using kvx::HostNotifier;
using kvx::MessageFlag;
using kvx::OscBundle;
using osc_test::bundleOf;
using osc_test::message;
using osc_test::TestProcessor;

namespace {

// Turns a StringArray into standard strings so that gtest can compare it with, and print it
// beside, a vector of expected lines.
std::vector<std::string> linesOf(kvx::StringArray const& lines)
{
    std::vector<std::string> texts;
    for (kvx::String const& line : lines)
        texts.push_back(line.ToStdString());
    return texts;
}

} // namespace

TEST(OscInterface, BundleGoesOnPastAnUnsupportedMessage)
{
    TestProcessor processor;
    // The unsupported message in the middle makes the bundle return false, yet both messages
    // around it still take effect.
    EXPECT_FALSE(processor.processBundle(bundleOf({"/gain 0.5", "/nothing 1", "/label x"}), MessageFlag::normal));
    EXPECT_EQ(processor.gain, 0.5);
    EXPECT_EQ(processor.label, "x");
    ASSERT_EQ(processor.listener.posts.size(), 1u);
    EXPECT_EQ(processor.listener.posts[0].kind, HostNotifier::Notification::error);
    // An unsupported message is reported as an error that quotes the message as text.
    EXPECT_EQ(processor.listener.posts[0].text, "when processing \"/nothing 1\". Reason: unsupported message ?");
}

TEST(OscInterface, HandlerExceptionsAreReportedPerMessage)
{
    TestProcessor processor;
    LogCapture quiet;
    // The cases are a reason that gets the usual prefix, a reason that already starts with "when
    // processing" and is posted as is, an empty reason that gets no "Reason:" part, and a warning.
    // The last message still runs after all of them.
    OscBundle const bundle = bundleOf({"/throw \"disk full\"", "/throw \"when processing it already said so\"",
                                       "/throw \"\"", "/warn", "/gain 2"});
    EXPECT_FALSE(processor.processBundle(bundle, MessageFlag::normal));
    EXPECT_EQ(processor.gain, 2.0);
    EXPECT_EQ(processor.listener.texts(),
              (std::vector<std::string>{"when processing \"/throw \"disk full\"\". Reason: disk full",
                                        "when processing it already said so", "when processing \"/throw \"\"\"",
                                        "when processing \"/warn\". Reason: careful"}));
    // The empty reason is still posted as an error, while "/warn" is posted as a warning.
    EXPECT_EQ(processor.listener.posts[2].kind, HostNotifier::Notification::error);
    EXPECT_EQ(processor.listener.posts[3].kind, HostNotifier::Notification::warning);
}

TEST(OscInterface, ForeignExceptionEndsTheBundle)
{
    TestProcessor processor;
    // Only the interface's own exceptions are caught per message: the int thrown by "/fatal"
    // leaves processBundle, so "/gain 2" never runs and the gain stays 1.
    EXPECT_THROW(processor.processBundle(bundleOf({"/gain 1", "/fatal", "/gain 2"}), MessageFlag::normal), int);
    EXPECT_EQ(processor.gain, 1.0);
}

TEST(OscInterface, NestedBundlesRunInPlaceWithTheSameFlag)
{
    TestProcessor processor;
    OscBundle outer = bundleOf({"/label a"});
    // The inner bundle sits between the outer bundle's two messages and must run there, not after
    // them.
    outer.Add(bundleOf({"/gain 3", "/unknown"}));
    outer.Add(message("/label b"));
    EXPECT_FALSE(processor.processBundle(outer, MessageFlag::setPrefixRemoved));
    EXPECT_EQ(processor.handled, (std::vector<std::string>{"/label \"a\"", "/gain 3", "/unknown", "/label \"b\""}));
    EXPECT_TRUE(std::all_of(processor.flags.begin(), processor.flags.end(),
                            [](MessageFlag flag) { return flag == MessageFlag::setPrefixRemoved; }));
    // The single post comes from "/unknown" inside the nested bundle.
    EXPECT_EQ(processor.listener.posts.size(), 1u);

    // An empty bundle has nothing to refuse, so it returns true and posts nothing.
    EXPECT_TRUE(processor.processBundle(OscBundle(), MessageFlag::normal));
    EXPECT_EQ(processor.listener.posts.size(), 1u);
}

TEST(OscInterface, SingleMessageReportsUnhandledAndLetsExceptionsThrough)
{
    TestProcessor processor;
    // Unlike a bundle, a single message handed to ProcessMessageOrBundle lets a handler's
    // std::runtime_error pass through, although it still reports a message that nothing handles.
    EXPECT_FALSE(processor.ProcessMessageOrBundle(message("/nothing"), MessageFlag::normal));
    EXPECT_EQ(processor.listener.texts(),
              std::vector<std::string>{"when processing \"/nothing\". Reason: unsupported message ?"});
    EXPECT_THROW(processor.ProcessMessageOrBundle(message("/throw \"x\""), MessageFlag::normal), std::runtime_error);
}

TEST(OscInterface, QueueRunsEverythingInOrderOnce)
{
    TestProcessor processor;
    // An empty queue counts as fully handled.
    EXPECT_TRUE(processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false));
    processor.AddToQueue(message("/gain 1"));
    OscBundle later = bundleOf({"/label q", "/gain 2"});
    // The time tag here does not hold the bundle back: its messages run in the same pass as the
    // message queued before it.
    later.SetTimeTag(0x123456789ULL);
    processor.AddToQueue(later);
    EXPECT_TRUE(processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, true));
    EXPECT_EQ(processor.handled, (std::vector<std::string>{"/gain 1", "/label \"q\"", "/gain 2"}));
    // The pass emptied the queue, so running it again handles nothing more: the count stays at 3.
    EXPECT_TRUE(processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false));
    EXPECT_EQ(processor.handled.size(), 3u);

    processor.AddToQueue(message("/unknown"));
    // An unhandled message in the queue makes the pass return false.
    EXPECT_FALSE(processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false));
}

// A preset load or a snapshot import waiting in the audio thread's queue has
// its file read when it is queued: the thread that runs the queue opens no
// file. Files gone before the queue runs change nothing; what the load would
// have reported then, it reports in its place among the queued messages.
TEST(OscInterface, QueuedFileLoadsAreReadWhenQueued)
{
    // Each case names a file and its content, where an empty file name means the file is never
    // written. It also names the message that loads the file.
    struct Case {
        char const* name;
        char const* file;
        char const* content;
        char const* message;
    };
    std::vector<Case> const cases = {
        {"preset", "p.txt", "/gain 3\n/label p\n", "/preset/load"},
        {"preset with a refused line", "r.txt", "/gain 5\n/unknown 1\n", "/preset/recall"},
        {"imported preset", "i.txt", "/label i\n", "/preset/import"},
        {"missing preset", "", "", "/preset/load"},
        {"not a preset", "tone.wav", "RIFF", "/preset/load"},
        {"snapshots",
         "s.txt",
         "/snapshot/number 1\n/snapshot/1/name \"imported\"\n/snapshot/1/message/number 1\n"
         "/snapshot/1/message/1/gain 4\n",
         "/snapshot/import"},
        {"missing snapshots", "", "", "/snapshot/import"},
    };
    // Everything a run leaves behind that the queued and the immediate run must agree on.
    struct Outcome {
        std::vector<std::string> handled;
        std::vector<std::string> posts;
        double gain;
        std::string label;
        unsigned long snapshots;
    };
    osc_test::TemporaryHome home;
    auto const run = [&home](Case const& c, bool queued) {
        // A case with no file still needs a path, and "absent.txt" is never written, so the load
        // finds nothing there.
        std::filesystem::path const path = home.path() / (*c.file != 0 ? c.file : "absent.txt");
        if (*c.file != 0)
            testing_support::writeFile(path, c.content);
        std::string const text = std::string(c.message) + " \"" + path.string() + "\"";
        TestProcessor processor;
        LogCapture quiet;
        if (queued) {
            processor.AddToQueue(message(text.c_str()));
            // The file is removed after queuing and before the queue runs, so the queued run can
            // only succeed if the file was read when the message was added.
            std::filesystem::remove(path);
            processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false);
        } else {
            processor.processBundle(bundleOf({text.c_str()}), MessageFlag::normal);
        }
        // The load time differs from run to run.
        std::vector<std::string> posts;
        for (std::string const& post : processor.listener.texts())
            posts.push_back(post.substr(0, post.find(" (in ")));
        return Outcome{processor.handled, posts, processor.gain, processor.label,
                       processor.GetSnapshotManager().GetNumSnapshots()};
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome const atOnce = run(c, false);
        Outcome const queued = run(c, true);
        EXPECT_EQ(std::tie(queued.handled, queued.posts), std::tie(atOnce.handled, atOnce.posts));
        EXPECT_EQ(std::tie(queued.gain, queued.label, queued.snapshots),
                  std::tie(atOnce.gain, atOnce.label, atOnce.snapshots));
        // Guards against a case that would pass trivially: each case must post something or import
        // snapshots. For example, "missing preset" passes through its error post.
        EXPECT_FALSE(atOnce.posts.empty() && atOnce.snapshots == 0) << "the case shows nothing";
    }
}

namespace {

// Counts its own destructions through a reference, so the test can see when the processor deletes
// a searcher it was given.
class CountingSearcher : public kvx::FilePathSearcher {
public:
    explicit CountingSearcher(int& deletions) : deletions(deletions) {}
    ~CountingSearcher() override { ++deletions; }
    kvx::String SearchInPath(kvx::String const& name) override { return "/found/" + name; }

private:
    int& deletions;
};

} // namespace

TEST(OscInterface, OwnsItsFilePathSearcher)
{
    osc_test::TemporaryHome home;
    int deletions = 0;
    {
        TestProcessor processor;
        // The processor takes the raw pointer and from then on deletes it itself.
        processor.SetFilePathSearcher(new CountingSearcher(deletions));
        EXPECT_EQ(processor.SearchInPath("a.wav"), "/found/a.wav");
        processor.SetFilePathSearcher(new CountingSearcher(deletions));
        // Setting a new searcher deletes the old one.
        EXPECT_EQ(deletions, 1);
        processor.SetFilePathSearcher(nullptr);
        EXPECT_EQ(deletions, 2);
        // With no searcher set, SearchInPath still answers: it drops the surrounding double quotes
        // and keeps the space inside.
        EXPECT_EQ(processor.SearchInPath("\"/tmp/a b.wav\"").ToStdString(), "/tmp/a b.wav");
        processor.SetFilePathSearcher(new CountingSearcher(deletions));
    }
    // Destroying the processor deletes the searcher it still held, which makes three deletions in
    // all.
    EXPECT_EQ(deletions, 3);
}

TEST(OscInterface, SetPrefixIsRemovedAndTheMessageDeliveredAgain)
{
    TestProcessor processor;
    EXPECT_TRUE(processor.ProcessMessage(message("/set/gain 0.5"), MessageFlag::normal));
    // Repeated "/set" prefixes are all removed before delivery, and each message arrives once with
    // the setPrefixRemoved flag.
    EXPECT_TRUE(processor.ProcessMessage(message("/set/set/label x"), MessageFlag::normal));
    EXPECT_EQ(processor.gain, 0.5);
    EXPECT_EQ(processor.label, "x");
    EXPECT_EQ(processor.handled, (std::vector<std::string>{"/gain 0.5", "/label \"x\""}));
    EXPECT_EQ(processor.flags, (std::vector<MessageFlag>{MessageFlag::setPrefixRemoved, MessageFlag::setPrefixRemoved}));

    // A bare "/set", with nothing after the prefixes, and a plain "/gain" message are not routed
    // by the level-0 router.
    EXPECT_FALSE(osc_test::routedByLevel(processor, 0, message("/set")));
    EXPECT_FALSE(osc_test::routedByLevel(processor, 0, message("/set/set")));
    EXPECT_FALSE(osc_test::routedByLevel(processor, 0, message("/gain 1")));
}

TEST(OscInterface, ManySetPrefixesDoNotRecurseOncePerToken)
{
    TestProcessor processor;
    std::string address;
    // 200000 prefixes make an address of 800000 characters plus "/gain". One recursion per prefix
    // would go that deep, so the test shows that the prefixes are removed without that depth.
    for (int i = 0; i < 200000; ++i)
        address += "/set";
    kvx::OscMessage deep{kvx::OscAddressPattern(kvx::String(address + "/gain"))};
    deep.Add(4.0);
    EXPECT_TRUE(processor.ProcessMessage(deep, MessageFlag::normal));
    EXPECT_EQ(processor.gain, 4.0);
}

TEST(OscInterface, PostMessagesPrintTheStateAndTheDocumentation)
{
    TestProcessor processor;
    processor.gain = 0.25;
    EXPECT_TRUE(processor.ProcessMessage(message("/post/state"), MessageFlag::normal));
    // "/post/state" posts the current state one message per line, and the gain it shows is the
    // value set directly above.
    EXPECT_EQ(processor.listener.texts(), (std::vector<std::string>{"/gain 0.25", "/loop 0", "/label \"none\""}));

    processor.listener.posts.clear();
    processor.GetSnapshotManager().AddNewSnapshot(false);
    EXPECT_TRUE(processor.ProcessMessage(message("/post/status/withsnapshots"), MessageFlag::normal));
    // The "withsnapshots" form posts the same state lines, then the snapshot lines for the one
    // snapshot added above, which holds no messages.
    EXPECT_EQ(processor.listener.texts(),
              (std::vector<std::string>{"/gain 0.25", "/loop 0", "/label \"none\"", "/snapshot/number 1",
                                        "/snapshot/indices 1", "/snapshot/1/name \"untitled 1\"",
                                        "/snapshot/1/message/number 0"}));

    processor.listener.posts.clear();
    EXPECT_TRUE(processor.ProcessMessage(message("/post/version"), MessageFlag::normal));
    // "/post/version" is handled but posts nothing to this listener.
    EXPECT_TRUE(processor.listener.posts.empty());
    // "/post/state" with an argument and an unknown "/post" address are not routed.
    EXPECT_FALSE(osc_test::routedByLevel(processor, 0, message("/post/state 1")));
    EXPECT_FALSE(osc_test::routedByLevel(processor, 0, message("/post/other")));

    EXPECT_TRUE(processor.ProcessMessage(message("/post/doc"), MessageFlag::normal));
    // "/post/doc" posts the documentation that includes the generic messages, line by line.
    EXPECT_EQ(processor.listener.texts(), linesOf(processor.GetOscDocumentation(true).ToStringArray(false)));
}

TEST(OscInterface, PostSymbolsListsTheAddressCacheSorted)
{
    TestProcessor processor;
    // Looking up an unknown address with operator[] adds it to the global symbol cache.
    kvx::OscAddressMap::GetGlobalSymbols()["/zz/last"];
    kvx::OscAddressMap::GetGlobalSymbols()["/AA/first"];
    EXPECT_TRUE(processor.ProcessMessage(message("/post/symbols"), MessageFlag::normal));
    std::vector<std::string> const lines = processor.listener.texts();
    auto const first = std::find(lines.begin(), lines.end(), "/AA/first");
    auto const last = std::find(lines.begin(), lines.end(), "/zz/last");
    ASSERT_NE(first, lines.end());
    ASSERT_NE(last, lines.end());
    // The uppercase entry comes first in the sorted output, although it was added after the
    // lowercase one.
    EXPECT_LT(first, last);
}

TEST(OscInterface, PartialStateKeepsMessagesUnderAnyPrefixOnce)
{
    TestProcessor processor;
    auto const part = [&](std::initializer_list<std::string> prefixes) {
        return osc_test::linesOf(processor.GetPartialStateAsOscBundle(kvx::StringArray::FromCArray(prefixes)));
    };
    // "/gain" is listed twice but its message appears once, in state order.
    EXPECT_EQ(part({"/gain", "/gain", "/label"}), (std::vector<std::string>{"/gain 0", "/label \"none\""}));
    // An empty prefix list selects the whole state.
    EXPECT_EQ(part({}), osc_test::linesOf(processor.GetStateAsOscBundle()));
    // A prefix that matches no state message gives an empty bundle.
    EXPECT_TRUE(part({"/dsp"}).empty());
}

// The common messages' documentation is part of the player's expected text
// (AudioFilePlayerDocumentationTest); a bare interface documents nothing of
// its own.
TEST(OscInterface, WithoutTheGenericMessagesNothingIsDocumented)
{
    TestProcessor processor;
    // The flag includes the generic messages. Without them, this bare interface has nothing to
    // document.
    EXPECT_TRUE(processor.GetOscDocumentation(false).IsEmpty());
    EXPECT_FALSE(processor.GetOscDocumentation(true).IsEmpty());
}

TEST(OscInterface, BaseObjectTextsAreEmpty)
{
    TestProcessor processor;
    EXPECT_EQ(processor.GetMaxMspDigest(), "");
    // The complete description is two line breaks around empty parts, since the base object gives
    // no text.
    EXPECT_EQ(processor.GetMaxMspCompleteDescription(), "<br/><br/>");
    EXPECT_EQ(processor.GetMaxMspSeeAlso(), "");
}

TEST(OscInterface, IndexErrorsNameTheMissingItem)
{
    kvx::OscAddress const root("/snapshot");
    kvx::Vector<unsigned int> indices;
    auto const errorFor = [&](char const* text) {
        return osc_test::errorOf([&] { kvx::OscInterface::DetectIndexErrorNonContiguous(message(text), root, indices); });
    };
    // With no indices, a wildcard in the index position gets an error that says there is nothing
    // to match at all.
    EXPECT_EQ(errorFor("/snapshot/*/recall"), "there is no snapshot");
    EXPECT_EQ(errorFor("/snapshot/?/recall"), "there is no snapshot");
    EXPECT_EQ(errorFor("/snapshot/7/recall"), "invalid snapshot index \"7\" ?");
    // Addresses with no index position under the root are not index errors.
    EXPECT_EQ(errorFor("/snapshot/foo"), "");
    EXPECT_EQ(errorFor("/snapshot"), "");
    indices.PushBack(7);
    EXPECT_EQ(errorFor("/snapshot/7/recall"), "");
    // Once one index exists, the wildcard matches it.
    EXPECT_EQ(errorFor("/snapshot/*/recall"), "");
    // A negative index is never valid.
    EXPECT_EQ(errorFor("/snapshot/-2/recall"), "invalid snapshot index \"-2\" ?");
    // 2^32 + 7 and -(2^32 - 7) are not 7, whatever their low 32 bits.
    EXPECT_EQ(errorFor("/snapshot/4294967303/recall"), "invalid snapshot index \"4294967303\" ?");
    EXPECT_EQ(errorFor("/snapshot/-4294967289/recall"), "invalid snapshot index \"-4294967289\" ?");
    // The largest unsigned 32-bit value is a valid index when present, yet "-1", whose low 32 bits
    // are the same, is still refused.
    indices.PushBack(4294967295u);
    EXPECT_EQ(errorFor("/snapshot/4294967295/recall"), "");
    EXPECT_EQ(errorFor("/snapshot/-1/recall"), "invalid snapshot index \"-1\" ?");
}
