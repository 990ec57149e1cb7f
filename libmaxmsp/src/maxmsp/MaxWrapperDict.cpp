/*
 * Moves object state between OSC bundles and host dictionaries, and applies the attributes a box's
 * dictionary carries to the object. Writing walks a bundle depth-first, turning each message into
 * one keyed entry. Reading goes through the host's ordered key list, held by DictionaryKeys so it
 * is released on every path, and turns each entry back into a message. Attribute setting reads
 * entries one by one or hands the whole dictionary to the host.
 */
#include "maxmsp/MaxWrapperDict.h"

#include "maxmsp/Console.h"
#include "maxmsp/MaxWrapperOsc.h"

#include "common/Exception.h"

#include <memory>

namespace maxmsp {

namespace {

// The key list the host hands out, released however the reading ends.
class DictionaryKeys {
public:
    // The host fills count and keys, and error keeps its result. Keys stays null when nothing was
    // handed out, so the destructor frees only a real list.
    explicit DictionaryKeys(t_dictionary* d) : dictionary(d) { error = dictionary_getkeys_ordered(d, &count, &keys); }
    ~DictionaryKeys()
    {
        if (keys != nullptr)
            dictionary_freekeys(dictionary, count, keys);
    }
    DictionaryKeys(DictionaryKeys const&) = delete;
    DictionaryKeys& operator=(DictionaryKeys const&) = delete;

    t_dictionary* dictionary;
    t_max_err error = MAX_ERR_NONE;
    long count = 0;
    t_symbol** keys = nullptr;
};

// Releases an atom array with the host's allocator, for the copies DictToBundle takes.
struct SysmemFree {
    void operator()(t_atom* atoms) const { sysmem_freeptr(atoms); }
};

void appendAll(t_dictionary* dictionary, kvx::OscBundle const& bundle)
{
    // A nested bundle is no state bundle; its messages are kept in order all the same.
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i) {
        if (kvx::OscMessage const* message = bundle[i].GetMessage())
            AppendToDict(dictionary, *message);
        else if (kvx::OscBundle const* nested = bundle[i].GetBundle())
            appendAll(dictionary, *nested);
    }
}

} // namespace

t_dictionary* OscToDict(kvx::OscBundle const& bundle)
{
    t_dictionary* dictionary = dictionary_new();
    appendAll(dictionary, bundle);
    return dictionary;
}

void AppendToDict(t_dictionary* dictionary, kvx::OscMessage const& message)
{
    t_symbol* key = gensym(message.GetAddressPattern().GetText().GetCString());
    // A single argument becomes a plain atom entry and any other count, zero included, becomes an
    // atom array, so an address with no arguments is stored as an empty array.
    if (message.GetNumArguments() == 1) {
        t_atom atom = Arg2Atom(message[0]);
        dictionary_appendatom(dictionary, key, &atom);
        return;
    }
    t_atomarray* array = atomarray_new(0, nullptr);
    for (unsigned long i = 0; i < message.GetNumArguments(); ++i) {
        t_atom atom = Arg2Atom(message[i]);
        atomarray_appendatom(array, &atom);
    }
    dictionary_appendatomarray(dictionary, key, reinterpret_cast<t_object*>(array));
}

kvx::OscBundle DictToBundle(t_object* x, t_dictionary* dictionary)
{
    kvx::OscBundle bundle;
    if (dictionary == nullptr) {
        Console::postError(x, "dict is null ? ");
        return bundle;
    }
    DictionaryKeys keys(dictionary);
    // A negative count with no host error is reported as a generic error.
    if (keys.error != MAX_ERR_NONE || keys.count < 0) {
        t_max_err const code = keys.error != MAX_ERR_NONE ? keys.error : static_cast<t_max_err>(MAX_ERR_GENERIC);
        Console::postError(x, "couldnt get dict key : " + MaxErrToString(code));
        return bundle;
    }
    for (long i = 0; i < keys.count; ++i) {
        t_symbol* key = keys.keys[i];
        if (dictionary_entryisatomarray(dictionary, key) == 1) {
            long ac = 0;
            t_atom* av = nullptr;
            dictionary_copyatoms(dictionary, key, &ac, &av);
            // The copied atoms are owned here before Atoms2OscMessage runs, so they are freed even
            // when it throws.
            std::unique_ptr<t_atom, SysmemFree> copied(av);
            bundle.Add(Atoms2OscMessage(x, key, ac, av));
            continue;
        }
        // Any other entry is read as one atom. One that cannot be read is reported and skipped,
        // and the remaining keys are still read.
        t_atom atom{};
        if (dictionary_getatom(dictionary, key, &atom) != MAX_ERR_NONE) {
            object_error(x, "entry %s is not atomarray ? ", key->s_name);
            continue;
        }
        bundle.Add(Atoms2OscMessage(x, key, 1, &atom));
    }
    return bundle;
}

bool attr_dictionary_process_atom(t_object* x, t_dictionary* dictionary, t_symbol* attribute)
{
    if (dictionary_hasentry(dictionary, attribute) == 0) {
        Console::postError(x, kvx::String("dictionary doesnt have entry for ") + attribute->s_name);
        return false;
    }
    t_atom atom{};
    if (dictionary_getatom(dictionary, attribute, &atom) != MAX_ERR_NONE) {
        Console::postError(x, kvx::String("error getting atom value from dict for entry ") + attribute->s_name);
        return false;
    }
    object_attr_setvalueof(x, attribute, 1, &atom);
    return true;
}

void dictionary_process_partial(t_object* x, long ac, t_atom* av, kvx::StringArray const& names)
{
    t_dictionary* dictionary = object_dictionaryarg(ac, av);
    if (dictionary == nullptr)
        KVX_THROW("couldnt process dictionnary");
    bool allSet = true;
    for (kvx::String const& name : names)
        allSet = attr_dictionary_process_atom(x, dictionary, gensym(name.GetCString())) && allSet;
    if (!allSet)
        KVX_THROW("error parsing dictionary");
}

void DictionaryParseAll(t_object* x, long ac, t_atom* av, bool check)
{
    t_dictionary* dictionary = object_dictionaryarg(ac, av);
    if (dictionary == nullptr)
        KVX_THROW("couldnt process dictionnary");
    // The check, when asked for, runs before any attribute is set.
    if (check)
        attr_dictionary_check(x, dictionary);
    attr_dictionary_process(x, dictionary);
}

} // namespace maxmsp
