#pragma once

// The atoms of the wrapper's setters and getters: reading a number or a
// switch word with the object's messages for what cannot be used, and
// handing values back in the host's getter protocol.

#include "MaxQvx.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace maxqvx {

t_object* self(t_maxqvx* x);
// An int, or a float that is not NaN: NaN is refused or skipped as a word is.
bool isNumber(const t_atom* a);
// The first of the atoms is a symbol.
bool isSymbol(long argc, const t_atom* argv);
void missingOrInvalid(t_maxqvx* x, const char* name);
// The first atom as a switch value, or -1 after the message.
long switchValue(t_maxqvx* x, long argc, t_atom* argv, const char* name);
// The first atom as a number; false after the message.
bool numberValue(t_maxqvx* x, long argc, t_atom* argv, const char* name, double& value);
// The leading numbers of a list, at most max of them.
std::vector<double> leadingNumbers(long argc, const t_atom* argv, long max);
// The first atom as a switch value, applied; the message when it is none.
void applySwitch(t_maxqvx* x, long argc, t_atom* argv, const char* name, void (*apply)(t_maxqvx*, long));
// A single switch word given to a value attribute, applied; false when the
// first atom is no switch word.
bool switchWord(t_maxqvx* x, long argc, t_atom* argv, void (*apply)(t_maxqvx*, long));
void mark(std::atomic<int32_t>& changed);

// The host's getter protocol: the atoms into a block the caller frees.
t_max_err getAtoms(long* argc, t_atom** argv, const std::vector<t_atom>& atoms);
std::vector<t_atom> floats(std::initializer_list<double> values);
std::vector<t_atom> symbols(std::initializer_list<const char*> names);

} // namespace maxqvx
