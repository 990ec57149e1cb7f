// "hostprobe~": a small object written the way the product objects are, that
// reports on its rightmost outlet what each host call gave it, so that the
// harness tests can drive the host through a loaded module.

#include "ext.h"
#include "ext_buffer.h"
#include "ext_obex.h"
#include "maxhost/QelemHints.h"
#include "z_dsp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Set by ext_main, which must run before probeNew allocates from it.
t_class* probeClass = nullptr;

// The t_pxobject comes first because the DSP calls treat the object's address as a t_pxobject.
struct Probe {
    t_pxobject ob;
    void* dumpout;
    void* intOut;
    long gain;        // "gain": clipped to 0..10, own setter
    double level;     // "level": default 0.5
    t_symbol* label;  // "label": not settable by message
    long mc;          // "mc": one multichannel outlet instead of two signal outlets
    long chans;       // "chans": width of the multichannel outlet
    long perform;     // "perform": report from the audio thread each block (1), or set the element (2)
    long late;        // "late": set by message only later, on the main thread
    double values[4]; // "values": up to four numbers
    long valueCount;
    t_qelem* qelem;
    long qelemRuns;
    t_clock* clock;
    t_buffer_ref* buffer;
    // The first 16 keys of the box dictionary, in its order, kept by probeNew for probeBoxKeys.
    t_symbol* boxKeys[16];
    long boxKeyCount;
    // Perform calls since the last dsp64, which resets it to zero.
    long blocks;
};

// Each report leaves the dump outlet as a message named for the report, with the atoms as its
// arguments; an empty list sends the bare name.
void report(Probe* x, const char* what, std::vector<t_atom> atoms = {})
{
    outlet_anything(x->dumpout, gensym(what), static_cast<short>(atoms.size()), atoms.data());
}

