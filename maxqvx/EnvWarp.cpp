/*
 * Publishes copies of the message side's warp points for the audio thread and recycles the copies
 * it returns. set and republish both work under the mutex. Each first frees the sets given back on
 * the returned stack, then copies the vectors into a new set with one spare slot and swaps it into
 * pending, freeing any set the audio thread never took. The destructor frees whatever is left in
 * either place.
 */
#include "EnvWarp.h"

#include <algorithm>

namespace maxqvx {

namespace {

void freeSets(WarpPointSet* s)
{
    while (s != nullptr) {
        WarpPointSet* next = s->next;
        delete s;
        s = next;
    }
}

} // namespace

void WarpPointSet::completeAxis(double rate)
{
    if (count <= 0)
        return;
    double const half = rate * 0.5;
    double const lastSrc = src[count - 1];
    double const lastDst = dst[count - 1];
    // With a rate of 44100, a last point (8000, 9000) gains (22050, 22050); a last point already
    // at (22050, 22050) gains nothing.
    if ((lastSrc < half || lastDst < half) && lastDst <= half) {
        src[count] = half;
        dst[count] = half;
        ++count;
    }
}

EnvWarp::~EnvWarp()
{
    delete pending.exchange(nullptr);
    freeSets(returned.takeAll());
}

void EnvWarp::set(std::vector<double> sources, std::vector<double> targets)
{
    std::lock_guard guard(lock);
    src = std::move(sources);
    dst = std::move(targets);
    publish();
}

void EnvWarp::republish()
{
    std::lock_guard guard(lock);
    publish();
}

std::vector<double> EnvWarp::pairs() const
{
    std::lock_guard guard(lock);
    std::vector<double> out;
    for (size_t i = 0; i < src.size(); ++i) {
        out.push_back(src[i]);
        out.push_back(dst[i]);
    }
    return out;
}

void EnvWarp::publish()
{
    freeSets(returned.takeAll());
    if (src.empty())
        return;
    auto set = std::make_unique<WarpPointSet>();
    set->count = static_cast<int>(src.size());
    set->src = std::make_unique<double[]>(src.size() + 1);
    set->dst = std::make_unique<double[]>(src.size() + 1);
    std::copy(src.begin(), src.end(), set->src.get());
    std::copy(dst.begin(), dst.end(), set->dst.get());
    // A set the audio thread never took is still ours to free.
    delete pending.exchange(set.release(), std::memory_order_acq_rel);
}

} // namespace maxqvx
