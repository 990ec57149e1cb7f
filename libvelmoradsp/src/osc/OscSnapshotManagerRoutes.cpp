/*
 * Builds the two static route tables for the "/snapshot" messages and answers questions asked of
 * them: which threads a message's rows need, what a message reads ahead, and the documentation.
 * The manager's table sees the full address. Each snapshot's table sees the address with
 * "/snapshot/<index>" cut off. The rows' handlers call back into the manager's private members
 * (snapshots, rebuildIndices, changed, notifyListeners) and into the interface, so the tables live
 * here beside those members. A consteval check proves at compile time that the rows' documentation
 * places are complete and unique, and GetOscDocumentation relies on that to walk them.
 */
#include "osc/OscSnapshotManager.h"

#include "common/Exception.h"
#include "common/Exceptions.h"
#include "osc/CommonPatterns.h"
#include "osc/OscInterface.h"

#include <cstddef>

namespace kvx {

namespace {

// The value of the one argument of a message that passed the "u" rule of
// CheckArgumentsFormat: a whole number below 2^64, which a double holds closely
// enough for the bounds it is checked against.
uint64_t countOf(OscMessage const& message)
{
    // The argument is read as a double and then cast, which truncates toward zero: an argument of
    // 12 gives 12.0 and then 12.
    return static_cast<uint64_t>(message.GetArgumentsAsFloatArray<double>()[0]);
}

// The number that closes an interpolation message.
double factorOf(OscMessage const& message)
{
    // A message at "/" holding only the last argument, so that the conversion to doubles sees the
    // closing number alone and not the two titles before it; for "ssn" that is argument 2.
    OscMessage number{OscAddressPattern(String::Slash())};
    number.Add(message[message.GetNumArguments() - 1]);
    return number.GetArgumentsAsFloatArray<double>()[0];
}

// Saves to the file the message names; a file that could not be written raises.
template <typename Save>
OscRouteResult exportToNamedFile(OscMessage const& message, Save const& save)
{
    // The first argument's name goes through File::CleanPresetFilenameFromMaxMSP, and the error
    // raised names this cleaned file, not the raw argument.
    File const file = File::CleanPresetFilenameFromMaxMSP(message[0].GetString());
    if (!save(file))
        throw exceptions::ErrorWritingFile(file, KVX_SOURCE_LOCATION);
    return OscRouteResult::handled;
}

// Every row of the two tables is documented or says why not, and the
// documented rows take the places from 1 up, each one once.
template <typename Manager, std::size_t numManager, typename Snapshot, std::size_t numSnapshot>
consteval bool placedOnce(Manager const (&manager)[numManager], Snapshot const (&snapshot)[numSnapshot])
{
    // Indexed by place, with index 0 taking every hidden row. The size lets the highest legal
    // place, the total row count, fit: 11 manager rows plus 9 snapshot rows give places up to 20
    // and an array of 21.
    unsigned rowsAt[numManager + numSnapshot + 1] = {};
    unsigned documented = 0;
    auto count = [&](auto const& row) {
        bool const shown = row.description != nullptr;
        // Rejects a row that has both or neither of description and hidden, a documented row at
        // place 0, a hidden row with a nonzero place, and any place beyond the row count.
        if (shown == (row.hidden != nullptr) || shown == (row.place == 0) || row.place > numManager + numSnapshot)
            return false;
        // Hidden rows all land on rowsAt[0], which the check below never reads.
        ++rowsAt[row.place];
        documented += shown ? 1 : 0;
        return true;
    };
    for (Manager const& row : manager)
        if (!count(row))
            return false;
    for (Snapshot const& row : snapshot)
        if (!count(row))
            return false;
    // Each place from 1 to the number of documented rows must be taken exactly once. With 15
    // documented rows, a duplicate or a place of 16 leaves some place in 1..15 empty, so it fails
    // too.
    for (unsigned place = 1; place <= documented; ++place)
        if (rowsAt[place] != 1)
            return false;
    return true;
}

// Documents the row of that place, if the table has it.
template <typename Owner>
bool documentPlace(OscDocumentation& documentation, std::span<OscRoute<Owner, OscRouteResult> const> rows,
                   unsigned place)
{
    // Stops at the first row with that place; placedOnce allows at most one across both tables.
    for (OscRoute<Owner, OscRouteResult> const& row : rows) {
        if (row.place == place) {
            OscRouteTable<Owner, OscRouteResult>::DocumentRow(documentation, row);
            return true;
        }
    }
    return false;
}

} // namespace

// The row arrays are constexpr function-local statics, and the parsed pair is made once, on the
// first call, by C++'s one-time static initialisation; later calls return the same object.
OscSnapshotManager::Routes const& OscSnapshotManager::routes()
{
    using Manager = OscSnapshotManager;
    using Snapshot = OneSnapshot;
    using Message = OscMessage const&;
    using Flag = MessageFlag const&;
    using enum OscRouteResult;
    auto constexpr prefix = ManagerTable::RouteRow::Match::prefix;
    // Rows are listed in the order a message is offered to them. The fixed addresses come first
    // and the two "/snapshot" prefix rows come last.
    static constexpr ManagerTable::RouteRow manager[] = {
        {.addresses = {"/snapshot/clear"},
         .types = "",
         .handle = [](Manager& o, Message, Flag) {
             // The indices are rebuilt from the emptied list before listeners are told, so what
             // they read matches it.
             o.snapshots.Clear();
             o.rebuildIndices();
             o.notifyListeners();
             return handled;
         },
         .description = "delete all the snapshots currently in memory",
         .digest = "clear snapshots",
         .place = 1,
         .mainThread = true},
        {.addresses = {"/snapshot/add"},
         .types = "",
         .handle = [](Manager& o, Message, Flag) {
             o.AddNewSnapshot(true);
             return handled;
         },
         .description = "create a new snapshot with the current state",
         .digest = "add a new snapshot",
         .place = 2,
         .mainThread = true},
        {.addresses = {"/snapshot/add"},
         .types = "s",
         .handle = [](Manager& o, Message m, Flag) {
             // AddNewSnapshot has just appended the new snapshot, so GetLast is it. The title is
             // set afterwards, and listeners are told once it is in place.
             o.AddNewSnapshot(true);
             o.snapshots.GetLast()->title = m[0].GetString();
             o.notifyListeners();
             return handled;
         },
         .description = "create a new snapshot with the current state, and set its name",
         .digest = "add a new snapshot",
         .place = 3,
         .mainThread = true},
        {.addresses = {"/snapshot/number"},
         .types = "u",
         .handle = [](Manager& o, Message m, Flag) {
             // The "u" types guarantee one whole-number argument for countOf.
             o.setNumSnapshots(countOf(m));
             return handled;
         },
         .hidden = "what the state hands back",
         .mainThread = true},
        {.addresses = {"/snapshot/indices"},
         .types = nullptr,
         .handle = [](Manager& o, Message m, Flag) { return o.setIndices(m) ? handled : declined; },
         .hidden = "what the state hands back",
         .mainThread = true},
        {.addresses = {"/snapshot/export"},
         .types = "s",
         .handle = [](Manager& o, Message m, Flag) {
             // The lambda adapts exportAllToFile to the bool-returning save that exportToNamedFile
             // expects.
             return exportToNamedFile(m, [&o](File const& file) { return o.exportAllToFile(file); });
         },
         .description = "export all snapshots to file",
         .digest = "export snapshots",
         .place = 14,
         .mainThread = true},
        {.addresses = {"/snapshot/import"},
         .types = "s",
         .handle = [](Manager& o, Message m, Flag) { return o.Import(PrepareImport(m[0].GetString())) ? handled : declined; },
         .description = "import all snapshots from file",
         .digest = "export snapshots",
         .place = 15,
         .readAhead = &PrepareImport,
         .mainThread = true},
        {.addresses = {"/snapshot/interpolate"},
         .types = "uun",
         .handle = [](Manager& o, Message m, Flag) {
             // All three arguments are numeric under "uun", so one conversion serves. The two
             // indices are truncated by the cast, and shownTypes documents them as "iin".
             Vector<double> const values = m.GetArgumentsAsFloatArray<double>();
             o.Interpolate(static_cast<unsigned long>(values[0]), static_cast<unsigned long>(values[1]), values[2]);
             return handled;
         },
         .description = "interpolate between the i-th and j-th snapshots",
         .digest = "interpolate between two snapshots",
         .shownTypes = "iin",
         .place = 7},
        {.addresses = {"/snapshot/interpolate"},
         .types = "ssn",
         .handle = [](Manager& o, Message m, Flag) {
             // Titles go to the Interpolate overload that looks snapshots up by name; factorOf
             // isolates the number.
             o.Interpolate(m[0].GetString(), m[1].GetString(), factorOf(m));
             return handled;
         },
         .description = "interpolate between two snapshots, given their names",
         .digest = "interpolate between two snapshots",
         .place = 8},
        {.addresses = {"/snapshot"},
         .types = nullptr,
         .handle = [](Manager& o, Message m, Flag f) { return o.offerToEverySnapshot(m, f) ? handled : declined; },
         .match = prefix,
         .hidden = "each snapshot's rows document themselves",
         .threadsOf = [](Manager const&, Message m) { return snapshotThreadsOf(m); }},
        {.addresses = {"/snapshot"},
         .types = "",
         .handle = [](Manager& o, Message m, Flag) {
             // The && stops deleteAddressedSnapshots from running unless the pattern ends in
             // "/delete"; any other address is declined.
             return m.PatternEndsWith(CommonPatterns::Delete()) && o.deleteAddressedSnapshots(m) ? handled : declined;
         },
         .description = "delete the i-th snapshot",
         .digest = "delete snapshot",
         .match = prefix,
         .shownAddress = "/snapshot/[index]/delete",
         .place = 9,
         .mainThread = true},
    };
    static constexpr SnapshotTable::RouteRow snapshot[] = {
        {.addresses = {"/store", "/save"},
         .types = "",
         .handle = [](Snapshot& s, Message, Flag) {
             // Replaces the content with the interface's current state. changed() bumps the
             // version before listeners hear of it, so a recall prepared earlier no longer counts
             // as holding.
             s.content = s.manager.interface.GetStateAsOscBundle();
             s.manager.changed();
             s.manager.notifyListeners();
             return handled;
         },
         .description = "store the current state in the i-th snapshot (in memory)",
         .digest = "store snapshot",
         .shownAddress = "/snapshot/[index]/store",
         .place = 4,
         .mainThread = true},
        {.addresses = {"/recall", "/load"},
         .types = "",
         .handle = [](Snapshot& s, Message, Flag) {
             // The recalled messages may delete this very snapshot: keep
             // what is needed to find out, and touch nothing of it once it is gone.
             Manager& owner = s.manager;
             // Unlike most rows here, this one sets no mainThread, as recall may run on the audio
             // thread. If findSerial finds no snapshot with the saved serial, it was removed by
             // its own recall, and the row answers stop instead of handled.
             uint64_t const identity = s.serial;
             owner.recallContent(s);
             return owner.findSerial(identity) < 0 ? stop : handled;
         },
         .description = "recall the current state from the i-th snapshot",
         .digest = "recall snapshot",
         .shownAddress = "/snapshot/[index]/recall",
         .place = 5},
        {.addresses = {"/export"},
         .types = "s",
         .handle = [](Snapshot& s, Message m, Flag) {
             return exportToNamedFile(m, [&s](File const& file) { return s.exportToFile(file); });
         },
         .description = "export the i-th snapshot to file",
         .digest = "export snapshot",
         .shownAddress = "/snapshot/[index]/export",
         .place = 12,
         .mainThread = true},
        {.addresses = {"/export/content"},
         .types = "s",
         .handle = [](Snapshot& s, Message m, Flag) {
             return exportToNamedFile(m, [&s](File const& file) { return s.exportContentToFile(file); });
         },
         .description = "export the content of the i-th snapshot to file",
         .digest = "export snapshot content",
         .shownAddress = "/snapshot/[index]/export/content",
         .place = 13,
         .mainThread = true},
        {.addresses = {"/copytoclipboard"},
         .types = "",
         .handle = [](Snapshot& s, Message, Flag) {
             // Copies the content with a newline between messages; the next row takes the
             // separator from its argument.
             s.content.CopyToClipboard(String::NewLine());
             return handled;
         },
         .description = "copy the i-th snapshot to (the OS) clipboard",
         .digest = "copy snapshot to clipboard",
         .shownAddress = "/snapshot/[index]/copytoclipboard",
         .place = 10,
         .mainThread = true},
        {.addresses = {"/copytoclipboard"},
         .types = "s",
         .handle = [](Snapshot& s, Message m, Flag) {
             s.content.CopyToClipboard(m[0].GetString());
             return handled;
         },
         .description = "copy the i-th snapshot to (the OS) clipboard, and specify the end-of-line character (e.g. ',')",
         .digest = "copy snapshot to clipboard",
         .shownAddress = "/snapshot/[index]/copytoclipboard",
         .place = 11,
         .mainThread = true},
        {.addresses = {"/name"},
         .types = "s",
         .handle = [](Snapshot& s, Message m, Flag) {
             // Only listeners are told: changed() is not called, since a title is not among the
             // list, index and content changes the version counts.
             s.title = m[0].GetString();
             s.manager.notifyListeners();
             return handled;
         },
         .description = "set the name of the i-th snapshot",
         .digest = "set snapshot name",
         .shownAddress = "/snapshot/[index]/name",
         .place = 6,
         .mainThread = true},
        {.addresses = {"/message/number"},
         .types = "u",
         .handle = [](Snapshot& s, Message m, Flag) {
             // "/message/number" sits before the "/message" prefix row, so the exact address is
             // offered to its own row first.
             s.setNumMessages(countOf(m));
             return handled;
         },
         .hidden = "what the state hands back",
         .mainThread = true},
        {.addresses = {"/message"},
         .types = nullptr,
         .handle = [](Snapshot& s, Message m, Flag) { return replaceContentMessages(s, m) ? handled : declined; },
         .match = SnapshotTable::RouteRow::Match::prefix,
         .hidden = "what the state hands back",
         .mainThread = true},
    };
    // Since placedOnce is consteval, a misplaced or undocumented row stops the build here.
    static_assert(placedOnce(manager, snapshot));
    static Routes const both{ManagerTable::ParsedRows(manager), SnapshotTable::ParsedRows(snapshot)};
    return both;
}

// What a "/snapshot/<index>/..." message asks of each snapshot's rows.
RowThreads OscSnapshotManager::snapshotThreadsOf(OscMessage const& message)
{
    // "/snapshot/<index>" alone has two tokens and leaves nothing for a snapshot row, so no
    // threads are asked. "/snapshot/3/recall" has three and is trimmed to "/recall".
    if (message.GetAddressPattern().GetNumTokens() < 3)
        return {};
    // No snapshot is passed as owner: the threads depend on the rows matched, not on any one
    // snapshot.
    return SnapshotTable::ThreadsOf(routes().snapshot, nullptr, message.WithFirstPatternsTrimmed(2));
}

RowThreads OscSnapshotManager::ThreadsOf(OscMessage const& message) const
{
    return ManagerTable::ThreadsOf(routes().manager, this, message);
}

std::unique_ptr<PreparedFileLoad> OscSnapshotManager::ReadAhead(OscMessage const& message) const
{
    return ManagerTable::ReadAhead(routes().manager, message);
}

OscDocumentation OscSnapshotManager::GetOscDocumentation() const
{
    Routes const& both = routes();
    OscDocumentation documentation;
    // Places are tried from 1 up in either table and the walk ends at the first place neither has.
    // Because placedOnce makes the places contiguous, all 15 documented rows come out in place
    // order, mixing the tables: place 4 is the snapshot table's store row.
    unsigned place = 1;
    while (documentPlace(documentation, both.manager.Rows(), place)
           || documentPlace(documentation, both.snapshot.Rows(), place))
        ++place;
    return documentation;
}

} // namespace kvx
