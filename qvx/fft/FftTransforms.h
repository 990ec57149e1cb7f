#pragma once

// Vector forms of the real and complex FFT. Each stages its input into the
// output's storage (cut to n values or padded with zeros) and transforms
// there in place through the FFT front end; the output's size and
// orientation are the caller's, and nothing is allocated.

#include <type_traits>

#include "fft/libfft.h"
#include "grelm/Expression.h"
#include "grelm/ViewBase.h"

namespace grelm::sig_proc {

namespace hh {

template <class T>
struct base_of {
    using type = T;
};
template <class T>
struct base_of<grelm_cplx_class::cplx<T>> {
    using type = T;
};

// The output's storage as an array of Element (real base values or complex pairs).
template <class Element, class Out>
Element* storageAs(Out& out)
{
    return reinterpret_cast<Element*>(out.data());
}

// Writes the first min(len, n) values of in to dst and zeros up to n; an
// input that already lives in dst only gets the zero fill.
template <class Element, class In>
void stage(int n, In const& in, Element* dst)
{
    auto const e = Expression::operand(in);
    int const len = e.rows() * e.cols();
    if constexpr (Expression::GrelmContainer<In>) {
        if (static_cast<void const*>(in.data()) == static_cast<void const*>(dst)) {
            for (int i = len; i < n; ++i)
                dst[i] = Element(0);
            return;
        }
    } else {
        if (n > 1 && e.rows() > 1 && e.cols() > 1)
            Container::detail::containerError("VectorRange", Container::detail::kOrientationMessage, "\n");
    }
    int const copied = len < n ? len : n;
    Expression::evaluateInto(dst, copied, e);
    for (int i = copied; i < n; ++i)
        dst[i] = Element(0);
}

// Stages n real values of in into out's storage.
template <class In, class Out>
void assign_to_real(int n, In const& in, Out& out)
{
    using Real = typename base_of<typename Out::value_type>::type;
    stage(n, in, storageAs<Real>(out));
}

// Stages n complex values of in into out's storage.
template <class In, class Out>
void assign_to_complex(int n, In const& in, Out& out)
{
    using Real = typename base_of<typename Out::value_type>::type;
    stage(n, in, storageAs<grelm_cplx_class::cplx<Real>>(out));
}

} // namespace hh

// Forward real FFT of size n into out's storage: the packed spectrum (DC and
// Nyquist real parts first, then bins 1 .. n/2 - 1), unscaled.
template <class In, class Out>
Out& realfft_vec(In const& in, Out& out, int n, fft_list_s* plans)
{
    using Real = typename hh::base_of<typename Out::value_type>::type;
    hh::assign_to_real(n, in, out);
    Real* p = hh::storageAs<Real>(out);
    if (!libfft::realfft(p, p, n, 1, plans))
        GrelmError("realfft_vec:: Error in realfft");
    return out;
}

// Inverse real FFT of size n of a packed spectrum into out's storage, scaled by 1/n.
template <class In, class Out>
Out& realifft_vec(In const& in, Out& out, int n, fft_list_s* plans)
{
    using Real = typename hh::base_of<typename Out::value_type>::type;
    Real* p = hh::storageAs<Real>(out);
    int const m = n / 2;
    if (n % 2 != 0) {
        // The real part of bin m of an odd size sits after the m staged pairs.
        auto const e = Expression::operand(in);
        p[n - 1] = e.rows() * e.cols() > m ? static_cast<Real>(e.template at<false>(m).re) : Real(0);
    }
    hh::assign_to_complex(m, in, out);
    if (!libfft::realfft(p, p, n, -1, plans))
        GrelmError("realifft_vec:: Error in realfft");
    return out;
}

// Forward complex FFT of n points into out, unscaled.
template <class In, class Out>
Out& fft_vec(In const& in, Out& out, int n, fft_list_s* plans)
{
    using Real = typename hh::base_of<typename Out::value_type>::type;
    hh::assign_to_complex(n, in, out);
    Real* p = hh::storageAs<Real>(out);
    if (!libfft::complexfft(p, p, n, 1, plans))
        GrelmError("fft_vec:: Error in complexfft");
    return out;
}

} // namespace grelm::sig_proc
