/*
 * Keeps the widest transposition and stretch a wrapper has been given and has the library reserve
 * room for them in the run. widen grows the range under the mutex and reserves through the playing
 * run's handle, restoring the old range when the library refuses. size reserves for a run being
 * made. reserve is the one library call that both share.
 */
#include "RunRoom.h"

#include "MaxQvx.h"

#include "api/PlainEntries.h"

#include <algorithm>
#include <cmath>

namespace maxqvx {

bool RunRoom::widen(t_maxqvx* x, double cents, double stretch)
{
    // Types after kTrans and NaN values never touch the range and are let through.
    if (x->type > kTrans || std::isnan(cents) || std::isnan(stretch))
        return true;
    std::lock_guard<std::mutex> const lock(mutex);
    bool const wider = cents < range.lowestCents || cents > range.highestCents ||
                       (stretch > 0 && (stretch < range.lowestStretch || stretch > range.highestStretch));
    if (!wider)
        return true;
    Range const before = range;
    range.lowestCents = std::min(range.lowestCents, cents);
    range.highestCents = std::max(range.highestCents, cents);
    if (stretch > 0) {
        range.lowestStretch = std::min(range.lowestStretch, stretch);
        range.highestStretch = std::max(range.highestStretch, stretch);
    }
    QVX_handleS* h = maxqvx_dsp_get_handle(x);
    if (h == nullptr)
        return true; // the next run is made for the range
    bool const made = reserve(h, range.lowestCents);
    maxqvx_dsp_release_handle(x);
    if (made)
        return true;
    char text[256] = {};
    qvx_getErrorMessage(text, sizeof text);
    if (stretch > 0)
        object_error(&x->header.z_ob, "stretch %g kept out: the run cannot get the memory for it (%s)", stretch, text);
    else
        object_error(&x->header.z_ob, "transposition %g kept out: the run cannot get the memory for it (%s)", cents,
                     text);
    range = before;
    return false;
}

bool RunRoom::size(QVX_handleS* h, double lowest)
{
    std::lock_guard<std::mutex> const lock(mutex);
    return reserve(h, lowest);
}

bool RunRoom::reserve(QVX_handleS* h, double lowest)
{
    // lowest can reach below the kept range for a new run without being stored in it.
    return qvx_reserve_range(h, std::min(lowest, range.lowestCents), range.highestCents, range.lowestStretch,
                             range.highestStretch) != 0;
}

} // namespace maxqvx
