/*
 * Turns file names from messages into full paths and runs the host's file dialogs. FindFile tries,
 * in order, a reserved name, a home-relative name, an absolute path that must exist, the host's
 * search path with the name as given and then with each listed extension, and finally the user's
 * home folder. An empty string means not found. GetAudioFileFrom adds a relocation fallback with a
 * warning, or opens a dialog when the message has no argument.
 */
#include "maxmsp/MaxWrapperFiles.h"

#include "maxmsp/Console.h"
#include "maxmsp/MaxWrapperClassMsp.h"

#include "files/File.h"

#include <array>
#include <initializer_list>

namespace maxmsp {

namespace {

constexpr std::array<char const*, 9> extensionsTried = {".wav", ".aif", ".aiff", ".txt", ".jpg", ".json", ".svg", ".xml", ".sofa"};

using NameBuffer = std::array<char, hostFileNameSize>;
using PathBuffer = std::array<char, hostPathSize>;

NameBuffer nameBuffer(kvx::String const& name)
{
    NameBuffer buffer{};
    // One byte is kept back so the buffer always ends in a zero.
    name.CopyToBuffer(buffer.data(), buffer.size() - 1);
    return buffer;
}

kvx::String hostSearch(kvx::String const& name)
{
    // A name cut to the host's buffer would name another file: it is not found.
    if (name.Length() >= hostFileNameSize)
        return {};
    NameBuffer buffer = nameBuffer(name);
    short folder = 0;
    t_fourcc type = 0;
    short const result = locatefile_extended(buffer.data(), &folder, &type, nullptr, 0);
    // A positive result counts as found only inside Ableton Live; elsewhere only zero does.
    bool const found = result == 0 || (result > 0 && IsRunningInAbletonLive());
    if (!found)
        return {};
    PathBuffer path{};
    if (path_topathname(folder, buffer.data(), path.data()) != 0)
        return {};
    return kvx::File::TranslateAbsolutePathFromMaxMSP(kvx::String(path.data()));
}

bool hasExtension(kvx::String const& name)
{
    // A dot counts only after the last slash: "a.b/file" has none, "dir/file.wav" has one.
    int64_t const dot = name.IndexOfLastOccurence('.', kvx::Case::sensitive);
    return dot >= 0 && dot > name.IndexOfLastOccurence('/', kvx::Case::sensitive);
}

bool existsAsFile(kvx::String const& path)
{
    return path.IsNotEmpty() && kvx::File(path).ExistsAsFile();
}

enum class DialogKind { open, saveAs };

kvx::String dialog(DialogKind kind, std::initializer_list<t_fourcc> offered, kvx::String const& suggestedName)
{
    // Room for two types, as many as any call here offers.
    std::array<t_fourcc, 2> types{};
    short count = 0;
    for (t_fourcc type : offered)
        types[static_cast<size_t>(count++)] = type;
    NameBuffer name = nameBuffer(suggestedName);
    short folder = 0;
    t_fourcc chosenType = 0;
    PathBuffer path{};
    if (kind == DialogKind::open) {
        if (open_dialog(name.data(), &folder, &chosenType, types.data(), count) != 0)
            return {};
        if (path_topathname(folder, name.data(), path.data()) != 0)
            return {};
    } else {
        if (saveasdialog_extended(name.data(), &folder, &chosenType, types.data(), count) != 0)
            return {};
        // Saving resolves a potential name, so the chosen file need not exist yet, while opening
        // resolves an existing one. Any non-zero return from a dialog or a path call gives an
        // empty path.
        if (path_topotentialname(folder, name.data(), path.data(), 0) != 0)
            return {};
    }
    return kvx::File::TranslateAbsolutePathFromMaxMSP(kvx::String(path.data()));
}

} // namespace

kvx::String FindFile(kvx::String const& name)
{
    // Any case of "kemar" is returned as the lowercase name itself, without a search.
    if (name.EqualsIgnoreCase("kemar"))
        return "kemar";
    if (name.IsNotEmpty() && name[0] == '~')
        return kvx::File::CleanMaxMspFilename(name).GetFullPathName();
    if (kvx::File::IsAbsolutePath(name)) {
        kvx::String const translated = kvx::File::TranslateAbsolutePathFromMaxMSP(name);
        return existsAsFile(translated) ? translated : kvx::String();
    }
    if (kvx::String found = hostSearch(name); found.IsNotEmpty())
        return found;
    // Extensions are tried only for a bare name: "voice" may find "voice.wav", while "voice.mp3"
    // is tried only as given.
    if (!hasExtension(name))
        for (char const* extension : extensionsTried)
            if (kvx::String found = hostSearch(name + extension); found.IsNotEmpty())
                return found;
    // Last comes the name relative to the user's home folder, kept only if the file exists.
    kvx::String const inHome = kvx::File::Combine(kvx::File::GetUserHomeDirectory(), name).GetFullPathName();
    return existsAsFile(inHome) ? inHome : kvx::String();
}

kvx::String FindFile(t_symbol* name)
{
    // The symbol "none" means no file.
    if (name == nullptr || name == gensym("none"))
        return {};
    return FindFile(kvx::String(name->s_name));
}

namespace details {

kvx::String FindApproximateFile(t_symbol* name)
{
    if (name == nullptr || name == gensym("none"))
        return {};
    kvx::String const text(name->s_name);
    if (kvx::File::IsAbsolutePath(text)) {
        // An absolute path is relocated after translation; if that fails, the raw text is
        // relocated as well.
        kvx::String const relocated = kvx::File::TryToRelocate(kvx::File::TranslateAbsolutePathFromMaxMSP(text)).GetFullPathName();
        if (existsAsFile(relocated))
            return relocated;
    }
    kvx::String const relocated = kvx::File::TryToRelocate(text).GetFullPathName();
    return existsAsFile(relocated) ? relocated : kvx::String();
}

} // namespace details

kvx::String GetAudioFileFrom(t_object* x, long ac, t_atom* av)
{
    if (ac <= 0 || av == nullptr)
        return OpenDialogForAudioFile();
    // Only the first atom is read; any further atoms are ignored.
    if (av[0].a_type != A_SYM) {
        post_error_message(x, ac, av, "invalid argument(s) for /open message (should be a symbol) : ");
        return {};
    }
    t_symbol* name = av[0].a_w.w_sym;
    if (kvx::String found = FindFile(name); found.IsNotEmpty())
        return found;
    kvx::String const quotedName = kvx::String(name->s_name).Quoted('"');
    if (kvx::String approximate = details::FindApproximateFile(name); approximate.IsNotEmpty()) {
        Console::postWarning(x, "Couldn't locate file: " + quotedName + ", but found " + approximate.Quoted('"') + " instead");
        return approximate;
    }
    Console::postError(x, "Couldn't locate file: " + quotedName);
    return {};
}

kvx::String OpenDialogForAudioFile()
{
    return dialog(DialogKind::open, {FOUR_CHAR_CODE('WAVE'), FOUR_CHAR_CODE('AIFF')}, {});
}

kvx::String OpenDialogForTxtFile()
{
    return dialog(DialogKind::open, {FOUR_CHAR_CODE('TEXT')}, {});
}

kvx::String OpenSaveAsDialogForTxtFile()
{
    return dialog(DialogKind::saveAs, {FOUR_CHAR_CODE('TEXT')}, "file.txt");
}

kvx::String PrependPathIfNeeded(kvx::String const& name)
{
    // Unlike FindFile, nothing here checks that the file exists; names without a leading slash or
    // tilde are joined to the home folder.
    if (name.IsNotEmpty() && name[0] == '/')
        return name;
    if (name.IsNotEmpty() && name[0] == '~')
        return kvx::File(name).GetFullPathName();
    return kvx::File::Combine(kvx::File::GetUserHomeDirectoryAsString(), name).GetFullPathName();
}

} // namespace maxmsp
