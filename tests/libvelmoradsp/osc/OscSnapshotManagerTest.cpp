/*
 * Exercises OscSnapshotManager inside a TestProcessor. Snapshots are stored states kept in a list
 * by position, each with a title and a numeric index that /snapshot messages use to name it. The
 * Fixture holds the processor, a reference to its manager and a CountingListener that counts
 * change notices; send lets failures throw, while deliver runs a bundle and posts them. The tests
 * cover how indices are chosen and checked, export and import, messages to single snapshots,
 * interpolation, recursion bounds, count limits and recalls queued for the audio thread.
 */
#include "FileSizeLimit.h"
#include "OscTestSupport.h"
#include "OscInterfaceTestProcessor.h"
#include "osc/OscNestedLoadGuard.h"
#include "osc/OscSnapshotManager.h"
#include "utils/SystemClipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvx::MessageFlag;
using kvx::OscSnapshotManager;
using osc_test::bundleOf;
using osc_test::linesOf;
using osc_test::message;
using osc_test::TemporaryHome;
using osc_test::TestProcessor;

namespace {

class CountingListener : public OscSnapshotManager::Listener {
public:
    // Counts every SnapshotChanged notice, so the tests can check how many changes were told.
    void SnapshotChanged(kvx::OscInterface&) override { ++changes; }
    int changes = 0;
};

// A processor with its snapshot manager and a listener on it.
struct Fixture {
    // Members are built in declaration order, so processor exists before manager binds to it, and
    // the listener is added only once every member exists.
    Fixture() { manager.AddListener(&listener); }

    // Errors from ProcessMessage reach the caller as exceptions, which errorOf and EXPECT_THROW
    // rely on.
    bool send(char const* text) { return processor.ProcessMessage(message(text), MessageFlag::normal); }
    // As a bundle does it: failures are reported, not thrown.
    bool deliver(std::initializer_list<char const*> texts)
    {
        return processor.processBundle(bundleOf(texts), MessageFlag::normal);
    }
    // Indices in list order, position 0 first.
    std::vector<unsigned int> indices() const
    {
        std::vector<unsigned int> all;
        for (unsigned int const index : manager.GetIndices())
            all.push_back(index);
        return all;
    }
    // Titles in list order, looked up by position from 0.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> all;
        for (unsigned long p = 0; p < manager.GetNumSnapshots(); ++p)
            all.push_back(manager.GetSnapshotTitle(p).ToStdString());
        return all;
    }

    TestProcessor processor;
    OscSnapshotManager& manager = processor.GetSnapshotManager();
    CountingListener listener;
};

} // namespace

TEST(OscSnapshotManager, NewSnapshotsTakeTheLowestFreeIndex)
{
    Fixture f;
    f.processor.gain = 0.5;
    // true fills the snapshot with the current state, and false leaves it empty.
    f.manager.AddNewSnapshot(true);
    f.manager.AddNewSnapshot(false);
    f.manager.AddNewSnapshot(false);
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"untitled 1", "untitled 2", "untitled 3"}));
    EXPECT_EQ(linesOf(f.manager.GetSnapshotContent(0)), linesOf(f.processor.GetStateAsOscBundle()));
    EXPECT_TRUE(f.manager.GetSnapshotContent(1).IsEmpty());
    // The snapshot at position 1 carries index 2, and its bundle addresses use that index.
    EXPECT_EQ(linesOf(f.manager.GetSnapshot(1).GetAsOscBundle()),
              (std::vector<std::string>{"/snapshot/2/name \"untitled 2\"", "/snapshot/2/message/number 0"}));

    // Removing index 2 frees it, so the next new snapshot takes index 2 and is appended after
    // index 3.
    EXPECT_TRUE(f.manager.RemoveSnapshot(1));
    f.manager.AddNewSnapshot(false);
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{1, 3, 2}));
    // Five changes: three adds, one removal and one more add.
    EXPECT_EQ(f.listener.changes, 5);
}

