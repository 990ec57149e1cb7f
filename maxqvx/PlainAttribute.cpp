/*
 * Serves every attribute an AttributeRow fully describes: setPlain and getPlain find the row by
 * the attribute's name among the rows of the object's type, then act by the row's kind. A row
 * gives a byte offset into t_maxqvx and a type string that decides how that field is read and
 * written. A choice row stores its word's position in a space-separated word list or, when it has
 * flags, a single bit of x->flags. A set that changes a number or choice publishes the values,
 * raises the row's realtime mark and, if the row asks, re-makes the run. answerQuery replies
 * through the host's getter, so special getters answer too, shaped by the row's answer kind.
 */
#include "PlainAttribute.h"

#include "AttributeAtoms.h"
#include "AttributeTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace maxqvx {

namespace {

// Reaches a field by byte offset from the object's start; T must match the field's declared type,
// which readField and writeField pick from the row's type string.
template <class T>
T* fieldOf(t_maxqvx* x, long offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(x) + offset);
}

// Whole-number rows hold a long or an atom_long; number rows a double.
double readField(t_maxqvx* x, const AttributeRow& r, int index = 0)
{
    // The index reaches later elements of array fields, such as the five remix values or the two
    // values of a pair answer.
    if (std::strcmp(r.type, "float64") == 0)
        return fieldOf<double>(x, r.offset)[index];
    if (std::strcmp(r.type, "atom_long") == 0)
        return static_cast<double>(fieldOf<t_atom_long>(x, r.offset)[index]);
    // Any type other than "float64" and "atom_long" is taken as a long.
    return static_cast<double>(fieldOf<long>(x, r.offset)[index]);
}

// Only element 0 is written; integer fields truncate toward zero, so 2.9 becomes 2.
void writeField(t_maxqvx* x, const AttributeRow& r, double value)
{
    if (std::strcmp(r.type, "float64") == 0)
        *fieldOf<double>(x, r.offset) = value;
    else if (std::strcmp(r.type, "atom_long") == 0)
        *fieldOf<t_atom_long>(x, r.offset) = static_cast<t_atom_long>(value);
    else
        *fieldOf<long>(x, r.offset) = static_cast<long>(value);
}

// The position of the word among a choice row's words, or -1.
long choiceIndex(const AttributeRow& r, const char* word)
{
    // The added space ends the last word like the others. For example, "time auto freq" becomes
    // "time auto freq ", and "auto" matches at 5 to 9, index 1.
    std::string const words = std::string(r.enumvals) + " ";
    long index = 0;
    for (size_t at = 0, space; (space = words.find(' ', at)) != std::string::npos; at = space + 1, ++index)
        if (words.compare(at, space - at, word) == 0)
            return index;
    return -1;
}

// Skips index spaces, then takes the word up to the next space: index 2 of "time auto freq "
// starts at 10 and gives "freq".
std::string choiceWord(const AttributeRow& r, long index)
{
    std::string const words = std::string(r.enumvals) + " ";
    size_t at = 0;
    for (long i = 0; i < index; ++i)
        at = words.find(' ', at) + 1;
    return words.substr(at, words.find(' ', at) - at);
}

long choiceOf(t_maxqvx* x, const AttributeRow& r)
{
    // A row with flags is a two-word choice: any of its bits set reads as index 1.
    if (r.flags != 0)
        return (x->flags & r.flags) != 0 ? 1 : 0;
    return *fieldOf<long>(x, r.offset);
}

// A changed value raises the row's mark and re-makes the run when the row says so.
void changed(t_maxqvx* x, const AttributeRow& r)
{
    // The mark is reached through a member pointer into the realtime state that the row names.
    publishValues(x);
    if (r.mark != nullptr)
        mark(x->rt->*r.mark);
    if (r.remake)
        structuralChange(x);
}

void setOnOff(t_maxqvx* x, const AttributeRow& r, long argc, t_atom* argv)
{
    // A negative result means no usable switch value; field and flags stay as they are.
    long const on = switchValue(x, argc, argv, r.name);
    if (on < 0)
        return;
    // Unlike numbers and choices, an on/off value is applied even when unchanged and never
    // publishes values or re-makes the run.
    writeField(x, r, static_cast<double>(on));
    setFlags(x, r.flags, on != 0);
    if (r.mark != nullptr)
        mark(x->rt->*r.mark);
}

double held(t_maxqvx* x, const AttributeRow& r, double v)
{
    if (r.clamp == Clamp::none)
        return v;
    // The row's spoken name, if any, is the one limit reports.
    return limit(x, v, r.min, r.max, r.spoken != nullptr ? r.spoken : r.name);
}

void setNumber(t_maxqvx* x, const AttributeRow& r, long argc, t_atom* argv)
{
    double v = 0;
    if (!numberValue(x, argc, argv, r.name, v))
        return;
    // Whole rows truncate before limiting: 3.7 becomes 3, then is held to min..max.
    if (r.kind == ValueKind::whole)
        v = std::trunc(v);
    v = held(x, r, v);
    // Comparing after limiting means a value limited to a bound the field already holds changes
    // nothing.
    if (v == readField(x, r))
        return;
    writeField(x, r, v);
    changed(x, r);
}

