#include "CentsValue.h"

#include "AttributeAtoms.h"
namespace maxqvx {

void setCents(t_maxqvx* x, long argc, t_atom* argv, const CentsValue& rule)
{
    if (argc < 1) {
        object_error(self(x), "%s", rule.missing);
        return;
    }
    if (isNumber(argv)) {
        double const cents = limit(x, atom_getfloat(argv), kMinCents, kMaxCents, rule.name);
        // A transposition in time needs its room in the run before the audio thread sees it.
        if (rule.cents == &t_maxqvx::transpose && !x->room->widen(x, cents, 0))
            return;
        x->*rule.cents = cents;
        publishValues(x);
        mark(x->rt->transposeChanged);
        if (x->initialising)
            rule.onInBox(x);
        return;
    }
    long on = maxqvx_get_boolean(argv);
    if (on < 0)
        object_error(self(x), "invalid argument for %s", rule.name);
    else
        rule.switchTo(x, on);
}

} // namespace maxqvx