TEST(OscSnapshotManager, BundlesNameEveryMessageUnderTheSnapshot)
{
    Fixture f;
    // With no snapshots the bundle holds a count of 0 and an index list with no values.
    EXPECT_EQ(linesOf(f.manager.GetAsOscBundle()), (std::vector<std::string>{"/snapshot/number 0", "/snapshot/indices"}));
    for (int i = 0; i < 3; ++i)
        f.manager.AddNewSnapshot(false);
    f.manager.SetSnapshotTitle(2, "a");
    f.manager.GetSnapshot(2).content = bundleOf({"/gain 0.5"});
    // Content messages are numbered from 1 under message/, after the name and the message count.
    EXPECT_EQ(linesOf(f.manager.GetSnapshot(2).GetAsOscBundle()),
              (std::vector<std::string>{"/snapshot/3/name \"a\"", "/snapshot/3/message/number 1",
                                        "/snapshot/3/message/1/gain 0.5"}));
    EXPECT_EQ(linesOf(f.manager.GetAsOscBundle())[1], "/snapshot/indices 1 2 3");
}

TEST(OscSnapshotManager, ExportedSnapshotsComeBackExactly)
{
    TemporaryHome home;
    Fixture f;
    for (double gain : {0.25, 0.5, 0.75}) {
        f.processor.gain = gain;
        // /snapshot/add stores the current gain in a new snapshot.
        EXPECT_TRUE(f.send("/snapshot/add"));
    }
    EXPECT_TRUE(f.send("/snapshot/2/name \"second one\""));
    EXPECT_TRUE(f.send("/snapshot/indices 4 9 2"));
    std::vector<std::string> const exported = linesOf(f.manager.GetAsOscBundle());
    EXPECT_TRUE(f.send("/snapshot/export all"));
    std::string const path = (home.presets() / "all.txt").string();
    EXPECT_EQ(f.processor.listener.texts().back(), "file saved: \"" + (home.presets() / "all").string() + "\"");

    // Clear and then import restore the indices, the titles and every exported line.
    EXPECT_TRUE(f.send("/snapshot/clear"));
    EXPECT_EQ(f.manager.GetNumSnapshots(), 0u);
    EXPECT_TRUE(f.send(("/snapshot/import \"" + path + "\"").c_str()));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{4, 9, 2}));
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"untitled 1", "second one", "untitled 3"}));
    EXPECT_EQ(linesOf(f.manager.GetAsOscBundle()), exported);

    // Into an interface holding more snapshots: the extra ones go, the others are overwritten.
    Fixture other;
    // Of five full snapshots, three are overwritten by the imported ones and the other two are
    // removed.
    for (int i = 0; i < 5; ++i)
        other.manager.AddNewSnapshot(true);
    EXPECT_TRUE(other.send(("/snapshot/import \"" + path + "\"").c_str()));
    EXPECT_EQ(linesOf(other.manager.GetAsOscBundle()), exported);
}

TEST(OscSnapshotManager, AddNumberAndIndicesMessages)
{
    Fixture f;
    EXPECT_TRUE(f.send("/snapshot/add"));
    // An argument to add becomes the title; without one the title is untitled plus the index.
    EXPECT_TRUE(f.send("/snapshot/add x"));
    EXPECT_TRUE(f.send("/snapshot/add"));
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"untitled 1", "x", "untitled 3"}));
    // Setting the count to 1 drops the later snapshots.
    EXPECT_TRUE(f.send("/snapshot/number 1"));
    EXPECT_EQ(f.indices(), std::vector<unsigned int>{1});
    EXPECT_TRUE(f.send("/snapshot/add"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{1, 2}));

    // A float that holds a whole number is accepted as a count.
    EXPECT_TRUE(f.send("/snapshot/number 3.0"));
    EXPECT_EQ(f.manager.GetNumSnapshots(), 3u);
    int const changes = f.listener.changes;
    // Changing only the indices sends no change notice.
    EXPECT_TRUE(f.send("/snapshot/indices 4 9 3"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{4, 9, 3}));
    EXPECT_EQ(f.listener.changes, changes);

    // A fractional count, a negative count and an unknown verb are each refused and posted, and
    // the bundle returns false.
    EXPECT_FALSE(f.deliver({"/snapshot/number 2.5", "/snapshot/number -1", "/snapshot/foo"}));
    EXPECT_EQ(f.processor.listener.texts(),
              (std::vector<std::string>{"when processing \"/snapshot/number 2.5\". Reason: unsupported message ?",
                                        "when processing \"/snapshot/number -1\". Reason: unsupported message ?",
                                        "when processing \"/snapshot/foo\". Reason: unsupported message ?"}));
}

