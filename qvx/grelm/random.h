#pragma once

// The 48-bit linear congruential generator and its uniform adaptor, so that
// random sequences are the same in every run and on every platform.

#include <cstdint>

#include "grelm/error.h"

namespace grelm::random {

class rand48 {
public:
    explicit rand48(std::uint32_t seedValue = 1) { seed(seedValue); }

    void seed(std::uint32_t s) { state = (static_cast<std::uint64_t>(s) << 16) + 0x330E; }

    // The 31 highest bits of the advanced state.
    std::uint32_t operator()()
    {
        state = (0x5DEECE66DULL * state + 0xB) & ((1ULL << 48) - 1);
        return static_cast<std::uint32_t>(state >> 17);
    }

    std::uint64_t state;
};

template <class Engine, class Real>
class uniform_01 {
public:
    explicit uniform_01(Engine& e) : engine(e) {}
    // A value in [0, 1).
    Real operator()() { return static_cast<Real>(engine()) * factor; }

private:
    Engine& engine;
    Real const factor = static_cast<Real>(4.656612873077393e-10);
};

// Fills the rows x cols elements of out (which holds them) in order; only a
// one-dimensional shape is accepted, and it sets out's orientation.
template <class Out, class U>
Out& rand(int rows, int cols, Out& out, U& u)
{
    if (rows != 1 && cols != 1)
        GrelmError("invalid size for vector resize!\n", 1104, kCheckCplxHeader);
    out.setColumn(cols == 1);
    int const n = rows * cols;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<typename Out::value_type>(u());
    return out;
}

} // namespace grelm::random
