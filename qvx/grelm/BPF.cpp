#include "grelm/BPF.h"

#include <cmath>
#include <functional>

#include "grelm/LangMessages.h"
#include "grelm/ParamFiles.h"
#include "grelm/QVXError.h"

BPF::BPF(grelm::allocator::aligned_allocator<Point_t> const&) : mCursor(mPoints.end()) {}

BPF::~BPF() = default;

void BPF::push_back(Point_t const& point)
{
    if (!empty() && point.time < back().time) {
        CreateMessageString(mMessage, "BPF:push_back:: try to add a breakpoint at x=%f before the end x=%f\n",
                            point.time, back().time);
        throw qvx_2_99_94::InternalError(mMessage, -1);
    }
    mPoints.push_back(point);
}

void BPF::push_back(double time, double value) { push_back(Point_t{time, value}); }

void BPF::init(char const* name)
{
    clear();
    readBreakPointText(name, -HUGE_VAL, [this](double time, double value) { mPoints.push_back(Point_t{time, value}); });
    if (empty())
        MessageDie("\n*** ERROR: %s\n", LookupMessage("brkpf:fileempty"));
}

double BPF::operator()(double t, bool left) const { return evaluate(t, left, mCursor); }

double BPF::evaluate(double t, bool left, const_iterator& cursor) const
{
    const_iterator const first = mPoints.begin();
    const_iterator const last = mPoints.end();
    if (cursor == last)
        cursor = first;
    const_iterator p = cursor;
    const_iterator q = p == first ? p : std::prev(p);
    if (left) {
        for (; p != last && t > p->time; ++p)
            q = p;
        for (; q != first && t <= q->time; --q)
            p = q;
    } else {
        for (; p != last && t >= p->time; ++p)
            q = p;
        for (; q != first && t < q->time; --q)
            p = q;
    }
    cursor = p;
    if (p == last)
        return q->value;
    if (q->time == p->time)
        return left ? q->value : p->value;
    if (t > p->time)
        return p->value;
    if (t < q->time)
        return q->value;
    return ((p->time - t) * q->value + (t - q->time) * p->value) / (p->time - q->time);
}

void BPF::removeUpTo(double t)
{
    iterator keep = mPoints.end();
    for (iterator it = mPoints.begin(); it != mPoints.end() && it->time < t; ++it)
        keep = it;
    if (keep == mPoints.end() || keep == mPoints.begin())
        return;
    double const firstKept = keep->time;
    moveToPool(mPoints.begin(), keep);
    // A reader left on a dropped node (now in the pool) still reads its old
    // time, which lies at or below the new first point's.
    for (const_iterator const& reader : mReaders) {
        if (reader != mPoints.end() && reader->time <= firstKept) {
            for (const_iterator& r : mReaders)
                r = mPoints.end();
            break;
        }
    }
}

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
    mReaders.push_back(mCursor);
    return mReaders.back();
}

void BPF::resetCursors()
{
    mCursor = mPoints.end();
    for (const_iterator& r : mReaders)
        r = mPoints.end();
}

void BPF::moveToPool(iterator first, iterator last)
{
    for (iterator it = first; it != last;) {
        iterator const next = std::next(it);
        if (mCursor == it)
            mCursor = mPoints.end();
        mPoints.freeList.splice(mPoints.freeList.end(), mPoints.items, it);
        --mPoints.count;
        ++mPoints.freeCount;
        it = next;
    }
}