// Two snapshots of one index would both take its messages, and a preset
// saved then would rename them when loaded: such indices are refused whole.
TEST(OscSnapshotManager, IndicesGivenTwiceAreRefused)
{
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.manager.AddNewSnapshot(false);
    struct Case {
        char const* indices;
        char const* twice;
    } const cases[] = {{"/snapshot/indices 2 2 3", "2"}, {"/snapshot/indices 1 3 3", "3"}, {"/snapshot/indices 5 6 5", "5"}};
    // Each list repeats one index, so the whole message is refused with that index named, and the
    // indices stay 1 2 3.
    for (Case const& c : cases) {
        EXPECT_FALSE(f.deliver({c.indices})) << c.indices;
        EXPECT_EQ(f.processor.listener.texts().back(), "when processing \"" + std::string(c.indices)
                                                            + "\". Reason: duplicate snapshot index \"" + c.twice
                                                            + "\" : every snapshot needs an index of its own")
            << c.indices;
        EXPECT_EQ(f.indices(), (std::vector<unsigned int>{1, 2, 3})) << c.indices;
    }
    // Swapping is not sharing.
    EXPECT_TRUE(f.send("/snapshot/indices 2 1 3"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{2, 1, 3}));
    // After the swap, index 1 names the snapshot at position 1, so that snapshot's title changes.
    EXPECT_TRUE(f.send("/snapshot/1/name one"));
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"untitled 1", "one", "untitled 3"}));
}

// An index is a whole number from 0 to 2^32 - 1, one per snapshot: a value
// past that range is not wrapped into it, and a value that is no index or a
// list of another length changes nothing and says why.
TEST(OscSnapshotManager, IndicesThatAreNoIndexOrDoNotCountTheSnapshotsAreRefused)
{
    Fixture f;
    f.manager.AddNewSnapshot(false);
    f.manager.AddNewSnapshot(false);
    std::string const range = "\" : an index is a whole number from 0 to 4294967295";
    std::string const count = "wrong number of snapshot indices : ";
    struct Case {
        char const* indices;
        std::string reason;
    } const cases[] = {
        {"4294967296 1", "invalid snapshot index \"4294967296" + range},
        {"4294967297 1", "invalid snapshot index \"4294967297" + range},
        {"1 -1", "invalid snapshot index \"-1" + range},
        {"1.5 2", "invalid snapshot index \"1.5" + range},
        {"a b", "invalid snapshot index \"a" + range},
        {"1 true", "invalid snapshot index \"true" + range},
        {"1", count + "1 given, 2 expected (one per snapshot)"},
        {"1 2 3", count + "3 given, 2 expected (one per snapshot)"},
        {"", count + "0 given, 2 expected (one per snapshot)"},
    };
    LogCapture quiet;
    // Every case must post its reason and leave the indices at 1 and 2; the expected text quotes
    // the message as the message prints it.
    for (Case const& c : cases) {
        std::string const text = std::string("/snapshot/indices ") + c.indices;
        EXPECT_FALSE(f.deliver({text.c_str()})) << text;
        EXPECT_EQ(f.processor.listener.texts().back(),
                  "when processing \"" + message(text.c_str()).ToString().ToStdString() + "\". Reason: " + c.reason);
        EXPECT_EQ(f.indices(), (std::vector<unsigned int>{1, 2})) << text;
    }

    // The whole range, floats that hold whole numbers included; the largest
    // indices are saved so that they read back as themselves.
    EXPECT_TRUE(f.send("/snapshot/indices 4294967295 2147483648"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{4294967295u, 2147483648u}));
    EXPECT_EQ(linesOf(f.manager.GetAsOscBundle())[1], "/snapshot/indices 4294967295 2147483648");
    Fixture loaded;
    // A fresh manager given the count and then the saved list ends up with the same indices.
    loaded.deliver({"/snapshot/number 2", "/snapshot/indices 4294967295 2147483648"});
    EXPECT_EQ(loaded.indices(), f.indices());
    // The float 3.0 becomes index 3, and 0 is a valid index.
    EXPECT_TRUE(f.send("/snapshot/indices 0 3.0"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{0, 3}));
}

