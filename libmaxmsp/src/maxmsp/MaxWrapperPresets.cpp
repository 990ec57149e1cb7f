/*
 * Handles preset files for the message handlers. ExportPreset and ImportPreset read the arguments
 * of the export and load messages, get a file name from a dialog or from the argument, and pass it
 * to SavePreset or LoadPreset. Those two call the OscInterface and post any failure as the
 * object's error.
 */
#include "maxmsp/MaxWrapperPresets.h"

#include "maxmsp/Console.h"
#include "maxmsp/MaxWrapperAtomRef.h"
#include "maxmsp/MaxWrapperClassMsp.h"
#include "maxmsp/MaxWrapperFiles.h"

#include "files/File.h"

namespace maxmsp {

void SavePreset(t_object* x, kvx::OscInterface const* osc, kvx::String const& fileName, kvx::String const& separator)
{
    if (osc == nullptr)
        return;
    try {
        if (!osc->SavePreset(kvx::File(fileName), separator, false))
            Console::postError(x, "couldn't save preset " + fileName.Quoted('"'));
    } catch (...) {
        PostThrownException(x);
    }
}

void LoadPreset(t_object* x, kvx::OscInterface* osc, kvx::String const& fileName)
{
    if (osc == nullptr)
        return;
    try {
        osc->LoadPreset(kvx::File(fileName), kvx::MessageFlag{});
    } catch (...) {
        PostThrownException(x);
    }
}

namespace details {

void ExportPreset(t_object* x, kvx::OscInterface const* osc, long ac, t_atom* av)
{
    AtomArrayRef const atoms(ac, av);
    kvx::String fileName;
    kvx::String separator = kvx::String::NewLine();
    // No atoms opens a save dialog. One symbol names the file, and a second symbol replaces the
    // newline separator; for example, "/preset/export p.txt --" separates entries with "--".
    if (ac == 0) {
        fileName = OpenSaveAsDialogForTxtFile();
    } else if (atoms.CheckAtomsFormat("s", true) || atoms.CheckAtomsFormat("ss", true)) {
        // A bare name is put in the home folder by PrependPathIfNeeded; it is not searched for,
        // unlike a name given for loading.
        fileName = PrependPathIfNeeded(kvx::String(atom_getsym(av)->s_name));
        if (ac == 2)
            separator = kvx::String(atom_getsym(av + 1)->s_name);
    } else {
        post_error_message(x, atoms, "invalid message: /preset/export");
        return;
    }
    // An empty name, as from a cancelled dialog, saves nothing.
    if (fileName.IsNotEmpty())
        SavePreset(x, osc, fileName, separator);
}

void ImportPreset(t_object* x, kvx::OscInterface* osc, long ac, t_atom* av)
{
    AtomArrayRef const atoms(ac, av);
    kvx::String path;
    if (ac == 0) {
        path = OpenDialogForTxtFile();
    } else if (atoms.CheckAtomsFormat("s", true)) {
        // The name is searched with FindFile; a name that is not found is posted and nothing is
        // loaded.
        path = FindFile(atom_getsym(av));
        if (path.IsEmpty()) {
            Console::postError(x, "Couldn't locate file: " + kvx::String(atom_getsym(av)->s_name).Quoted('"'));
            return;
        }
    } else {
        post_error_message(x, atoms, "invalid message: /preset/load");
        return;
    }
    if (path.IsNotEmpty())
        LoadPreset(x, osc, path);
}

} // namespace details

} // namespace maxmsp
