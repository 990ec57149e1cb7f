#pragma once

// Roots of a real polynomial (eigenvalues of its companion matrix) and
// evaluation of a polynomial at the elements of a vector.

#include <cstdio>
#include <type_traits>
#include <vector>

#include "grelm/Expression.h"
#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"
#include "grelm/LapackInterface.h"
#include "grelm/Search.h"

namespace grelm::base_algo {

// r = the roots of c_0 x^m + ... + c_m: first one 0 per trailing zero
// coefficient, then the eigenvalues of the companion matrix in the order the
// eigenvalue routine gives them (conjugate pairs together, positive imaginary
// part first). Leading zero coefficients lower the degree, and r holds
// exactly the roots found.
template <class C, class R>
void roots(C const& c, R& r)
{
    using Root = typename R::value_type;
    int const n = c.size();
    Container::GrelmVector<int> nonzero;
    find(abs(c) > 0.0, nonzero);
    if (nonzero.size() == 0) {
        r.resize(0);
        return;
    }
    int const first = nonzero[0];
    int const last = nonzero[nonzero.size() - 1];
    int const trailing = n - 1 - last;
    int const m = last - first;
    r.resize(trailing + m);
    for (int i = 0; i < trailing; ++i)
        r[i] = Root(0);
    if (m < 1)
        return;
    Container::GrelmMatrix<double> companion(m, m, 0.0);
    for (int k = 1; k <= m; ++k)
        companion(0, k - 1) = -c[first + k] / c[first];
    for (int k = 1; k < m; ++k)
        companion(k, k - 1) = 1.0;
    Container::GrelmMatrix<double> vectors(m, m, 0.0);
    std::vector<grelm_cplx_class::cplx<double>> w(static_cast<std::size_t>(m));
    double unusedLeft = 0;
    int info = 0;
    grelm_lapack_interface::geev('N', 'V', m, companion.data(), m, w.data(), &unusedLeft, 1, vectors.data(), m, info);
    if (info != 0) {
        char text[120];
        std::snprintf(text, sizeof text, "roots:: eigenvalue computation failed (info %d)\n", info);
        GrelmError(text);
    }
    for (int i = 0; i < m; ++i)
        r[trailing + i] = w[static_cast<std::size_t>(i)];
}

} // namespace grelm::base_algo

namespace grelm::poly {

// A result record that the evaluation does not fill yet.
struct PolyResult {};

// y = p_0 x^(n-1) + ... + p_(n-1) at every x (centred and scaled by mu when given).
template <class P, class X, class Y, class Mu = Container::GrelmVector<float>>
Y& polyval(P const& p, X const& x, Y& y, PolyResult* S = nullptr, std::type_identity_t<Mu> const* mu = nullptr)
{
    int const np = p.size();
    if (np == 0)
        GrelmError("polyval:InvalidP -- P  must be a vector.\n");
    if (S)
        std::fprintf(stderr, "polyval:: PolyResult struct argument not yet supported !\n");
    int const n = x.size();
    y.setColumn(x.isColumn());
    for (int i = 0; i < n; ++i)
        y[i] = 0;
    for (int i = 0; i < n; ++i)
        y[i] = static_cast<float>(p[0]);
    std::vector<float> scaled;
    if (mu) {
        if (mu->size() < 2)
            GrelmError("polyval ::  mu parameter needs to have at least 2 elements\n");
        scaled.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            scaled[static_cast<std::size_t>(i)] = (x[i] - (*mu)[0]) / (*mu)[1];
    }
    for (int k = 1; k < np; ++k)
        for (int i = 0; i < n; ++i) {
            float const xi = mu ? scaled[static_cast<std::size_t>(i)] : x[i];
            float const product = xi * y[i];
            y[i] = static_cast<float>(p[k] + static_cast<double>(product));
        }
    return y;
}

} // namespace grelm::poly