// A growing count adds its snapshots as AddNewSnapshot does one by one: the
// free indices from the lowest up, and one change told per snapshot.
TEST(OscSnapshotManager, GrowingTheCountFillsTheFreeIndices)
{
    Fixture f;
    for (int i = 0; i < 2; ++i)
        f.manager.AddNewSnapshot(false);
    // With 2 and 5 taken, the four new snapshots get 1, 3, 4 and 6 in that order.
    EXPECT_TRUE(f.send("/snapshot/indices 2 5"));
    int const changes = f.listener.changes;
    EXPECT_TRUE(f.send("/snapshot/number 6"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{2, 5, 1, 3, 4, 6}));
    // Position 2 holds index 1, so its title is untitled 1.
    EXPECT_EQ(f.titles()[2], "untitled 1");
    EXPECT_EQ(f.listener.changes, changes + 4);
    EXPECT_TRUE(f.send("/snapshot/4/name four"));
    EXPECT_EQ(f.titles()[4], "four");
    // A written index answers only in its plain form.
    EXPECT_FALSE(f.deliver({"/snapshot/04/name x", "/snapshot/+4/name x"}));
    EXPECT_EQ(f.titles()[4], "four");
}

TEST(OscSnapshotManager, MessagesToOneSnapshot)
{
    Fixture f;
    f.processor.gain = 1.5;
    EXPECT_TRUE(f.send("/snapshot/add"));
    EXPECT_TRUE(f.send("/snapshot/add"));
    EXPECT_TRUE(f.send("/snapshot/indices 1 9"));
    f.processor.gain = 2.5;
    // save writes the current state into index 9, and load or recall restores it later.
    EXPECT_TRUE(f.send("/snapshot/9/save"));
    f.processor.gain = 0;
    EXPECT_TRUE(f.send("/snapshot/9/load"));
    EXPECT_EQ(f.processor.gain, 2.5);
    EXPECT_TRUE(f.send("/snapshot/1/recall"));
    EXPECT_EQ(f.processor.gain, 1.5);
    f.processor.handled.clear();
    // * walks every snapshot in list order and sends all of its messages.
    EXPECT_TRUE(f.send("/snapshot/*/recall"));
    EXPECT_EQ(f.processor.handled, (std::vector<std::string>{"/gain 1.5", "/loop 0", "/label \"none\"", "/gain 2.5",
                                                             "/loop 0", "/label \"none\""}));

    // Raising the message count to 2 adds a placeholder "/" before the new second message.
    EXPECT_TRUE(f.send("/snapshot/9/message/number 2"));
    EXPECT_TRUE(f.send("/snapshot/9/message/2/gain 1"));
    EXPECT_EQ(linesOf(f.manager.GetSnapshotContent(1)), (std::vector<std::string>{"/", "/gain 1"}));
    // A placeholder left as it is is written as its place alone, which reads back as one.
    kvx::OscBundle const written = f.manager.GetSnapshot(1).GetAsOscBundle();
    EXPECT_EQ(linesOf(written)[2], "/snapshot/9/message/1");
    EXPECT_TRUE(f.send("/snapshot/9/message/2/gain 3"));
    // Processing the written bundle sets the second message back to gain 1 and keeps the
    // placeholder.
    EXPECT_TRUE(f.processor.processBundle(written, MessageFlag::normal));
    EXPECT_EQ(linesOf(f.manager.GetSnapshotContent(1)), (std::vector<std::string>{"/", "/gain 1"}));
    // * in the message position sets every message of the snapshot.
    EXPECT_TRUE(f.send("/snapshot/9/message/*/label z"));
    EXPECT_EQ(linesOf(f.manager.GetSnapshotContent(1)), (std::vector<std::string>{"/label \"z\"", "/label \"z\""}));

    // The argument joins the messages with ','; without one they are joined by newlines.
    EXPECT_TRUE(f.send("/snapshot/9/copytoclipboard \",\""));
    EXPECT_EQ(kvx::SystemClipboard::GetTextFromClipboard(), "/label \"z\",/label \"z\"");
    EXPECT_TRUE(f.send("/snapshot/1/copytoclipboard"));
    EXPECT_EQ(kvx::SystemClipboard::GetTextFromClipboard(), "/gain 1.5\n/loop 0\n/label \"none\"");
}

TEST(OscSnapshotManager, IndexErrorsAndWildcards)
{
    Fixture f;
    LogCapture quiet;
    // A wildcard with no snapshots throws.
    EXPECT_EQ(osc_test::errorOf([&] { f.send("/snapshot/*/recall"); }), "there is no snapshot");
    EXPECT_TRUE(f.send("/snapshot/add"));
    EXPECT_EQ(osc_test::errorOf([&] { f.send("/snapshot/7/recall"); }), "invalid snapshot index \"7\" ?");
    // An unknown verb returns false without throwing.
    EXPECT_FALSE(f.send("/snapshot/1/unknown"));
    // An index past 32 bits is named as written, never as its low bits.
    EXPECT_EQ(osc_test::errorOf([&] { f.send("/snapshot/4294967297/recall"); }),
              "invalid snapshot index \"4294967297\" ?");
    // interpolate reports a bad index in its own wording.
    EXPECT_EQ(osc_test::errorOf([&] { f.send("/snapshot/interpolate 4294967297 1 50"); }),
              "invalid snapshot index : 4294967297");
}

