// The player's help, status and snapshot windows, opened by messages to the
// object in the host, on a display of the test's own; what the X server shows
// is read back with xwininfo.

#include "DizavuFixture.h"
#include "VirtualDisplay.h"

#include "ext.h"
#include "ext_obex.h"

#include <gmock/gmock.h>

using testing::HasSubstr;
using testing::IsEmpty;

namespace dizavutest {

namespace {

class DizavuWindows : public DizavuFixture {
protected:
    // The objects and their windows go while the display still runs; the
    // window library reports its assertions on the standard error.
    void TearDown() override
    {
        session.reset();
        EXPECT_EQ(std::string::npos, errors.text().find("JUCE Assertion"));
    }

    // The map state xwininfo reports for the window of that title ("IsViewable",
    // "IsUnMapped"), empty when there is no such window.
    std::string mapState(std::string const& title)
    {
        std::string const xwininfo = "xwininfo -display " + display.name();
        std::string const tree = testing_support::commandOutput(xwininfo + " -root -tree");
        std::string::size_type const named = tree.find(" \"" + title + "\"");
        if (named == std::string::npos)
            return {};
        std::string::size_type const start = tree.rfind("0x", named);
        std::string const id = tree.substr(start, named - start);
        std::string const info = testing_support::commandOutput(xwininfo + " -id " + id);
        std::string::size_type const at = info.find("Map State: ");
        if (at == std::string::npos)
            return {};
        return info.substr(at + 11, info.find('\n', at) - at - 11);
    }

    // One display for the whole program: the module's window system keeps its
    // connection to the first display it used.
    static testing_support::VirtualDisplay const& sharedDisplay()
    {
        static auto const* const shared = new testing_support::VirtualDisplay;
        return *shared;
    }

    testing_support::VirtualDisplay const& display = sharedDisplay();
    testing_support::ScopedEnv displayEnv {"DISPLAY", display.name()};
    testing_support::CaptureStderr errors;
};

TEST_F(DizavuWindows, TheFirstStatusOpenBuildsAllThreeWindowsAndShowsTheStatusWindow)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    EXPECT_EQ("", mapState("status window [ kelt5.dizavu~ ]"));
    box.send("/status/open");
    EXPECT_THAT(console(), IsEmpty());
    EXPECT_EQ("IsViewable", mapState("status window [ kelt5.dizavu~ ]"));
    EXPECT_EQ("IsUnMapped", mapState("help window [ kelt5.dizavu~ ]"));
    EXPECT_EQ("IsUnMapped", mapState("snapshot window [ kelt5.dizavu~ ]"));

    box.send("/help/openorclose");
    box.send("/status/close");
    EXPECT_THAT(console(), IsEmpty());
    EXPECT_EQ("IsViewable", mapState("help window [ kelt5.dizavu~ ]"));
    EXPECT_EQ("", mapState("status window [ kelt5.dizavu~ ]")) << "a closed window leaves the desktop";

    box.send("/help/font/size \"12\"");
    EXPECT_THAT(console(), testing::ElementsAre(HasSubstr("error occurred when processing \"/help/font/size \"12\"\"")));
}

TEST_F(DizavuWindows, ADoubleClickOpensTheStatusWindow)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    object_method(box.object(), gensym("dblclick"));
    EXPECT_EQ("IsViewable", mapState("status window [ kelt5.dizavu~ ]"));
    EXPECT_EQ("IsUnMapped", mapState("help window [ kelt5.dizavu~ ]"));
    EXPECT_THAT(console(), IsEmpty());
}

// The first window message may come from the scheduler too: the windows are
// then made on the main thread all the same.
TEST_F(DizavuWindows, WindowMessagesFromTheSchedulerAreAppliedOnTheMainThread)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    session->sendFromScheduler(box, "/help/open");
    session->runFor(100);
    EXPECT_EQ("IsViewable", mapState("help window [ kelt5.dizavu~ ]"));
    session->sendFromScheduler(box, "/status/open");
    session->runFor(100);
    EXPECT_EQ("IsViewable", mapState("status window [ kelt5.dizavu~ ]"));
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(DizavuWindows, SnapshotMessagesTheWindowDeclinesReachTheObject)
{
    maxhost::Box& box = dizavu("kelt5.dizavu~");
    box.send("/snapshot/add \"first\"");
    box.send("/snapshot/open");
    box.send("/snapshot/add");
    box.send("/snapshot/1/store");
    EXPECT_THAT(console(), IsEmpty());
    box.send("/snapshot/unknown");
    EXPECT_THAT(console(), testing::ElementsAre(HasSubstr("\"/snapshot/unknown\"")));
    EXPECT_EQ("IsViewable", mapState("snapshot window [ kelt5.dizavu~ ]"));
}

TEST_F(DizavuWindows, FreeingAnObjectWithOpenWindowsClosesThem)
{
    {
        maxhost::Box& box = dizavu("kelt5.dizavu~");
        box.send("/status/open");
        box.send("/help/open");
        box.send("/snapshot/open");
        EXPECT_EQ("IsViewable", mapState("snapshot window [ kelt5.dizavu~ ]"));
    }
    session.reset();
    for (char const* title :
         {"help window [ kelt5.dizavu~ ]", "status window [ kelt5.dizavu~ ]", "snapshot window [ kelt5.dizavu~ ]"})
        EXPECT_EQ("", mapState(title)) << title;
}

} // namespace

} // namespace dizavutest
