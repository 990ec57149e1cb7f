#pragma once

// A piecewise-linear function of time held as a list of break points, with
// a cursor that makes evaluation at monotone times cheap. Equal times make a
// jump. Emptied nodes go to the list's pool, so refilling a function with as
// many points as it once held allocates nothing. Outside readers register
// cursors of their own; every cursor is reset to the end whenever the points
// are replaced, merged or trimmed under it.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "grelm/QVXQueue.h"
#include "grelm/aligned_allocator.h"

class BPF {
public:
    struct Point_t {
        double time;
        double value;
    };
    using Queue = qvx_2_99_94::QVXQueue<Point_t, qvx_2_99_94::PDestruct<Point_t>>;
    using const_iterator = Queue::const_iterator;

    explicit BPF(grelm::allocator::aligned_allocator<Point_t> const& alloc = {});
    BPF(BPF const&) = delete;
    BPF& operator=(BPF const&) = delete;
    ~BPF();

    // Appends a point; a time before the last point's throws InternalError.
    void push_back(Point_t const& point);
    void push_back(double time, double value);
    // Replaces all points by those of a break-point text file.
    void init(char const* name);

    // The value at t. At a jump, left picks the value arriving from the left
    // (the first point at that time), otherwise the value leaving to the right.
    double operator()(double t, bool left) const;
    // The same with a reader's cursor in place of the function's own.
    double evaluate(double t, bool left, const_iterator& cursor) const;

    // Drops the points before the segment that holds t.
    void removeUpTo(double t);

    // Combines other into this function point by point, both taken as
    // piecewise linear with held ends; op receives this function's value first.
    template <class OP>
    bool merge(BPF const& other, OP const& op);
    BPF& operator+=(BPF& other);
    BPF& operator-=(BPF& other);
    BPF& operator*=(BPF& other);

    // Empties the function (nodes to the pool, every cursor to the end).
    void clear();
    // Adds a spare node to the pool.
    void addFree(Point_t const& point);
    // Registers a reader's cursor, a copy of the main cursor. Its address
    // stays valid for the function's life.
    const_iterator& registerCursor();
    // The function's own cursor, which evaluation through operator() moves.
    const_iterator& mainCursor() const { return mCursor; }

    const_iterator begin() const { return mPoints.begin(); }
    const_iterator end() const { return mPoints.end(); }
    bool empty() const { return mPoints.empty(); }
    std::size_t size() const { return static_cast<std::size_t>(mPoints.count); }
    // Points plus spare nodes.
    std::size_t nodes() const { return static_cast<std::size_t>(mPoints.count + mPoints.freeCount); }
    Point_t const& front() const { return mPoints.items.front(); }
    Point_t const& back() const { return mPoints.items.back(); }

private:
    using iterator = Queue::iterator;

    void resetCursors();
    void moveToPool(iterator first, iterator last);
    // The points copied into arrays, with the node of each, so that the own
    // cursor walks contiguous memory instead of the list's scattered nodes.
    void rebuildMirror() const;

    Queue mPoints;
    std::string mMessage;
    // A deque never moves its elements when it grows: readers keep their addresses.
    std::deque<const_iterator> mReaders;
    mutable const_iterator mCursor;
    mutable std::vector<double> mTimes;
    mutable std::vector<double> mValues;
    mutable std::vector<const_iterator> mNodes;
    // The index of mCursor in the arrays when mNodes[mIndex] is mCursor.
    mutable std::size_t mIndex = 0;
    // The points changed since the arrays were made.
    mutable bool mStale = true;
};

template <class OP>
bool BPF::merge(BPF const& other, OP const& op)
{
    if (other.empty())
        return true;
    if (empty()) {
        for (Point_t const& q : other.mPoints)
            mPoints.push_back(q);
        resetCursors();
        return true;
    }
    auto line = [](Point_t const& a, Point_t const& b, double t) {
        return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
    };
    iterator p = mPoints.begin();
    const_iterator q = other.begin();
    const_iterator qPrev = q;
    Point_t passed = *p;
    while (q != other.end()) {
        if (p == mPoints.end()) {
            mPoints.push_back(Point_t{q->time, op(passed.value, q->value)});
            qPrev = q++;
        } else if (q->time == p->time) {
            passed = *p;
            p->value = op(p->value, q->value);
            ++p;
            qPrev = q++;
        } else if (q->time > p->time) {
            passed = *p;
            double const v = qPrev->time > p->time ? qPrev->value : line(*qPrev, *q, p->time);
            p->value = op(p->value, v);
            ++p;
        } else {
            double const u = passed.time > q->time ? passed.value : line(passed, *p, q->time);
            mPoints.insert(p, Point_t{q->time, op(u, q->value)});
            qPrev = q++;
        }
    }
    double const last = other.back().value;
    for (; p != mPoints.end(); ++p)
        p->value = op(p->value, last);
    resetCursors();
    return true;
}