TEST(OscSnapshotManager, DeleteWalk)
{
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.manager.AddNewSnapshot(false);
    // delete takes no argument; given one, it is refused and nothing is removed.
    EXPECT_FALSE(f.deliver({"/snapshot/2/delete 1"}));
    EXPECT_EQ(f.manager.GetNumSnapshots(), 3u);
    EXPECT_TRUE(f.send("/snapshot/2/delete"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{1, 3}));
    // Deleting through * empties the list.
    EXPECT_TRUE(f.send("/snapshot/*/delete"));
    EXPECT_EQ(f.manager.GetNumSnapshots(), 0u);
}

TEST(OscSnapshotManager, InterpolationSendsOnlyWhatDiffers)
{
    Fixture f;
    f.manager.AddNewSnapshot(false);
    f.manager.AddNewSnapshot(false);
    f.manager.SetSnapshotTitle(0, "a");
    f.manager.SetSnapshotTitle(1, "b");
    // The label is the same in both snapshots, and only gain shows up among the handled messages
    // below.
    f.manager.GetSnapshot(0).content = bundleOf({"/gain 0.5", "/label same", "/window/size 1"});
    f.manager.GetSnapshot(1).content = bundleOf({"/gain 1.5", "/label same", "/window/size 2"});

    struct Case {
        char const* text;
        std::vector<std::string> handled;
    } const cases[] = {
        {"/snapshot/interpolate 1 2 50.5", {"/gain 1.005"}},
        {"/snapshot/interpolate a b 50", {"/gain 1"}},
        {"/snapshot/interpolate 1 2 150", {"/gain 1.5"}},
        {"/snapshot/interpolate 1 2 -3", {"/gain 0.5"}},
    };
    // 50.5 percent of the way from 0.5 to 1.5 gives 0.5 + 0.505 = 1.005; the titles a and b also
    // name snapshots; 150 and -3 are clamped to the end values 1.5 and 0.5.
    for (auto const& c : cases) {
        f.processor.handled.clear();
        EXPECT_TRUE(f.send(c.text)) << c.text;
        EXPECT_EQ(f.processor.handled, c.handled) << c.text;
    }
    // Without a percentage the message is refused.
    EXPECT_FALSE(f.deliver({"/snapshot/interpolate 1 2"}));

    LogCapture quiet;
    // A missing index or title throws, giving the number or the quoted name.
    EXPECT_EQ(osc_test::errorOf([&] { f.manager.Interpolate(1, 5, 50); }), "invalid snapshot index : 5");
    EXPECT_EQ(osc_test::errorOf([&] { f.manager.Interpolate("a", "c", 50); }), "invalid snapshot name : \"c\"");
}

TEST(OscSnapshotManager, RecalledMessagesMayRemoveSnapshotsBeingWalked)
{
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.manager.AddNewSnapshot(false);
    // Snapshot 1 deletes index 2 before the walk reaches it. Snapshot 3 deletes itself, yet its
    // later messages still run and renumber the one snapshot left to 7.
    f.manager.GetSnapshot(0).content = bundleOf({"/snapshot/2/delete", "/gain 1"});
    f.manager.GetSnapshot(1).content = bundleOf({"/gain 2"});
    f.manager.GetSnapshot(2).content = bundleOf({"/snapshot/3/delete", "/gain 3", "/snapshot/indices 7"});
    EXPECT_TRUE(f.send("/snapshot/*/recall"));
    // gain 2 never runs, because its snapshot was gone when the walk came to it.
    EXPECT_EQ(f.processor.handled, (std::vector<std::string>{"/gain 1", "/gain 3"}));
    EXPECT_EQ(f.indices(), std::vector<unsigned int>{7});

    // Clearing and adding two snapshots during the walk leaves just the two new ones, with indices
    // 1 and 2.
    f.manager.GetSnapshot(0).content = bundleOf({"/snapshot/clear", "/snapshot/add", "/snapshot/add"});
    EXPECT_TRUE(f.send("/snapshot/*/recall"));
    EXPECT_EQ(f.indices(), (std::vector<unsigned int>{1, 2}));
}