t_atom longAtom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom floatAtom(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

t_atom symAtom(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom symAtom(t_symbol* s)
{
    t_atom a;
    atom_setsym(&a, s);
    return a;
}

// Messages of every declared kind.

void probeInt(Probe* x, long n)
{
    report(x, "gotint", {longAtom(n)});
}

void probeFloat(Probe* x, double f)
{
    report(x, "gotfloat", {floatAtom(f)});
}

void probeBang(Probe* x)
{
    // A bang is answered with a bare bang on the int outlet, not with a report.
    outlet_bang(x->intOut);
}

void probeTyped(Probe* x, long l, double f, t_symbol* s)
{
    report(x, "typed", {longAtom(l), floatAtom(f), symAtom(s)});
}

void probeDefaults(Probe* x, long l, t_symbol* s)
{
    report(x, "defaults", {longAtom(l), symAtom(s)});
}

void probeAnything(Probe* x, t_symbol* s, long argc, t_atom* argv)
{
    // The selector goes first so the report shows which undeclared message arrived.
    std::vector<t_atom> atoms {symAtom(s)};
    atoms.insert(atoms.end(), argv, argv + argc);
    report(x, "anything", atoms);
}

// Sends the packet back out of the dump outlet while it is valid.
void probeFullPacket(Probe* x, t_symbol* s, long argc, t_atom* argv)
{
    // The selector and atoms are forwarded unchanged, so the reply is named FullPacket rather than
    // a report name.
    outlet_anything(x->dumpout, s, static_cast<short>(argc), argv);
}

void probeOutlets(Probe* x)
{
    // The int leaves before the report, so a test can see the order in which the two outlets fire.
    outlet_int(x->intOut, 7);
    report(x, "right");
}

// Dictionaries: "dict key value key value ..." reports the keys in order.
void probeDict(Probe* x, t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = dictionary_new();
    // Keys and values are taken in pairs; an odd last atom has no value and is dropped.
    for (long i = 0; i + 1 < argc; i += 2)
        dictionary_appendatom(d, atom_getsym(argv + i), argv + i + 1);
    long count = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::vector<t_atom> atoms;
    for (long i = 0; i < count; ++i)
        atoms.push_back(symAtom(keys[i]));
    // The keys array and the dictionary are freed before the report; the report only keeps the key
    // symbols.
    dictionary_freekeys(d, count, keys);
    object_free(d);
    report(x, "keys", atoms);
}

void probeBoxKeys(Probe* x)
{
    std::vector<t_atom> atoms;
    for (long i = 0; i < x->boxKeyCount; ++i)
        atoms.push_back(symAtom(x->boxKeys[i]));
    report(x, "boxkeys", atoms);
}

void probeAttrs(Probe* x)
{
    long count = 0;
    t_symbol** names = nullptr;
    object_attr_getnames(x, &count, &names);
    std::vector<t_atom> atoms;
    for (long i = 0; i < count; ++i)
        atoms.push_back(symAtom(names[i]));
    // The caller owns the names array returned by object_attr_getnames and frees it here.
    sysmem_freeptr(names);
    report(x, "attrs", atoms);
}

t_max_err setGain(Probe* x, void*, long argc, t_atom* argv)
{
    // An empty value list leaves gain unchanged and reports nothing; otherwise the first atom is
    // stored and the stored value is reported.
    if (argc > 0) {
        x->gain = atom_getlong(argv);
        report(x, "gainset", {longAtom(x->gain)});
    }
    return MAX_ERR_NONE;
}

// Deferral and timing.

void deferred(Probe* x, t_symbol* s, long argc, t_atom* argv)
{
    // The second atom is 1 when the deferred call runs on the main thread.
    std::vector<t_atom> atoms {symAtom(s), longAtom(systhread_ismainthread())};
    atoms.insert(atoms.end(), argv, argv + argc);
    report(x, "deferred", atoms);
}

// "defer": a medium and a low deferral from the delivering thread, low first.
void probeDefer(Probe* x)
{
    defer_low(x, (method)deferred, gensym("low"), 0, nullptr);
    t_atom a = longAtom(42);
    defer_medium(x, (method)deferred, gensym("medium"), 1, &a);
    // Reported from the calling thread as soon as both deferrals are queued, so a test can tell
    // which deferred reports came before this call returned.
    report(x, "deferdone");
}

// "fromthread": the same from a thread of the object's own.
void probeFromThread(Probe* x)
{
    // Both deferrals come from a thread the host did not start; the join makes threaddone follow
    // their queuing.
    std::thread worker([x] {
        defer_medium(x, (method)deferred, gensym("medium"), 0, nullptr);
        defer(x, (method)deferred, gensym("defer"), 0, nullptr);
    });
    worker.join();
    report(x, "threaddone");
}

void qelemRan(Probe* x)
{
    // The running count lets a test see how many sets ran the element, for example whether three
    // sets in a row run it once.
    ++x->qelemRuns;
    report(x, "qelem", {longAtom(x->qelemRuns), longAtom(systhread_ismainthread())});
}

// "qelem n": sets the element n times; "qelemunset": sets and unsets it.
void probeQelem(Probe* x, long times)
{
    for (long i = 0; i < times; ++i)
        qelem_set(x->qelem);
}

void probeQelemUnset(Probe* x)
{
    // Unsetting straight after setting means the element should not run from this message.
    qelem_set(x->qelem);
    qelem_unset(x->qelem);
}

// "reportsonly": the element is marked as one that sends reports only.
void probeReportsOnly(Probe* x)
{
    maxhost_qelem_reportsonly(x->qelem);
}

void clockFired(Probe* x)
{
    double now = 0;
    // The report carries the scheduler time when the clock fired and whether it fired on the timer
    // thread.
    clock_getftime(&now);
    report(x, "clock", {floatAtom(now), longAtom(systhread_istimerthread())});
}

void probeClock(Probe* x, double ms)
{
    clock_fdelay(x->clock, ms);
}

void probeClockUnset(Probe* x)
{
    clock_unset(x->clock);
}

void scheduled(Probe* x, t_symbol* s, long argc, t_atom* argv)
{
    double now = 0;
    clock_getftime(&now);
    std::vector<t_atom> atoms {symAtom(s), floatAtom(now), longAtom(systhread_istimerthread())};
    atoms.insert(atoms.end(), argv, argv + argc);
    report(x, "scheduled", atoms);
}

void probeSchedule(Probe* x, double ms)
{
    t_atom a = longAtom(9);
    // The selector "main" and the argument 9 mark this call as coming from a message, unlike the
    // one from perform.
    schedule_delay(x, (method)scheduled, ms, gensym("main"), 1, &a);
}

// buffer~ references.

void probeBuffer(Probe* x, t_symbol* name)
{
    // The first call creates the reference; later calls rebind it to the new name instead of
    // making another.
    if (x->buffer == nullptr)
        x->buffer = buffer_ref_new(&x->ob.z_ob, name);
    else
        buffer_ref_set(x->buffer, name);
    // Reports 1 or 0 for whether a buffer of that name exists now.
    report(x, "buffer", {longAtom(buffer_ref_exists(x->buffer))});
}

void probeBufferInfo(Probe* x)
{
    t_buffer_obj* b = buffer_ref_getobject(x->buffer);
    float* samples = buffer_locksamples(b);
    // No samples to lock means there is nothing to unlock, so it reports "none" and returns.
    if (samples == nullptr) {
        report(x, "bufferinfo", {symAtom("none")});
        return;
    }
    long channels = buffer_getchannelcount(b);
    long frames = buffer_getframecount(b);
    double sum = 0;
    // The samples are summed over all channels and frames, channels times frames in all.
    for (long i = 0; i < channels * frames; ++i)
        sum += samples[i];
    // The lock is released before the report, so no outlet runs while the samples are held.
    buffer_unlocksamples(b);
    report(x, "bufferinfo", {longAtom(channels), longAtom(frames), floatAtom(sum), floatAtom(buffer_getsamplerate(b))});
}

t_max_err probeNotify(Probe* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    report(x, "notify", {symAtom(msg), symAtom(s)});
    // The notification is reported, then passed on so the buffer reference can follow the buffer
    // it names.
    return buffer_ref_notify(x->buffer, s, msg, sender, data);
}

// Files, dialogs and sound-file headers.

std::string fullPath(short path, const char* name)
{
    char full[MAX_PATH_CHARS];
    // An empty string stands for a path that cannot be turned into a full name.
    if (path_topathname(path, name, full) != 0)
        return "";
    return full;
}

void probeLocate(Probe* x, t_symbol* name)
{
    char file[MAX_FILENAME_CHARS];
    // The name is copied into a writable buffer of MAX_FILENAME_CHARS, cut short if longer,
    // because locatefile_extended takes a writable name.
    snprintf(file, sizeof file, "%s", name->s_name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0) {
        report(x, "notfound", {symAtom(name)});
        return;
    }
    // The four-character code is spelled from its high byte down, so 'TEXT' becomes the symbol
    // TEXT.
    char code[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
    report(x, "located", {symAtom(fullPath(path, file).c_str()), symAtom(code)});
}

void probeOpenDialog(Probe* x)
{
    char file[MAX_FILENAME_CHARS] = {};
    short path = 0;
    t_fourcc type = 0;
    // Only files of the WAVE and AIFF types are offered.
    t_fourcc types[] = {'WAVE', 'AIFF'};
    if (open_dialog(file, &path, &type, types, 2) != 0) {
        report(x, "cancelled");
        return;
    }
    report(x, "chosen", {symAtom(fullPath(path, file).c_str())});
}

void probeSaveDialog(Probe* x)
{
    // The dialog starts on the name file.txt and the TEXT type, which also receives the type
    // chosen.
    char file[MAX_FILENAME_CHARS] = "file.txt";
    short path = 0;
    t_fourcc type = 'TEXT';
    if (saveasdialog_extended(file, &path, &type, &type, 1) != 0) {
        report(x, "cancelled");
        return;
    }
    char full[MAX_PATH_CHARS];
    // A potential name is used because the file to save need not exist yet.
    path_topotentialname(path, file, full, 0);
    report(x, "saveas", {symAtom(full)});
}

// "readfile name": the first four bytes, the last four, and the size.
void probeReadFile(Probe* x, t_symbol* name)
{
    char file[MAX_FILENAME_CHARS];
    snprintf(file, sizeof file, "%s", name->s_name);
    short path = 0;
    t_fourcc type = 0;
    t_filehandle fh = nullptr;
    // The file is opened only after it has been located; either failure gives the same readerror
    // report.
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0 || path_opensysfile(file, path, &fh, READ_PERM) != 0) {
        report(x, "readerror");
        return;
    }
    char head[5] = {}, tail[5] = {};
    t_ptr_size count = 4;
    sysfile_read(fh, &count, head);
    t_ptr_size eof = 0;
    sysfile_geteof(fh, &eof);
    // Moves to four bytes before the end to read the tail.
    sysfile_setpos(fh, SYSFILE_FROMLEOF, -4);
    count = 4;
    sysfile_read(fh, &count, tail);
    // After the tail is read the mark is at the end, so this asks to move one byte past it; the
    // report's last atom is 1 when that move is refused.
    t_max_err past = sysfile_setpos(fh, SYSFILE_FROMMARK, 1);
    sysfile_close(fh);
    report(x, "read", {symAtom(head), symAtom(tail), longAtom(static_cast<t_atom_long>(eof)), longAtom(past != MAX_ERR_NONE)});
}

void probeSndInfo(Probe* x, t_symbol* name)
{
    char file[MAX_FILENAME_CHARS];
    snprintf(file, sizeof file, "%s", name->s_name);
    short path = 0;
    t_fourcc type = 0;
    t_sndfileinfo info {};
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0 || sndfile_info(file, path, type, &info) != 0) {
        report(x, "sndinfoerror");
        return;
    }
    long markers = 0;
    if (info.markers != nullptr) {
        t_uint16 count;
        // The two bytes at offset 8 of the marker block are read as the count; the block belongs
        // to the caller and is freed here.
        memcpy(&count, info.markers + 8, 2);
        markers = count;
        sysmem_freeptr(info.markers);
    }
    report(x, "sndinfo", {longAtom(info.sr), longAtom(info.nchans), longAtom(info.frames), longAtom(markers)});
}

// DSP.

long probeChannels(Probe* x, long outlet)
{
    // Without mc every outlet has one channel; with mc outlet 0 has chans channels and the rest
    // none.
    if (!x->mc)
        return 1;
    return outlet == 0 ? x->chans : 0;
}

void probePerform(Probe* x, t_object*, double**, long, double** outs, long numouts, long frames, long, void*)
{
    // Channel c of the outputs is filled with level times c+1, so level 0.5 gives 0.5, 1.0 and so
    // on.
    for (long c = 0; c < numouts; ++c)
        for (long i = 0; i < frames; ++i)
            outs[c][i] = x->level * static_cast<double>(c + 1);
    ++x->blocks;
    if (x->buffer != nullptr) {
        t_buffer_obj* b = buffer_ref_getobject(x->buffer);
        // Locking and unlocking from the audio thread exercises the buffer lock during perform; it
        // unlocks only what it locked.
        if (buffer_locksamples(b) != nullptr)
            buffer_unlocksamples(b);
    }
    // Mode 2 sets the element every block; any other nonzero mode sends the block count out,
    // schedules it and defers it, all from the audio thread.
    if (x->perform == 2) {
        qelem_set(x->qelem);
    } else if (x->perform) {
        outlet_int(x->intOut, x->blocks);
        t_atom a = longAtom(x->blocks);
        schedule_delay(x, (method)scheduled, 0, gensym("audio"), 1, &a);
        defer_low(x, (method)deferred, gensym("audio"), 1, &a);
    }
}

void probeDsp64(Probe* x, t_object* dsp64, short* count, double samplerate, long maxvectorsize, long)
{
    // The report holds the sample rate, the vector size, the connection count of each inlet and
    // signal outlet, then each inlet's channel count.
    std::vector<t_atom> atoms {floatAtom(samplerate), longAtom(maxvectorsize)};
    long inputs = x->ob.z_in;
    long signalOutlets = x->mc ? 1 : 2;
    for (long i = 0; i < inputs + signalOutlets; ++i)
        atoms.push_back(longAtom(count[i]));
    for (long i = 0; i < inputs; ++i)
        atoms.push_back(longAtom((long)(t_ptr_int)object_method(dsp64, gensym("getnuminputchannels"), x, (void*)(t_ptr_int)i)));
    report(x, "dsp64", atoms);
    // The block count restarts each time the DSP chain is built.
    x->blocks = 0;
    object_method(dsp64, gensym("dsp_add64"), x, (void*)probePerform, (void*)0, nullptr);
}

void probeVersion(Probe* x)
{
    report(x, "version", {longAtom(maxversion())});
}

// Every kind of console line, with and without the object.
void probeConsole(Probe* x)
{
    post("plain %d", 1);
    error("plain error");
    object_post(&x->ob.z_ob, "%s ", "hello");
    object_warn(&x->ob.z_ob, "careful");
    object_error(&x->ob.z_ob, "bad %s", "thing");
    object_bug(&x->ob.z_ob, "odd");
}

// "attrattr name attribute": the attribute's own attribute.
void probeAttrAttr(Probe* x, t_symbol* name, t_symbol* attribute)
{
    long argc = 0;
    t_atom* argv = nullptr;
    if (object_attr_attr_getvalueof(x, name, attribute, &argc, &argv) != MAX_ERR_NONE) {
        report(x, "attrattr");
        return;
    }
    // The atoms are copied into the report's vector, so argv is freed after it; a failed lookup
    // sends attrattr with no arguments.
    report(x, "attrattr", std::vector<t_atom>(argv, argv + argc));
    sysmem_freeptr(argv);
}

void probeAssist(Probe*, void*, long kind, long index, char* text)
{
    // Kind 1 names an inlet, any other an outlet; the text is written into the host's buffer, at
    // most 512 bytes.
    snprintf(text, 512, "%s %ld", kind == 1 ? "inlet" : "outlet", index);
}

// Life cycle.

void* probeNew(t_symbol*, long argc, t_atom* argv)
{
    auto* x = static_cast<Probe*>(object_alloc(probeClass));
    if (x == nullptr)
        return nullptr;
    // Outlets first, so that the setters can report while the box's attributes are applied.
    x->dumpout = outlet_new(x, nullptr);
    // Stored as the object's dumpout so replies to attribute queries also leave this outlet.
    object_obex_store(x, gensym("dumpout"), static_cast<t_object*>(x->dumpout));
    x->intOut = intout(x);
    // The box dictionary arrives among the arguments because the class asks for it; without it the
    // object refuses to be made.
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (d == nullptr) {
        object_error(&x->ob.z_ob, "no box dictionary");
        object_free(x);
        return nullptr;
    }
    long count = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    // Keys past the sixteenth are not kept.
    for (long i = 0; i < count && i < 16; ++i)
        x->boxKeys[x->boxKeyCount++] = keys[i];
    dictionary_freekeys(d, count, keys);
    // The box's attributes are applied here, which is when setters such as setGain run.
    attr_dictionary_process(x, d);
    if (x->label == gensym("refuse")) { // the tests' way of asking for a refusal
        object_error(&x->ob.z_ob, "refused");
        object_free(x);
        return nullptr;
    }

    // One signal inlet.
    z_dsp_setup(&x->ob, 1);
    if (x->mc) {
        outlet_new(x, "multichannelsignal");
        // Z_NO_INPLACE keeps output buffers apart from input buffers; with mc the inlets also take
        // several channels.
        x->ob.z_misc |= Z_NO_INPLACE | Z_MC_INLETS;
    } else {
        outlet_new(x, "signal");
        outlet_new(x, "signal");
        x->ob.z_misc |= Z_NO_INPLACE;
    }
    x->qelem = qelem_new(x, (method)qelemRan);
    x->clock = clock_new(x, (method)clockFired);
    return x;
}

void probeFree(Probe* x)
{
    z_dsp_free(&x->ob);
    qelem_free(x->qelem);
    object_free(x->clock);
    if (x->buffer != nullptr)
        object_free(x->buffer);
}

// Methods without arguments take the default type; those with several typed arguments call
// class_addmethod directly.
void addMethod(const char* name, method fn, short type = A_NOTHING)
{
    class_addmethod(probeClass, fn, name, type, 0);
}

} // namespace

