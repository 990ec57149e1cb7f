/*
 * Evaluation walks a cursor from where the last call left it. The function's own cursor walks
 * arrays mirrored from the point list, while a reader's cursor walks the list itself. Any change
 * to the points marks the mirror stale, and it is rebuilt at the next evaluation. Removed nodes
 * are spliced into the queue's free list rather than freed.
 */
#include "grelm/BPF.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "grelm/LangMessages.h"
#include "grelm/ParamFiles.h"
#include "grelm/QVXError.h"

// mCursor at the end means no position, so the first evaluation starts with a binary search.
BPF::BPF(grelm::allocator::aligned_allocator<Point_t> const&) : mCursor(mPoints.end()) {}

BPF::~BPF() = default;

void BPF::push_back(Point_t const& point)
{
    // Equal times are accepted, and that is how a jump is made.
    if (!empty() && point.time < back().time) {
        CreateMessageString(mMessage, "BPF:push_back:: try to add a breakpoint at x=%f before the end x=%f\n",
                            point.time, back().time);
        throw qvx_2_99_94::InternalError(mMessage, -1);
    }
    mPoints.push_back(point);
    mStale = true;
}

void BPF::push_back(double time, double value) { push_back(Point_t{time, value}); }

void BPF::init(char const* name)
{
    clear();
    readBreakPointText(name, -HUGE_VAL, [this](double time, double value) { mPoints.push_back(Point_t{time, value}); });
    mStale = true;
    // An empty file ends the program through MessageDie.
    if (empty())
        MessageDie("\n*** ERROR: %s\n", LookupMessage("brkpf:fileempty"));
}

namespace {

// The value at t, the cursor moved there step by step from where it was. It
// (a list position or an array index) needs ++, -- and ==; time(p) and
// value(p) read the point at p.
template <class It, class Time, class Value>
double walkAndEvaluate(It const first, It const last, It& cursor, double t, bool left, Time time, Value value)
{
    // A cursor at the end restarts the walk from the first point.
    if (cursor == last)
        cursor = first;
    It p = cursor;
    It q = p;
    if (!(p == first))
        --q;
    // With left set, q ends as the last point before t and p as the first point at or after t.
    // Otherwise, q ends as the last point at or before t and p as the first point after t.
    if (left) {
        for (; !(p == last) && t > time(p); ++p)
            q = p;
        for (; !(q == first) && t <= time(q); --q)
            p = q;
    } else {
        for (; !(p == last) && t >= time(p); ++p)
            q = p;
        for (; !(q == first) && t < time(q); --q)
            p = q;
    }
    cursor = p;
    // Past the last point, the last value holds.
    if (p == last)
        return value(q);
    double const tp = time(p);
    double const tq = time(q);
    // This is a jump, or p and q are both the first point because t lies before it.
    if (tq == tp)
        return left ? value(q) : value(p);
    if (t > tp)
        return value(p);
    if (t < tq)
        return value(q);
    // Example: for times 0, 10, 20 with values 0, 1, 3, t = 15 from a cursor at 0 leaves q at 10
    // and p at 20, giving (5·1 + 5·3) / 10 = 2.
    return ((tp - t) * value(q) + (t - tq) * value(p)) / (tp - tq);
}

} // namespace

double BPF::operator()(double t, bool left) const
{
    if (mStale)
        rebuildMirror();
    std::size_t const n = mNodes.size();
    if (n == 0)
        return evaluate(t, left, mCursor);
    double const* times = mTimes.data();
    std::size_t index = 0;
    if (mCursor == mPoints.end()) {
        // A walk from the first point stops where a binary search lands: start there.
        double const* bound = left ? std::lower_bound(times, times + n, t) : std::upper_bound(times, times + n, t);
        // Clamped to the last index, because the bound is n when t lies past every point.
        index = std::min(static_cast<std::size_t>(bound - times), n - 1);
    } else if (mIndex < n && mNodes[mIndex] == mCursor) {
        index = mIndex;
    } else {
        // Another reader moved the own cursor.
        while (index < n && mNodes[index] != mCursor)
            ++index;
    }
    double const* values = mValues.data();
    double const v = walkAndEvaluate(
        std::size_t{0}, n, index, t, left, [times](std::size_t i) { return times[i]; },
        [values](std::size_t i) { return values[i]; });
    mIndex = index;
    // Both the node and its index are saved, so the next call can take the fast path.
    mCursor = index == n ? mPoints.end() : mNodes[index];
    return v;
}

double BPF::evaluate(double t, bool left, const_iterator& cursor) const
{
    return walkAndEvaluate(
        mPoints.begin(), mPoints.end(), cursor, t, left, [](const_iterator p) { return p->time; },
        [](const_iterator p) { return p->value; });
}

void BPF::rebuildMirror() const
{
    mTimes.clear();
    mValues.clear();
    mNodes.clear();
    for (const_iterator p = mPoints.begin(); p != mPoints.end(); ++p) {
        mTimes.push_back(p->time);
        mValues.push_back(p->value);
        mNodes.push_back(p);
    }
    mIndex = 0;
    mStale = false;
}

void BPF::addFree(Point_t const& point)
{
    mPoints.add_free(point);
    // Room for the arrays too, so that refilling within the pool allocates nothing.
    std::size_t const room = nodes();
    mTimes.reserve(room);
    mValues.reserve(room);
    mNodes.reserve(room);
}

void BPF::removeUpTo(double t)
{
    iterator keep = mPoints.end();
    for (iterator it = mPoints.begin(); it != mPoints.end() && it->time < t; ++it)
        keep = it;
    // Nothing lies before t, or only the first point does, and that point starts t's segment and
    // stays. Example: for times 0, 10, 20 and t = 15, the point at 10 is kept and only 0 is
    // dropped.
    if (keep == mPoints.end() || keep == mPoints.begin())
        return;
    double const firstKept = keep->time;
    moveToPool(mPoints.begin(), keep);
    // A reader left on a dropped node (now in the pool) still reads its old
    // time, which lies at or below the new first point's.
    for (const_iterator const& reader : mReaders) {
        if (reader != mPoints.end() && reader->time <= firstKept) {
            // Every reader goes to the end at once, not only the one found on a dropped node.
            for (const_iterator& r : mReaders)
                r = mPoints.end();
            break;
        }
    }
}

// All three operators share merge and differ only in op.
BPF& BPF::operator+=(BPF& other)
{
    merge(other, std::plus<double>());
    return *this;
}

BPF& BPF::operator-=(BPF& other)
{
    merge(other, std::minus<double>());
    return *this;
}

BPF& BPF::operator*=(BPF& other)
{
    merge(other, std::multiplies<double>());
    return *this;
}

void BPF::clear()
{
    resetCursors();
    moveToPool(mPoints.begin(), mPoints.end());
}

BPF::const_iterator& BPF::registerCursor()
{
    // The deque keeps this reference valid as more readers are added.
    mReaders.push_back(mCursor);
    return mReaders.back();
}

void BPF::resetCursors()
{
    mStale = true;
    mCursor = mPoints.end();
    for (const_iterator& r : mReaders)
        r = mPoints.end();
}

void BPF::moveToPool(iterator first, iterator last)
{
    mStale = true;
    for (iterator it = first; it != last;) {
        iterator const next = std::next(it);
        // The function's own cursor must not stay on a node that leaves the points.
        if (mCursor == it)
            mCursor = mPoints.end();
        // splice relinks the node into the free list without freeing it, so that the pool can
        // reuse it.
        mPoints.freeList.splice(mPoints.freeList.end(), mPoints.items, it);
        --mPoints.count;
        ++mPoints.freeCount;
        it = next;
    }
}
