/*
 * Builds the documentation of the messages every interface shares. Fixed tables of rows for
 * posting, preset load and export, and window names are turned into OscDocumentation entries in a
 * set order: posting, presets, the three windows, the status clipboard copy, dump, and last the
 * snapshot manager's own entries. A preset row's description is joined from its lead, the shared
 * file-format note and its tail. When generic messages are not asked for, the result is empty.
 */
#include "osc/OscInterface.h"

#include "osc/CommonPatterns.h"

namespace kvx {

namespace {

// One documented message: its pattern, its argument types ("" for none), a description and a
// digest, passed as they are to OscDocumentation::Add.
struct Row {
    char const* pattern;
    char const* types;
    char const* description;
    char const* digest;
};

// Rows with the same pattern document different argument lists of one message, such as
// "/post/version" with no argument and with "details".
constexpr Row postingRows[] = {
    {"/post/version", "", "print the version in the Max Console", "post version"},
    {"/post/version", "details", "print detailed version in the Max Console", "post version"},
    {"/post/doc", "", "print the help documentation in the Max Console", "post documentation"},
    {"/post/state", "", "print the OSC status in the Max Console", "post current state"},
};

constexpr char fileFormatNote[] =
    "Supported file extensions : '.txt' for human-readable OSC text file, '.osc' for binary encoded OSC file, "
    "'.coll' for human-readable Max coll file (compatible with the <o>coll</o> object). '.txt' is the default "
    "file format.";

// The description is lead, then fileFormatNote, then tail. Each lead ends with a space and each
// non-empty tail begins with one, so the joined sentences stay apart. For example, the dialog load
// gives "open a user dialog to load a preset file. Supported file extensions : ..." with nothing
// after the note.
struct PresetRow {
    char const* pattern;
    char const* types;
    char const* lead;
    char const* tail;
    char const* digest;
};

constexpr PresetRow presetRows[] = {
    {"/preset/load", "s", "load a preset from file. ",
     " You can specify the fullpath of the file, or only its filename if the file is inside Max search path.",
     "load preset"},
    {"/preset/load", "", "open a user dialog to load a preset file. ", "", "load preset"},
    {"/preset/export", "s", "export a preset to file. ",
     " If the file extension is not provided, '.txt' will be used by default.  If the destination folder is not "
     "provided, the file will be saved in your home folder (/Users/yourlogin)",
     "export preset"},
    {"/preset/export", "", "open a user dialog to export a preset to file. ", "", "export preset"},
};

// The windows' names, in the order their entries are listed.
constexpr char const* windowNames[] = {"status", "help", "snapshot"};

// Adds six entries under "/" + name. For "help" these are "/help", "/help/open", "/help/close",
// "/help/openorclose", "/help/font/size" (one 'n' argument) and "/help/floating" (one 'b'
// argument). The bare root and "/open" share one description.
void addWindowEntries(OscDocumentation& documentation, String const& name)
{
    String const root = "/" + name;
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

OscDocumentation OscInterface::GetOscDocumentation(bool withGenericMessages) const
{
    OscDocumentation documentation;
    // Without the generic messages nothing is added, not even the snapshot manager's entries.
    if (!withGenericMessages)
        return documentation;
    for (Row const& row : postingRows)
        documentation.Add(row.pattern, row.types, row.description, row.digest);
    for (PresetRow const& row : presetRows)
        documentation.Add(row.pattern, row.types, String(row.lead) + fileFormatNote + row.tail, row.digest);
    for (char const* name : windowNames)
        addWindowEntries(documentation, name);
    documentation.Add("/status/copytoclipboard", "", "copy the status to (the OS) clipboard",
                      "copy status to clipboard");
    documentation.Add("/status/copytoclipboard", 's',
                      "copy the status to (the OS) clipboard, and specify the end-of-line character (e.g. ',')",
                      "copy status to clipboard");
    documentation.Add(CommonPatterns::dump(), "",
                      "dump the complete state of the object over the rightmost outlet (a.k.a. dump outlet)",
                      "dump state");
    documentation.Add(CommonPatterns::dump(), 's',
                      "dump a subset of the state of the object over the rightmost outlet. The tutorial patch on "
                      "dumps shows usage examples.",
                      "dump state");
    // The snapshot manager's documentation is appended after all the common entries.
    documentation.Add(snapshotManager.GetOscDocumentation());
    return documentation;
}

} // namespace kvx
