/*
 * Creates objects from a class and its box arguments. A class flagged CLASS_FLAG_NEWDICTIONARY
 * gets one more argument, an object atom holding a dictionary: first each attribute's "default"
 * value, then the "@name value…" runs of the arguments. The constructor runs inside
 * Runtime::guarded. It takes either a single A_GIMME call, or arguments that
 * MessageDelivery::convert has turned into typed ones. The dictionary is freed once the
 * constructor returns. findBoxClass looks the class up, loads the module of the same name, then
 * looks it up again.
 */
#include "ObjectFactory.h"

#include "Attribute.h"
#include "ClassRecord.h"
#include "HostObjects.h"
#include "MessageDelivery.h"
#include "Runtime.h"
#include "SymbolTable.h"

#include "maxhost/HostError.h"

namespace maxhost {

namespace {

t_dictionary* boxDictionary(t_class* c, const std::vector<t_atom>& args)
{
    t_dictionary* d = dictionary_new();
    t_symbol* defaultSym = sym("default");
    for (t_object* attrObject : c->c_host->attributes) {
        Attribute* a = HostObjects<Attribute>::get(attrObject);
        const Attribute::AttributeAttribute* fallback = a != nullptr ? a->find(defaultSym) : nullptr;
        // Attributes without a "default", or with an empty one, add no entry.
        if (fallback == nullptr || fallback->atoms.empty())
            continue;
        std::vector<t_atom> atoms = fallback->atoms;
        if (atoms.size() == 1)
            dictionary_appendatom(d, a->name, atoms.data());
        else
            dictionary_appendatoms(d, a->name, static_cast<long>(atoms.size()), atoms.data());
    }
    // attr_args_offset takes a short count, so the count is clamped to 32767. It gives the index
    // of the first "@" argument.
    long first = attr_args_offset(static_cast<short>(std::min<size_t>(args.size(), 32767)), const_cast<t_atom*>(args.data()));
    for (size_t i = static_cast<size_t>(first); i < args.size();) {
        // The +1 drops the "@". For "@size 3 4" the key is "size" and the values are 3 4.
        t_symbol* name = sym(args[i].a_w.w_sym->s_name + 1);
        size_t end = i + 1;
        // A value run ends at the next symbol that starts with "@", or at the end of the
        // arguments.
        while (end < args.size() && !(args[end].a_type == A_SYM && args[end].a_w.w_sym->s_name[0] == '@'))
            ++end;
        std::vector<t_atom> values(args.begin() + static_cast<long>(i) + 1, args.begin() + static_cast<long>(end));
        if (values.size() == 1)
            dictionary_appendatom(d, name, values.data());
        else
            dictionary_appendatoms(d, name, static_cast<long>(values.size()), values.data());
        i = end;
    }
    return d;
}

} // namespace

t_object* ObjectFactory::construct(t_class* c, std::vector<t_atom> args)
{
    if (c == nullptr || c->c_new == nullptr)
        return nullptr;
    t_dictionary* dictionary = nullptr;
    if (c->c_flags & CLASS_FLAG_NEWDICTIONARY) {
        dictionary = boxDictionary(c, args);
        t_atom a {};
        atom_setobj(&a, dictionary);
        args.push_back(a);
    }
    void* made = nullptr;
    const std::vector<short>& types = c->c_host->constructorTypes;
    Runtime::guarded("constructor", [&] {
        long ac = static_cast<long>(args.size());
        if (types.size() == 1 && types[0] == A_GIMME) {
            made = MethodCall::gimmeConstructor(c->c_new, c->c_sym, ac, args.data());
            return;
        }
        std::vector<MethodCall::Argument> typed;
        if (MessageDelivery::convert(nullptr, c->c_sym, types, ac, args.data(), typed))
            made = MethodCall::typed(c->c_new, false, nullptr, typed);
    });
    // The dictionary is freed right after construction, so a constructor must copy what it needs
    // from it.
    if (dictionary != nullptr)
        object_free(dictionary);
    // Anything the constructor returns that is not a registered live object yields null.
    if (made != nullptr && !Runtime::get().objects.isLive(made))
        return nullptr;
    return static_cast<t_object*>(made);
}

t_class* ObjectFactory::findBoxClass(t_symbol* name, std::string* why)
{
    t_symbol* box = sym("box");
    if (t_class* c = Runtime::get().classes.find(box, name))
        return c;
    try {
        Runtime::get().modules.load(name->s_name);
    } catch (const HostError& e) {
        if (why != nullptr)
            *why = e.what();
        return nullptr;
    }
    // The module's entry point is expected to register the class, hence the second lookup. A
    // module that registers some other name ends in the message below.
    if (t_class* c = Runtime::get().classes.find(box, name))
        return c;
    if (why != nullptr)
        *why = "the module " + std::string(name->s_name) + ".so does not define the class " + name->s_name;
    return nullptr;
}

} // namespace maxhost
