#pragma once

// The rule "transpose" and "envtrans" share: a number of cents is held to
// the cents' range, published and marked for the next push, and given in
// the box it also switches its transposition on; a switch word switches the
// transposition alone.

#include "MaxQvx.h"

namespace maxqvx {

struct CentsValue {
    double t_maxqvx::*cents;
    void (*switchTo)(t_maxqvx*, long); // for a switch word
    void (*onInBox)(t_maxqvx*);        // for a number given in the box
    const char* missing;               // the text posted without an argument
    const char* name;                  // in "invalid argument for" and the name
};

void setCents(t_maxqvx* x, long argc, t_atom* argv, const CentsValue& rule);

} // namespace maxqvx