TEST(OscSnapshotManager, SnapshotThatRecallsItselfStopsAtTheNestingBound)
{
    Fixture f;
    f.manager.AddNewSnapshot(false);
    // The snapshot sets gain and then recalls itself, so each level runs /gain 1 once.
    f.manager.GetSnapshot(0).content = bundleOf({"/gain 1", "/snapshot/1/recall"});
    LogCapture quiet;
    f.deliver({"/snapshot/1/recall"});
    EXPECT_EQ(kvx::OscNestedLoadGuard::GetCurrentDepth(), 0u);
    std::vector<std::string> const texts = f.processor.listener.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find("nested more than 8 deep: not loading snapshot 1"), std::string::npos) << texts[0];
    // There is one /gain 1 for each level, up to maximumDepth.
    EXPECT_EQ(f.processor.handled.size(), kvx::OscNestedLoadGuard::maximumDepth);
}

TEST(OscSnapshotManager, CountsAreBoundedBeforeAnythingIsMade)
{
    Fixture f;
    f.manager.AddNewSnapshot(false);
    LogCapture quiet;
    // Counts above the limits throw before any snapshot or message is created.
    EXPECT_EQ(osc_test::errorOf([&] { f.send("/snapshot/number 4294967295"); }),
              "too many snapshots : 4294967295 (at most 10000)");
    EXPECT_EQ(osc_test::errorOf([&] { f.send("/snapshot/1/message/number 1000000000"); }),
              "too many messages for snapshot 1 : 1000000000 (at most 100000)");
    EXPECT_EQ(f.manager.GetNumSnapshots(), 1u);
    EXPECT_TRUE(f.manager.GetSnapshotContent(0).IsEmpty());
    // 10000 is allowed, and the last snapshot takes index 10000.
    EXPECT_TRUE(f.send("/snapshot/number 10000"));
    EXPECT_EQ(f.manager.GetNumSnapshots(), 10000u);
    EXPECT_EQ(f.manager.GetIndices()[9999], 10000u);
}

TEST(OscSnapshotManager, ExportsRefuseOtherExtensionsAndReportWriteErrors)
{
    TemporaryHome home;
    Fixture f;
    f.manager.AddNewSnapshot(true);
    LogCapture quiet;
    // Three exports with other extensions are each refused, and no file is written.
    EXPECT_FALSE(f.deliver({"/snapshot/export song.wav", "/snapshot/1/export song.wav",
                            "/snapshot/1/export/content song.aif"}));
    std::vector<std::string> const texts = f.processor.listener.texts();
    ASSERT_EQ(texts.size(), 3u);
    for (std::string const& text : texts)
        EXPECT_NE(text.find("Reason: unexpected file extension for file"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(home.presets() / "song.wav"));

    // The txt, coll and osc exports each create their file in the presets folder.
    for (char const* name : {"one.txt", "content.coll", "binary.osc"}) {
        EXPECT_TRUE(f.send((std::string("/snapshot/1/export ") + name).c_str()));
        EXPECT_TRUE(std::filesystem::exists(home.presets() / name)) << name;
    }
    // A content export named without an extension gets .txt.
    EXPECT_TRUE(f.send("/snapshot/1/export/content bare"));
    EXPECT_TRUE(std::filesystem::exists(home.presets() / "bare.txt"));

    f.processor.listener.posts.clear();
    f.processor.label = std::string(64 * 1024, 'x');
    // The oversized state is stored at position 0, so the export exceeds the 16 KiB limit set
    // below.
    f.manager.StoreSnaphot(0);
    bool handled = true;
    {
        testing_support::FileSizeLimit const limit(16 * 1024);
        handled = f.deliver({"/snapshot/1/export big.osc"});
    }
    EXPECT_FALSE(handled);
    EXPECT_EQ(f.processor.listener.texts(),
              std::vector<std::string>{"when processing \"/snapshot/1/export \"big.osc\"\". Reason: Error writing file \""
                                       + (home.presets() / "big.osc").string() + "\""});
}

// The window acts on positions it read earlier; another thread may have
// removed snapshots since.
TEST(OscSnapshotManager, PositionsBeyondTheListAreIgnoredAndRemovedListenersAreNotTold)
{
    Fixture f;
    // With one snapshot at position 0, position 1 is past the end, and each call below leaves the
    // list and its content as they were.
    f.manager.AddNewSnapshot(false);
    f.manager.StoreSnaphot(1);
    f.manager.RecallSnaphot(1);
    f.manager.SetSnapshotTitle(1, "late");
    EXPECT_FALSE(f.manager.RemoveSnapshot(1));
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"untitled 1"}));
    EXPECT_TRUE(f.manager.GetSnapshotContent(0).IsEmpty());
    // Only the one add was told to the listener.
    EXPECT_EQ(f.listener.changes, 1);

    // Once removed, the listener hears nothing more, and removing null is allowed.
    f.manager.RemoveListener(&f.listener);
    f.manager.RemoveListener(nullptr);
    EXPECT_TRUE(f.send("/snapshot/add"));
    EXPECT_EQ(f.listener.changes, 1);
}