void setChoice(t_maxqvx* x, const AttributeRow& r, long argc, t_atom* argv)
{
    // Only a symbol can name a choice; numbers are refused.
    if (!isSymbol(argc, argv)) {
        missingOrInvalid(x, r.name);
        return;
    }
    const char* word = atom_getsym(argv)->s_name;
    long const index = choiceIndex(r, word);
    if (index < 0) {
        object_error(self(x), "invalid argument '%s' for %s", word, r.spoken != nullptr ? r.spoken : r.name);
        return;
    }
    // A flag-backed choice only sets its bits: no publish, mark or re-make follows.
    if (r.flags != 0) {
        setFlags(x, r.flags, index != 0);
        return;
    }
    if (index == choiceOf(x, r))
        return;
    *fieldOf<long>(x, r.offset) = index;
    changed(x, r);
}

std::vector<t_atom> valueOf(t_maxqvx* x, const AttributeRow& r)
{
    // A choice gives one symbol; other rows give count atoms, floats for "float64" and longs
    // otherwise.
    std::vector<t_atom> atoms(static_cast<size_t>(r.kind == ValueKind::choice ? 1 : r.count));
    if (r.kind == ValueKind::choice) {
        atom_setsym(&atoms[0], gensym(choiceWord(r, choiceOf(x, r)).c_str()));
        return atoms;
    }
    for (int i = 0; i < r.count; ++i) {
        if (std::strcmp(r.type, "float64") == 0)
            atom_setfloat(&atoms[static_cast<size_t>(i)], readField(x, r, i));
        else
            atom_setlong(&atoms[static_cast<size_t>(i)], static_cast<t_atom_long>(readField(x, r, i)));
    }
    return atoms;
}

// The attribute's value as its getter, plain or special, gives it.
std::vector<t_atom> attributeValue(t_maxqvx* x, const AttributeRow& r)
{
    long argc = 0;
    t_atom* argv = nullptr;
    // The getter allocates argv; it is copied into the vector and then freed here.
    object_attr_getvalueof(x, gensym(r.name), &argc, &argv);
    std::vector<t_atom> atoms(argv, argv + argc);
    sysmem_freeptr(argv);
    return atoms;
}

} // namespace

t_max_err setPlain(t_maxqvx* x, t_object* attr, long argc, t_atom* argv)
{
    // An attribute with no name, or one not among the type's rows, gives MAX_ERR_GENERIC.
    auto* name = static_cast<t_symbol*>(object_method(attr, gensym("getname")));
    const AttributeRow* r = name != nullptr ? findAttribute(x->type, name->s_name) : nullptr;
    if (r == nullptr)
        return MAX_ERR_GENERIC;
    switch (r->kind) {
    case ValueKind::onOff:
        setOnOff(x, *r, argc, argv);
        break;
    case ValueKind::whole:
    case ValueKind::number:
        setNumber(x, *r, argc, argv);
        break;
    case ValueKind::choice:
        setChoice(x, *r, argc, argv);
        break;
    // Special rows are set by their own setters, not here.
    case ValueKind::special:
        break;
    }
    return MAX_ERR_NONE;
}

t_max_err getPlain(t_maxqvx* x, t_object* attr, long* argc, t_atom** argv)
{
    auto* name = static_cast<t_symbol*>(object_method(attr, gensym("getname")));
    const AttributeRow* r = name != nullptr ? findAttribute(x->type, name->s_name) : nullptr;
    if (r == nullptr)
        return MAX_ERR_GENERIC;
    return getAtoms(argc, argv, valueOf(x, *r));
}

void answerQuery(t_maxqvx* x, t_symbol* s, long, t_atom*)
{
    // The message's own symbol picks the row; an unknown one gets no reply.
    const AttributeRow* r = findQuery(x->type, s->s_name);
    if (r == nullptr)
        return;
    std::vector<t_atom> atoms;
    switch (r->answer) {
    case Answer::value:
        atoms = attributeValue(x, *r);
        break;
    case Answer::onOff: {
        std::vector<t_atom> const value = attributeValue(x, *r);
        // "on" when the first atom is nonzero; an empty value answers "off".
        atoms = symbols({!value.empty() && atom_getlong(value.data()) != 0 ? "on" : "off"});
        break;
    }
    case Answer::valueWhenOn:
        // For example, transpose answers its cents only while enable_transpose is nonzero, and
        // "off" otherwise.
        atoms = *fieldOf<long>(x, r->enabledBy) != 0 ? attributeValue(x, *r) : symbols({"off"});
        break;
    case Answer::pair:
        // A pair reads the first two doubles of the field directly, bypassing the getter.
        atoms = floats({readField(x, *r, 0), readField(x, *r, 1)});
        break;
    case Answer::none:
        return;
    }
    answer(x, r->name, static_cast<long>(atoms.size()), atoms.data());
}

} // namespace maxqvx
