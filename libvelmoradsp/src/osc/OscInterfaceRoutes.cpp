/*
 * Builds the OSC routes shared by every OscInterface, and the listing of its generic messages.
 * commonRoutes returns one static table. Each row gives address aliases, an argument type string,
 * and usually a handler that forwards to the owner. Each row also carries either a description and
 * digest or a hidden note. The rows for /snapshot and /set are prefix matches: they pass the whole
 * message to the owner and answer threadsOf through it. GetOscDocumentation builds its listing in
 * a fixed order, described at that method.
 */
#include "osc/OscInterface.h"

#include "osc/CommonPatterns.h"
#include "osc/OscAddressMap.h"

namespace kvx {

namespace {

// The preset rows' descriptions share this note.
#define KVX_FILE_FORMAT_NOTE                                                                                          \
    "Supported file extensions : '.txt' for human-readable OSC text file, '.osc' for binary encoded OSC file, "      \
    "'.coll' for human-readable Max coll file (compatible with the <o>coll</o> object). '.txt' is the default "      \
    "file format."

// The windows' names, in the order their entries are listed.
constexpr char const* windowNames[] = {"status", "help", "snapshot"};

// Adds six entries for one window. The bare address and /open share one text. Then come /close,
// /openorclose, /font/size taking one number ('n') and /floating taking one truth value ('b'). For
// "help", the entries are "/help", "/help/open", "/help/close", "/help/openorclose",
// "/help/font/size" and "/help/floating".
void addWindowEntries(OscDocumentation& documentation, String const& name)
{
    String const root = "/" + name;
    // Shared by the root and /open entries, so both document the same action.
    String const opening = "open the " + name + " window and bring it to front";
    documentation.Add(root, "", opening, "open " + name + " window");
    documentation.Add(root + "/open", "", opening, "open " + name + " window");
    documentation.Add(root + "/close", "", "close the " + name + " window", "close " + name + " window");
    documentation.Add(root + "/openorclose", "",
                      "open the " + name + " window if it was closed; close it if it was opened",
                      "open " + name + " window");
    documentation.Add(root + "/font/size", 'n', "set the font size of the " + name + " window",
                      "font size for " + name + " window");
    documentation.Add(root + "/floating", 'b',
                      "make the " + name + " window 'floating' (i.e. always on top of other windows)",
                      name + " window floating");
}

} // namespace

// The table is a function-local static constexpr array, so the returned span stays valid for the
// whole program and every call sees the same rows. Several addresses appear in more than one row
// with different type strings, such as "" and "s" or "s" and "ss". Each such row documents or
// handles one argument form.
std::span<OscRoute<OscInterface> const> OscInterface::commonRoutes()
{
    using Route = OscRoute<OscInterface>;
    using Owner = OscInterface;
    using Message = OscMessage const&;
    using Flag = MessageFlag const&;
    // Used by the last two rows, which take any address that starts with theirs.
    auto constexpr prefix = Route::Match::prefix;
    static constexpr Route routes[] = {
        // The host binding prints the version itself.
        {{"/post/version"}, "", [](Owner&, Message, Flag) { return true; }, "print the version in the Max Console",
         "post version"},
        {{"/post/version"}, "s", nullptr, "print detailed version in the Max Console", "post version", "details"},
        {.addresses = {"/post/doc", "/post/documentation"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             // Passing true includes the generic messages, so this posts the same listing
             // GetOscDocumentation(true) builds, converted to lines of text.
             o.SendMessage(o.GetOscDocumentation(true).ToStringArray(false));
             return true;
         },
         .description = "print the help documentation in the Max Console",
         .digest = "post documentation",
         .mainThread = true},
        {.addresses = {"/post/state", "/post/status"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             // The /withsnapshots row below passes true instead; its hidden note marks that form
             // as the one with the snapshots.
             o.postState(false);
             return true;
         },
         .description = "print the OSC status in the Max Console",
         .digest = "post current state",
         .mainThread = true},
        {.addresses = {"/preset/load", "/preset/import", "/preset/recall"},
         .types = "s",
         .handle = [](Owner& o, Message m, Flag f) { return o.loadPresetFromMessage(m, f); },
         .description = "load a preset from file. " KVX_FILE_FORMAT_NOTE
                        " You can specify the fullpath of the file, or only its filename if the file is inside Max "
                        "search path.",
         .digest = "load preset",
         .readAhead = &OscInterface::preparePresetLoad},
        {{"/preset/load"}, "", nullptr, "open a user dialog to load a preset file. " KVX_FILE_FORMAT_NOTE,
         "load preset"},
        {.addresses = {"/preset/export", "/preset/save", "/preset/store"},
         .types = "s",
         .handle = [](Owner& o, Message m, Flag) { return o.savePresetFromMessage(m, false); },
         .description = "export a preset to file. " KVX_FILE_FORMAT_NOTE
                        " If the file extension is not provided, '.txt' will be used by default.  If the destination "
                        "folder is not provided, the file will be saved in your home folder (/Users/yourlogin)",
         .digest = "export preset",
         .mainThread = true},
        {{"/preset/export"}, "", nullptr, "open a user dialog to export a preset to file. " KVX_FILE_FORMAT_NOTE,
         "export preset"},
        // With an end of line; snapshots included; what a preset's own
        // report hands back.
        {.addresses = {"/preset/export", "/preset/save", "/preset/store"},
         .types = "ss",
         .handle = [](Owner& o, Message m, Flag) { return o.savePresetFromMessage(m, false); },
         .hidden = "with an end of line",
         .mainThread = true},
        {.addresses = {"/preset/export/withsnapshots", "/preset/save/withsnapshots", "/preset/store/withsnapshots"},
         .types = "s",
         .handle = [](Owner& o, Message m, Flag) { return o.savePresetFromMessage(m, true); },
         .hidden = "with the snapshots",
         .mainThread = true},
        {.addresses = {"/preset/export/withsnapshots", "/preset/save/withsnapshots", "/preset/store/withsnapshots"},
         .types = "ss",
         .handle = [](Owner& o, Message m, Flag) { return o.savePresetFromMessage(m, true); },
         .hidden = "with the snapshots",
         .mainThread = true},
        {.addresses = {"/preset/loaded", "/preset/saved", "/preset/loading"},
         .types = "s",
         .handle = [](Owner&, Message, Flag) { return true; },
         .hidden = "a preset's own report, handed back"},
        {.addresses = {"/preset/loaded", "/preset/saved", "/preset/loading"},
         .types = "",
         .handle = [](Owner&, Message, Flag) { return true; },
         .hidden = "a preset's own report, handed back"},
        {.addresses = {"/post/state/withsnapshots", "/post/status/withsnapshots"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             o.postState(true);
             return true;
         },
         .hidden = "with the snapshots",
         .mainThread = true},
        {.addresses = {"/post/snapshots"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             // The snapshot manager's state as an OSC bundle, sent as lines of text.
             o.SendMessage(o.snapshotManager.GetAsOscBundle().ToStringArray());
             return true;
         },
         .hidden = "for debugging",
         .mainThread = true},
        {.addresses = {"/post/symbols"},
         .types = "",
         .handle = [](Owner& o, Message, Flag) {
             // Keys of the global address map, sorted case-insensitively so that the posted order
             // does not depend on the map's own order.
             StringArray symbols = OscAddressMap::GetGlobalSymbols().GetKeys();
             symbols.SortAlphabetically(Case::insensitive);
             o.SendMessage(symbols);
             return true;
         },
         .hidden = "for debugging",
         .mainThread = true},
        {.addresses = {"/snapshot"},
         .types = nullptr,
         .handle = [](Owner& o, Message m, Flag f) { return o.processSnapshotMessage(m, f); }, .match = prefix,
         .hidden = "the snapshot manager documents its messages",
         .threadsOf = [](Owner const& o, Message m) { return o.snapshotManager.ThreadsOf(m); }},
        {.addresses = {"/set"},
         .types = nullptr,
         .handle = [](Owner& o, Message m, Flag f) { return o.processWithoutSetPrefixes(m, f); }, .match = prefix,
         .hidden = "a prefix to any message",
         .threadsOf = [](Owner const& o, Message m) { return o.threadsWithoutSetPrefixes(m); }},
    };
    return routes;
}

#undef KVX_FILE_FORMAT_NOTE

// With withGenericMessages false, the result is empty. Otherwise entries are added in a fixed
// order: commonLevel's, then each window in windowNames order, then clipboard and dump, then the
// snapshot manager's. Any caller that relies on this order depends on these steps staying in
// sequence.
OscDocumentation OscInterface::GetOscDocumentation(bool withGenericMessages) const
{
    OscDocumentation documentation;
    if (!withGenericMessages)
        return documentation;
    commonLevel.Document(documentation);
    for (char const* name : windowNames)
        addWindowEntries(documentation, name);
    documentation.Add("/status/copytoclipboard", "", "copy the status to (the OS) clipboard",
                      "copy status to clipboard");
    // The 's' form takes the end-of-line text to use in the copied status.
    documentation.Add("/status/copytoclipboard", 's',
                      "copy the status to (the OS) clipboard, and specify the end-of-line character (e.g. ',')",
                      "copy status to clipboard");
    documentation.Add(CommonPatterns::dump(), "",
                      "dump the complete state of the object over the rightmost outlet (a.k.a. dump outlet)",
                      "dump state");
    // The string argument selects the part of the state to dump; without it, the entry above dumps
    // everything.
    documentation.Add(CommonPatterns::dump(), 's',
                      "dump a subset of the state of the object over the rightmost outlet. The tutorial patch on "
                      "dumps shows usage examples.",
                      "dump state");
    // Appended last. The /snapshot route leaves its own messages to the snapshot manager, and they
    // are documented here.
    documentation.Add(snapshotManager.GetOscDocumentation());
    return documentation;
}

} // namespace kvx
