/*
 * Registers the cuedex~ class with the host, makes and frees its instances and handles their
 * messages. "open" and "bang" are deferred to the main thread. There cuedex_doopen finds the file,
 * drops the previous file's blocks through cuedex_free, and reads the markers by type: the host's
 * sndfile_info for AIFF and AIFC, or a chunk walk for WAVE. Markers go out at once when
 * outputOnOpen is set, otherwise at the next bang, which sets it for every later open. "peak" and
 * "mode" only set the removespace and format attributes.
 */
#include "Cuedex.h"

#include <cstdio>
#include <cstring>

static t_class* cuedex_class = nullptr;
t_symbol* cuedex_sym_list = nullptr;

// The types offered by the open dialog and tried first in the search path; fileTypeCount must stay
// equal to the array's length.
static const t_fourcc fileTypes[] = {'AIFF', 'AIFC', 'WAVE', 'Sd2f'};
static const short fileTypeCount = 4;

// What the host's assistance call gives to fill.
static const size_t assistTextSize = 512;

// Sets one symbol-valued property, such as category or label, of attribute attr on class c.
static void cuedex_addattrsymbol(t_class* c, const char* attr, const char* what, t_symbol* value)
{
    t_atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, attr, what, gensym("symbol"), 0, 1, &a);
}

// Adds a saved "long" attribute stored at offset inside t_cuedex, with its inspector style and
// translated label, under the cuedex~ category.
static void cuedex_addattribute(t_class* c, const char* name, long offset, const char* style, const char* label)
{
    class_addattr(c, attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, offset));
    cuedex_addattrsymbol(c, name, "category", gensym(str_tr("cuedex~")));
    class_attr_addattr_parse(c, name, "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, style);
    cuedex_addattrsymbol(c, name, "label", gensym_tr(label));
}

extern "C" C74_EXPORT void ext_main(void*)
{
    // A_GIMME gives cuedex_new the box's arguments, attributes included, as atoms.
    t_class* c = class_new("cuedex~", (method)cuedex_new, (method)cuedex_free, sizeof(t_cuedex), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)cuedex_open, "open", A_DEFSYM, 0);
    class_addmethod(c, (method)cuedex_bang, "bang", 0);
    class_addmethod(c, (method)cuedex_peak, "peak", A_LONG, 0);
    class_addmethod(c, (method)cuedex_mode, "mode", A_LONG, 0);
    class_addmethod(c, (method)cuedex_assist, "assist", A_CANT, 0);

    cuedex_addattribute(c, "removespace", calcoffset(t_cuedex, removespace), "onoff", "Remove Padding Space");
    cuedex_addattribute(c, "format", calcoffset(t_cuedex, format), "enumindex", "Markers time format");
    // With style "enumindex", format 0 shows as "ms" and 1 as "sample".
    class_attr_addattr_parse(c, "format", "enumvals", gensym("atom"), 0, "ms sample");

    class_register(CLASS_BOX, c);
    cuedex_class = c;
    object_post(nullptr, "cuedex v0.4.6 - the markers of AIFF, AIFC and WAVE files, by the Velmora team");
    cuedex_sym_list = gensym("list");
}

void* cuedex_new(t_symbol*, long argc, t_atom* argv)
{
    t_cuedex* x = static_cast<t_cuedex*>(object_alloc(cuedex_class));
    if (x == nullptr)
        return nullptr;
    // The count of arguments before the first attribute: "cuedex~ song.wav @format 1" gives 1.
    long plain = attr_args_offset(static_cast<short>(argc), argv);

    x->countOutlet = intout(x);
    x->listOutlet = listout(x);

    x->removespace = 0;
    x->format = 0;
    // '0000' marks that no file is loaded yet, which cuedex_outputmarkers passes over silently.
    x->fileType = '0000';
    x->cueChunk = nullptr;
    x->listChunk = nullptr;
    x->smplChunk = nullptr;
    // Null block pointers let cuedex_free run before any file was read.
    x->fileInfo.markers = nullptr;

    // The box's attributes take effect before the box's file is read.
    attr_args_process(x, static_cast<short>(argc), argv);

    if (plain > 1)
        object_error(&x->ob, "Too many arguments");
    // With a file argument, its markers are read but held until the first bang.
    if (plain == 0) {
        x->outputOnOpen = 1;
    } else if (atom_gettype(argv) == A_SYM) {
        x->outputOnOpen = 0;
        cuedex_open(x, atom_getsym(argv));
    }
    return x;
}

// Frees a host block and nulls the pointer, so a second release does nothing.
static void cuedex_release(char** block)
{
    if (*block != nullptr) {
        sysmem_freeptr(*block);
        *block = nullptr;
    }
}

// Also called by cuedex_doopen to drop the previous file's blocks before reading a new one.
void cuedex_free(t_cuedex* x)
{
    cuedex_release(&x->cueChunk);
    cuedex_release(&x->listChunk);
    cuedex_release(&x->smplChunk);
    cuedex_release(&x->fileInfo.markers);
}

void cuedex_open(t_cuedex* x, t_symbol* s)
{
    // defer runs cuedex_doopen on the main thread, where the dialog and file reading take place.
    defer(x, (method)cuedex_doopen, s, 0, nullptr);
}

