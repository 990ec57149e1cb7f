/*
 * Keeps a ring of at most 512 spans, each holding the run's input index it starts at, its buffer
 * position and whether it is silence. Each step extends the newest span when it continues it;
 * otherwise it opens a new one. frameAt walks back from the newest span to the one holding an
 * index and offsets into it.
 */
#include "FeedHistory.h"

#include <cmath>

namespace maxqvx {

void FeedHistory::restart()
{
    newest = -1;
    count = 0;
    total = 0;
}

void FeedHistory::fed(int32_t position, int k)
{
    add(position, k, false);
}

void FeedHistory::fedSilence(int32_t position, int k)
{
    add(position, k, true);
}

void FeedHistory::add(int32_t position, int k, bool silent)
{
    if (k <= 0)
        return;
    if (count > 0) {
        Span const& last = spans[newest];
        // With a last span starting at 100 from position 5000 and a total of 164, frames fed from
        // 5064 continue it; silence continues only at the same position.
        bool const continues = silent ? last.silent && last.position == position
                                      : !last.silent && last.position + (total - last.start) == position;
        if (continues) {
            total += k;
            return;
        }
    }
    // A full ring forgets its oldest span, which lies furthest behind the listener.
    newest = (newest + 1) % kSpans;
    if (count < kSpans)
        ++count;
    spans[newest] = {total, position, silent};
    total += k;
}

bool FeedHistory::frameAt(double index, Frame& frame) const
{
    if (count == 0)
        return false;
    int i = newest;
    for (int n = 1; n < count && spans[i].start > index; ++n)
        i = (i + kSpans - 1) % kSpans;
    Span const& s = spans[i];
    double const into = std::floor(index) - static_cast<double>(s.start);
    frame.position = s.silent || into <= 0 ? s.position : s.position + static_cast<int32_t>(into);
    frame.silent = s.silent;
    return true;
}

} // namespace maxqvx
