// The player's documentation against everything that handles its messages:
// the ladder's route tables, the host binding's method tables and the windows.
// The object is registered in this process, so that its processor can be read.

#include "Dizavu.h"

#include "TestEnvironment.h"
#include "ext_obex.h"
#include "gui/MaxMspOscHelpAndStatus.h"
#include "maxmsp/MaxWrapperHandlers.h"
#include "maxmsp/MethodTable.h"
#include "maxhost/Session.h"
#include "osc/OscArgument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

namespace {

// A message to the address with one argument of each kind the words show
// ("[number][string]").
kvx::OscMessage sample(kvx::OscDocumentation::Entry const& entry)
{
    // The message starts as the entry's bare pattern, and one argument is added for each bracketed
    // word in the entry's types.
    kvx::OscMessage message{entry.pattern};
    std::string const types = entry.types.ToStdString();
    // Walks each '[' and takes the text up to and including the next ']'. For "[number][string]",
    // at 0 gives "[number]", so the integer 1 is added. The next '[' at 8 gives "[string]", so "x"
    // is added. Any word other than "[string]" gets the integer 1.
    for (std::size_t at = types.find('['); at != std::string::npos; at = types.find('[', at + 1)) {
        std::string const word = types.substr(at, types.find(']', at) - at + 1);
        if (word == "[string]")
            message.Add(kvx::OscArgument(kvx::String("x")));
        else
            message.Add(kvx::OscArgument(1));
    }
    return message;
}

// Matches only a row's first address, and only rows the ladder handles itself. A row's other names
// and rows left to the binding do not count.
bool handledByTheLadder(kvx::AudioFilePlayer const& player, kvx::String const& address)
{
    for (kvx::OscRouteLevel const* level : player.GetRouteLevels())
        for (unsigned long i = 0; i < level->GetNumRows(); ++i) {
            kvx::OscRouteLevel::Row const row = level->GetRow(i);
            if (row.handledHere && address == (*row.addresses)[0])
                return true;
        }
    return false;
}

// The snapshot manager keeps documentation of its own, so its addresses are checked against that
// by exact pattern string.
bool documentedBySnapshots(kvx::AudioFilePlayer const& player, kvx::String const& address)
{
    kvx::OscDocumentation const snapshots = player.GetSnapshotManager().GetOscDocumentation();
    for (unsigned long i = 0; i < snapshots.GetNumEntries(); ++i)
        if (snapshots.GetEntry(i).GetPattenAsString() == address)
            return true;
    return false;
}

// Under its own name, or as another name of a documented row of the ladder.
bool listed(kvx::AudioFilePlayer const& player, kvx::OscDocumentation const& documentation, char const* name)
{
    // An exact pattern in the player's documentation is tried first. After that comes any name of
    // a row marked documented, so a documented row's other names count as listed even when they
    // have no entry of their own.
    kvx::String const address(name);
    for (unsigned long i = 0; i < documentation.GetNumEntries(); ++i)
        if (documentation.GetEntry(i).GetPattenAsString() == address)
            return true;
    for (kvx::OscRouteLevel const* level : player.GetRouteLevels())
        for (unsigned long i = 0; i < level->GetNumRows(); ++i) {
            kvx::OscRouteLevel::Row const row = level->GetRow(i);
            // Null names in a row's address list are skipped before comparing.
            if (row.documented && std::find_if(row.addresses->begin(), row.addresses->end(), [&](char const* other) {
                                      return other != nullptr && address == other;
                                  }) != row.addresses->end())
                return true;
        }
    return false;
}

// Each test gets a fresh temporary directory as the session's only search path, and a two-channel
// object.
class DizavuMessageTable : public testing::Test {
protected:
    static maxhost::Settings settingsIn(testing_support::TempDir const& dir)
    {
        maxhost::Settings settings;
        settings.searchPath = {dir.path()};
        return settings;
    }

    testing_support::TempDir dir;
    maxhost::Session session{settingsIn(dir)};
    // The comma operator runs the registration before session.create, so the class exists when the
    // box is made. Members are built in declaration order: dir, session, box, then player.
    maxhost::Box& box = (kelt_dizavu_register(), session.create("kelt5.dizavu~ @channels 2"));
    // The host object is read as a kelt_dizavu_t to reach the processor behind its base.
    kvx::AudioFilePlayer const& player = *reinterpret_cast<kelt_dizavu_t*>(box.object())->base.processor;
};

} // namespace

TEST_F(DizavuMessageTable, EveryOscAddressedMethodIsDocumentedOrSaysWhyNot)
{
    kvx::OscDocumentation const documentation = player.GetOscDocumentation(true);

    int addressed = 0;
    // Both method tables are checked: the generic ones shared by the binding, then the object's
    // own.
    for (std::span<maxmsp::MethodRow const> const rows :
         {maxmsp::GenericMethods<kelt_dizavu_t>(), kelt_dizavu_methods()})
        for (maxmsp::MethodRow const& row : rows) {
            // A method without an OSC address may be neither documented nor carry a reason for
            // hiding.
            if (!row.IsOscAddressed()) {
                EXPECT_FALSE(row.documented || row.hidden != nullptr) << row.name;
                continue;
            }
            ++addressed;
            EXPECT_NE(object_getmethod(box.object(), gensym(row.name)), nullptr) << row.name;
            // Exactly one of the two holds for an addressed method: it is documented, or it has a
            // hidden reason.
            EXPECT_NE(row.documented, row.hidden != nullptr) << row.name;
            // The check runs both ways: documented rows must be listed, and hidden ones must not
            // be.
            EXPECT_EQ(listed(player, documentation, row.name), row.documented) << row.name;
        }
    // Keeps the test from passing on empty tables.
    EXPECT_GT(addressed, 0);
}

TEST_F(DizavuMessageTable, EveryDocumentedMessageHasAHandler)
{

    // Rows the ladder leaves to the binding are the binding's methods.
    int leftToTheBinding = 0;
    // A row the ladder does not handle must exist on the object as a method under its first
    // address.
    for (kvx::OscRouteLevel const* level : player.GetRouteLevels())
        for (unsigned long i = 0; i < level->GetNumRows(); ++i) {
            kvx::OscRouteLevel::Row const row = level->GetRow(i);
            if (row.handledHere)
                continue;
            ++leftToTheBinding;
            EXPECT_NE(object_getmethod(box.object(), gensym((*row.addresses)[0])), nullptr) << (*row.addresses)[0];
        }
    EXPECT_GT(leftToTheBinding, 0);

    // Every documented message reaches a handler: a row of the ladder, a
    // method of the binding, the windows or the snapshot manager.
    kvx::OscDocumentation const documentation = player.GetOscDocumentation(true);
    ASSERT_FALSE(documentation.IsEmpty());
    for (unsigned long i = 0; i < documentation.GetNumEntries(); ++i) {
        kvx::OscDocumentation::Entry const& entry = documentation.GetEntry(i);
        kvx::String const& address = entry.GetPattenAsString();
        // The checks run in order and stop at the first that succeeds. WouldHandle is given a
        // sample message whose arguments follow the entry's type words.
        bool const handled = handledByTheLadder(player, address) ||
                             object_getmethod(box.object(), gensym(address.GetCString())) != nullptr ||
                             wimo::MaxMspOscHelpAndStatus::WouldHandle(sample(entry)) ||
                             documentedBySnapshots(player, address);
        EXPECT_TRUE(handled) << entry.ToString();
    }
}