// Finds the file in the search path or asks for it. The name, folder and type
// are taken only when a file was found, so a failed "open" keeps the current
// file whole. A file of a type without markers is found too, to be said
// unsupported rather than missing. A name the host could not hold is one it
// cannot find.
static bool cuedex_findfile(t_cuedex* x, t_symbol* s)
{
    // Zero-filled so the whole buffer later copied to soundFileName stays terminated.
    char name[MAX_FILENAME_CHARS] = {};
    short path = 0;
    t_fourcc type = x->fileType;
    // An empty symbol (a bare "open") starts the dialog from the current file and folder.
    if (s->s_name[0] == '\0') {
        std::memcpy(name, x->soundFileName, sizeof name);
        path = x->pathId;
        if (open_dialog(name, &path, &type, const_cast<t_fourcc*>(fileTypes), fileTypeCount) != 0)
            return false;
    } else {
        size_t length = std::strlen(s->s_name);
        bool found = length < sizeof name;
        if (found) {
            std::memcpy(name, s->s_name, length + 1);
            // The second search, with no type list, finds a file of any type.
            found = locatefile_extended(name, &path, &type, fileTypes, fileTypeCount) == 0
                    || locatefile_extended(name, &path, &type, nullptr, 0) == 0;
        }
        if (!found) {
            object_error(&x->ob, "%s not found", s->s_name);
            return false;
        }
    }
    std::memcpy(x->soundFileName, name, sizeof name);
    x->soundFileName[sizeof name - 1] = '\0';
    x->pathId = path;
    x->fileType = type;
    return true;
}

static void cuedex_openwave(t_cuedex* x)
{
    if (path_opensysfile(x->soundFileName, x->pathId, &x->fileHandle, READ_PERM) != 0) {
        object_error(&x->ob, "File open error: %s", x->soundFileName);
        return;
    }
    // Skips the 12 bytes of the RIFF header (id, size, form type) so the walk starts at the first
    // chunk.
    if (sysfile_setpos(x->fileHandle, SYSFILE_FROMMARK, 12) != MAX_ERR_NONE)
        object_error(&x->ob, "WAVE Header looks strange: %s", x->soundFileName);
    else
        cuedex_readwavechunks(x);
    // Closed whatever the walk found; the chunks read stay in the instance's blocks.
    sysfile_close(x->fileHandle);
    x->fileHandle = nullptr;
    if (x->outputOnOpen)
        cuedex_outputwavemarkers(x);
}

void cuedex_doopen(t_cuedex* x, t_symbol* s, long, t_atom*)
{
    if (!cuedex_findfile(x, s))
        return;
    // Reached only after a successful find, so a failed open keeps the old markers.
    cuedex_free(x);
    switch (x->fileType) {
    case 'AIFF':
    case 'AIFC':
        // sndfile_info fills fileInfo, including the marker block that cuedex_free later releases.
        if (sndfile_info(x->soundFileName, x->pathId, x->fileType, &x->fileInfo) != 0)
            object_error(&x->ob, "sndfile_info error: %s", x->soundFileName);
        if (x->outputOnOpen)
            cuedex_outputaiffmarkers(x);
        break;
    case 'Sd2f':
        object_error(&x->ob, "%s has an unsupported format since Max5", x->soundFileName);
        break;
    case 'WAVE':
        cuedex_openwave(x);
        break;
    default:
        object_error(&x->ob, "%s has an unsupported format", x->soundFileName);
        break;
    }
}

// Runs on the main thread, where "open" replaces the blocks it reads.
static void cuedex_dobang(t_cuedex* x, t_symbol*, long, t_atom*)
{
    cuedex_outputmarkers(x);
    // After the first bang, every later successful open reports at once.
    x->outputOnOpen = 1;
}

void cuedex_bang(t_cuedex* x)
{
    defer(x, (method)cuedex_dobang, nullptr, 0, nullptr);
}

void cuedex_peak(t_cuedex* x, long n)
{
    if (n != 0 && n != 1) {
        object_error(&x->ob, "Peak accepts only 0 or 1");
        return;
    }
    // Going through the attribute setter keeps the saved attribute in step with the message.
    object_attr_setlong(x, gensym("removespace"), n);
}

void cuedex_mode(t_cuedex* x, long n)
{
    if (n != 0 && n != 1) {
        object_error(&x->ob, "OutputMode accepts only 0 or 1");
        return;
    }
    object_attr_setlong(x, gensym("format"), n);
}

void cuedex_assist(t_cuedex*, void*, long m, long a, char* s)
{
    const char* text = nullptr;
    // m 1 is an inlet and 2 an outlet; outlet 0 is the left list outlet, outlet 1 the right count
    // outlet.
    if (m == 1 && a == 0)
        text = "(msg) open Opens File and Returns Markers";
    else if (m == 2 && a == 0)
        text = "(Marker Name, Time) Pair";
    else if (m == 2 && a == 1)
        text = "Number of Markers";
    if (text != nullptr)
        std::snprintf(s, assistTextSize, "%s", text);
}

void cuedex_outputmarkers(t_cuedex* x)
{
    switch (x->fileType) {
    case '0000':
    case 'Sd2f':
        break;
    case 'AIFF':
    case 'AIFC':
        cuedex_outputaiffmarkers(x);
        break;
    case 'WAVE':
        cuedex_outputwavemarkers(x);
        break;
    default: {
        // Unpacks the four-character code high byte first, so 'WAVE' prints as WAVE.
        char code[5] = {char(x->fileType >> 24), char(x->fileType >> 16), char(x->fileType >> 8), char(x->fileType), 0};
        object_error(&x->ob, "Bad file type: %s", code);
        break;
    }
    }
}