// A recall waiting in the audio thread's queue is prepared when it is queued;
// whatever the messages queued with it do to the snapshots, the queue runs
// each message as it would run sent at once.
TEST(OscSnapshotManager, QueuedRecallsActAsRecallsSentAtOnce)
{
    struct Case {
        char const* name;
        std::vector<char const*> messages;
    };
    // Each case mixes recalls with messages that store, rename, delete or renumber snapshots.
    std::vector<Case> const cases = {
        {"one", {"/snapshot/2/recall", "/snapshot/1/load"}},
        {"every snapshot", {"/snapshot/*/recall"}},
        {"stored before", {"/gain 5", "/snapshot/1/store", "/gain 0", "/snapshot/1/recall"}},
        {"changed by message", {"/snapshot/2/message/1/gain 7", "/snapshot/2/recall"}},
        {"renumbered", {"/snapshot/indices 3 1 2", "/snapshot/1/recall"}},
        {"deleted", {"/snapshot/2/delete", "/snapshot/*/recall", "/snapshot/2/recall"}},
        {"recalls that delete and renumber", {"/snapshot/3/recall", "/snapshot/*/recall", "/snapshot/*/recall"}},
        {"recalls itself", {"/snapshot/1/message/number 2", "/snapshot/1/message/2/snapshot/1/recall",
                            "/snapshot/1/recall", "/gain 1"}},
        {"set prefix", {"/set/snapshot/2/recall", "/snapshot/2/recall"}},
        {"none", {"/snapshot/clear", "/snapshot/1/recall"}},
    };
    struct Outcome {
        std::vector<std::string> handled;
        std::vector<std::string> posts;
        std::vector<unsigned int> indices;
        std::vector<std::string> titles;
        int changes;
        bool operator==(Outcome const&) const = default;
    };
    // Builds three snapshots whose contents rename, delete and renumber others, then sends the
    // case's messages either at once or into the queue, and runs the queue afterwards.
    auto const run = [](Case const& c, bool queued) {
        Fixture f;
        for (int i = 0; i < 3; ++i)
            f.manager.AddNewSnapshot(false);
        f.manager.GetSnapshot(0).content = bundleOf({"/gain 1", "/label one"});
        f.manager.GetSnapshot(1).content = bundleOf({"/gain 2", "/snapshot/3/name gone"});
        f.manager.GetSnapshot(2).content = bundleOf({"/gain 3", "/snapshot/2/delete", "/snapshot/indices 5 6"});
        // The counter is zeroed so that the setup adds do not count.
        f.listener.changes = 0;
        LogCapture quiet;
        for (char const* text : c.messages) {
            if (queued)
                f.processor.AddToQueue(message(text));
            else
                f.deliver({text});
        }
        if (queued)
            f.processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, false);
        return Outcome{f.processor.handled, f.processor.listener.texts(), f.indices(), f.titles(), f.listener.changes};
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome const atOnce = run(c, false);
        Outcome const queued = run(c, true);
        EXPECT_EQ(queued.handled, atOnce.handled);
        EXPECT_EQ(queued.posts, atOnce.posts);
        EXPECT_EQ(queued.indices, atOnce.indices);
        EXPECT_EQ(queued.titles, atOnce.titles);
        EXPECT_EQ(queued.changes, atOnce.changes);
        // A case that handles and posts nothing would match in both runs by default, so each case
        // must show some effect.
        EXPECT_FALSE(atOnce.handled.empty() && atOnce.posts.empty()) << "the case shows nothing";
    }
}
