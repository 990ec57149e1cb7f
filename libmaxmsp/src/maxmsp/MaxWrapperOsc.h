#pragma once

// The translation between the host's atoms and OSC messages and bundles, in
// both directions, and the dump outlet through which every report leaves.

#include "maxmsp/MaxWrapperAtomRef.h"
#include "maxmsp/MaxWrapperTypes.h"

#include "common/String.h"
#include "concurrency/CriticalSection.h"
#include "containers/Vector.h"
#include "osc/OscArgument.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

namespace maxmsp {

// Serialises the parsing of incoming addresses and packets across every
// object of the module, since the address tokens go into one process-wide pool.
kvx::CriticalSection& getGlobalCriticalSection();

kvx::String MaxErrToString(t_max_err const& code);

// The selector is the address; each atom becomes one argument. Throws for a
// selector that is no OSC address and for atoms that have no OSC form.
kvx::OscMessage Atoms2OscMessage(t_object* x, t_symbol* s, AtomArrayRef const& atoms);
kvx::OscMessage Atoms2OscMessage(t_object* x, t_symbol* s, long ac, t_atom* av);
void AddAtoms(t_object* x, kvx::OscMessage& message, AtomArrayRef const& atoms);

// One atom per argument that has an atom form; the others are posted and skipped.
kvx::Vector<Atom> ConvertArgumentsToAtoms(kvx::OscMessage const& message);
// One atom for one argument; an argument without atom form is posted and
// answered with an empty atom (A_NOTHING).
t_atom Arg2Atom(kvx::OscArgument const& argument);

// The packet that a "FullPacket" message (length, address) points at.
kvx::OscBundle FullPacketToBundle(AtomArrayRef const& atoms);
kvx::OscBundle FullPacketToBundle(t_atom* av, long ac);

// The outlet stored under "dumpout"; null (and an error posted) when there is none.
void* GetDumpOutlet(t_object* x);
void DumpBang(t_object* x);
void DumpOsc(t_object* x, kvx::OscMessage const& message);
// With the flag set, each element on its own; otherwise as OutletFullPacket.
void DumpOsc(t_object* x, kvx::OscBundle const& bundle, bool flag);
void DumpFullPacket(t_object* x, kvx::OscBundle const& bundle, bool flag);

// The address is the selector, the arguments the atoms.
void OutletOsc(void* outlet, kvx::OscMessage const& message);
// A bundle of one message leaves as that message; with the flag set the
// elements leave one by one; otherwise the bundle leaves as one "FullPacket".
void OutletFullPacket(void* outlet, kvx::OscBundle const& bundle, bool flag);

} // namespace maxmsp
