#pragma once

// A spectral envelope held with a content word naming which parts of the
// envelope (glottal source 1, filter 2 and 8, lip radiation 4; 15 complete)
// its per-bin values contain, so that parts can be moved between envelopes
// and the bookkeeping checked.

#include <cstdint>

#include "grelm/Expression.h"
#include "grelm/GrelmVectorDC.h"

namespace qvx_2_99_94 {

template <class T>
class EnvComponent_Base {
public:
    grelm::Container::GrelmVectorDC<T> values;
    std::int32_t mCont = 0;

    EnvComponent_Base() = default;
    EnvComponent_Base(EnvComponent_Base const&) = default;

    // Values (flags, length, elements) and content only.
    EnvComponent_Base& operator=(EnvComponent_Base const& other)
    {
        if (this != &other) {
            values = other.values;
            mCont = other.mCont;
        }
        return *this;
    }

    // The values become src (a vector, a slice or an expression), the content cont.
    template <class Src>
    void assignComponent(Src const& src, std::int32_t cont)
    {
        values = src;
        mCont = cont;
    }
};

} // namespace qvx_2_99_94
