#pragma once

// One attribute of a wrapper type, as data: how it is stored and shown, what
// a plain setter does with a value (its range and how it is held to it, the
// flag bits it switches, the changed mark it raises, whether a change
// re-makes the run), how its "get" message answers, and what it is for.
// Attributes whose rules no row can say keep a setter or getter of their own.

#include "RealtimeState.h"

#include "ext.h"
#include "ext_obex.h"

#include <atomic>
#include <cstdint>

namespace maxqvx {

// How the plain setter reads the value; `special` rows have their own setter,
// and a row of another kind may have one that does more before the plain one.
enum class ValueKind { special, onOff, whole, number, choice };

// What the setter does with a number outside [min, max]: nothing, or limit it
// with "argument %s too small (set to %f)" or "argument %s too big (set to
// %f)". NaN is no number: every setter refuses it as it refuses a word.
enum class Clamp { none, limited };

// The answer to the row's "get" message, out of the information outlet
// under the attribute's name: none (no message), the attribute's value, "on"
// or "off", the value when the switch at `enabledBy` is on and "off" when it
// is off, or the two doubles at the field.
enum class Answer { none, value, onOff, valueWhenOn, pair };

struct AttributeRow {
    const char* name;
    const char* type = "long"; // "long", "atom_long", "float64" or "symbol"
    const char* values = nullptr; // what the reference page says it takes, where the type does not say it
    long offset = 0;           // of the field in the wrapper's record
    const char* description = "";

    // What the inspector shows.
    const char* label = nullptr;
    const char* style = nullptr;    // "onoff", "enum" or null
    const char* enumvals = nullptr; // an "enum"'s words, which are also a choice's values in order
    long order = 0;                 // 0: none
    bool invisible = false;
    bool paint = false;

    // The plain setter's rules.
    ValueKind kind = ValueKind::special;
    double min = 0;
    double max = 0;
    bool maxIsHalfRate = false; // the sample rate is known only at run time
    Clamp clamp = Clamp::none;
    const char* spoken = nullptr; // the name in the range messages, when not `name`
    // Bits of the flag word an on/off row switches with its value, or that a
    // choice row sets for any choice but the first (such a choice is kept in
    // the flag word alone).
    long flags = 0;
    std::atomic<int32_t> RealtimeState::*mark = nullptr; // raised by every change
    bool remake = false;                                 // a change re-makes the run
    int count = 1;                                       // values the plain getter reads

    method setter = nullptr; // null: the plain setter
    method getter = nullptr; // null: the plain getter

    Answer answer = Answer::none;
    long enabledBy = 0; // for Answer::valueWhenOn, the offset of the long that switches the value on
};

// A message of a wrapper type that is not an attribute's "get".
struct MessageRow {
    const char* name;
    method fn;
    long argType = A_NOTHING; // A_NOTHING, A_GIMME or A_CANT
    const char* description = "";
};

} // namespace maxqvx
