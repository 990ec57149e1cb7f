#pragma once

// The setter, getter and "get" message that serve every attribute whose
// row says all there is to say about it: the row is found by the
// attribute's name (or the message's) among the rows of the object's type.

#include "MaxQvx.h"

namespace maxqvx {

t_max_err setPlain(t_maxqvx* x, t_object* attr, long argc, t_atom* argv);
t_max_err getPlain(t_maxqvx* x, t_object* attr, long* argc, t_atom** argv);
void answerQuery(t_maxqvx* x, t_symbol* s, long argc, t_atom* argv);

} // namespace maxqvx
