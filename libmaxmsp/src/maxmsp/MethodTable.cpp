/*
 * Registers a table of method rows with a host class, in table order. Each row is first checked
 * against the class's choices, then added with the argument type its kind maps to. When the host
 * refuses a row, the refusal is posted unless the row is quiet.
 */
#include "maxmsp/MethodTable.h"

namespace maxmsp {

namespace {

// A row marked always is always asked for; any other row only when its choice is set. For example,
// a withAssist row is skipped while choices.withAssist is false.
bool asked(MethodRow const& row, MethodChoices choices) noexcept
{
    switch (row.only) {
    case MethodRow::Only::withAssist:
        return choices.withAssist;
    case MethodRow::Only::withMultichannelOutputs:
        return choices.withMultichannelOutputs;
    case MethodRow::Only::always:
        break;
    }
    return true;
}

t_max_err addMethod(t_class* c, MethodRow const& row)
{
    switch (row.arguments) {
    case MethodRow::Arguments::none:
        return class_addmethod(c, row.handler, row.name, 0);
    case MethodRow::Arguments::gimme:
        return class_addmethod(c, row.handler, row.name, A_GIMME, 0);
    case MethodRow::Arguments::integer:
        return class_addmethod(c, row.handler, row.name, A_LONG, 0);
    // cant breaks out to the A_CANT registration below, so every kind ends in exactly one
    // class_addmethod call.
    case MethodRow::Arguments::cant:
        break;
    }
    return class_addmethod(c, row.handler, row.name, A_CANT, 0);
}

} // namespace

void AddMethods(t_class* c, std::span<MethodRow const> rows, MethodChoices choices)
{
    // A refused row does not stop the loop; later rows are still registered.
    for (MethodRow const& row : rows)
        if (asked(row, choices) && addMethod(c, row) != MAX_ERR_NONE && !row.quiet)
            object_post(nullptr, "error when adding method %s", row.name);
}

} // namespace maxmsp
