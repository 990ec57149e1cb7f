#pragma once

// Host dictionaries: the object's state kept by the host, and the box's
// attributes handed to a constructor.

#include "maxmsp/MaxWrapperTypes.h"

#include "common/StringArray.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

namespace maxmsp {

// One entry per message, keyed by its whole address: a single atom for one
// argument, an atom array otherwise. The caller owns the new dictionary.
t_dictionary* OscToDict(kvx::OscBundle const& bundle);
void AppendToDict(t_dictionary* dictionary, kvx::OscMessage const& message);
// One message per entry, in the host's key order. Throws when an entry is no
// OSC message (its key is no address, or its atoms have no OSC form).
kvx::OscBundle DictToBundle(t_object* x, t_dictionary* dictionary);

// Sets the named attributes from the box's dictionary, in the order given.
// Throws when the box carries no dictionary or when any name failed (after
// every name was tried).
void dictionary_process_partial(t_object* x, long ac, t_atom* av, kvx::StringArray const& names);
// Sets one attribute from the entry's atom; false (and an error posted) when
// the entry is missing or unreadable.
bool attr_dictionary_process_atom(t_object* x, t_dictionary* dictionary, t_symbol* attribute);
// Sets every attribute the box's dictionary holds; throws when there is none.
void DictionaryParseAll(t_object* x, long ac, t_atom* av, bool check);

} // namespace maxmsp