extern "C" C74_EXPORT void ext_main(void*)
{
    t_class* c = class_new("hostprobe~", (method)probeNew, (method)probeFree, sizeof(Probe), nullptr, A_GIMME, 0);
    probeClass = c;
    // Makes the host pass the box dictionary to probeNew.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    addMethod("int", (method)probeInt, A_LONG);
    addMethod("float", (method)probeFloat, A_FLOAT);
    addMethod("bang", (method)probeBang);
    class_addmethod(c, (method)probeTyped, "typed", A_LONG, A_FLOAT, A_SYM, 0);
    class_addmethod(c, (method)probeDefaults, "defaults", A_DEFLONG, A_DEFSYM, 0);
    addMethod("anything", (method)probeAnything, A_GIMME);
    addMethod("outlets", (method)probeOutlets);
    addMethod("FullPacket", (method)probeFullPacket, A_GIMME);
    addMethod("dict", (method)probeDict, A_GIMME);
    addMethod("boxkeys", (method)probeBoxKeys);
    addMethod("attrs", (method)probeAttrs);
    addMethod("defer", (method)probeDefer);
    addMethod("fromthread", (method)probeFromThread);
    addMethod("qelem", (method)probeQelem, A_LONG);
    addMethod("qelemunset", (method)probeQelemUnset);
    addMethod("reportsonly", (method)probeReportsOnly);
    addMethod("clock", (method)probeClock, A_FLOAT);
    addMethod("clockunset", (method)probeClockUnset);
    addMethod("schedule", (method)probeSchedule, A_FLOAT);
    addMethod("buffer", (method)probeBuffer, A_SYM);
    addMethod("bufferinfo", (method)probeBufferInfo);
    // A_CANT methods are called by the host and cannot be sent as messages.
    addMethod("notify", (method)probeNotify, A_CANT);
    addMethod("locate", (method)probeLocate, A_SYM);
    addMethod("opendialog", (method)probeOpenDialog);
    addMethod("savedialog", (method)probeSaveDialog);
    addMethod("readfile", (method)probeReadFile, A_SYM);
    addMethod("sndinfo", (method)probeSndInfo, A_SYM);
    addMethod("multichanneloutputs", (method)probeChannels, A_CANT);
    addMethod("dsp64", (method)probeDsp64, A_CANT);
    addMethod("assist", (method)probeAssist, A_CANT);
    addMethod("version", (method)probeVersion);
    addMethod("console", (method)probeConsole);
    class_addmethod(c, (method)probeAttrAttr, "attrattr", A_SYM, A_SYM, 0);

    // gain is clipped to 0..10, starts at 3, has a label and comes first in attribute order, and
    // is set through setGain.
    CLASS_ATTR_LONG(c, "gain", 0, Probe, gain);
    CLASS_ATTR_ACCESSORS(c, "gain", nullptr, setGain);
    CLASS_ATTR_FILTER_CLIP(c, "gain", 0, 10);
    CLASS_ATTR_DEFAULT(c, "gain", 0, "3");
    CLASS_ATTR_LABEL(c, "gain", 0, "Gain Of The Probe");
    CLASS_ATTR_ORDER(c, "gain", 0, "1");
    CLASS_ATTR_DOUBLE(c, "level", 0, Probe, level);
    CLASS_ATTR_DEFAULT(c, "level", 0, "0.5");
    // label cannot be set by a message, only from the box.
    CLASS_ATTR_SYM(c, "label", ATTR_SET_OPAQUE_USER, Probe, label);
    CLASS_ATTR_DEFAULT(c, "label", 0, "");
    CLASS_ATTR_LONG(c, "mc", ATTR_SET_OPAQUE_USER, Probe, mc);
    CLASS_ATTR_STYLE(c, "mc", 0, "onoff");
    CLASS_ATTR_LONG(c, "chans", 0, Probe, chans);
    CLASS_ATTR_FILTER_CLIP(c, "chans", 1, 8);
    CLASS_ATTR_DEFAULT(c, "chans", 0, "2");
    CLASS_ATTR_LONG(c, "perform", 0, Probe, perform);
    CLASS_ATTR_ENUMINDEX(c, "perform", 0, "off on qelem");
    // values holds up to four doubles, with the count kept in valueCount.
    CLASS_ATTR_DOUBLE_VARSIZE(c, "values", 0, Probe, values, valueCount, 4);
    // A message setting late is deferred to the main thread at low priority before it is applied.
    CLASS_ATTR_LONG(c, "late", ATTR_SET_DEFER_LOW, Probe, late);

    // class_dspinit adds the signal methods before the class is registered for boxes.
    class_dspinit(c);
    class_register(CLASS_BOX, c);
    post("hostprobe~ registered");
}
