/*
 * Adapts LAPACK's dgeev to the library's complex type: it allocates the workspace, passes the
 * hidden character lengths, and merges the separate real and imaginary outputs into w.
 */
#include "grelm/LapackInterface.h"

#include <cstddef>
#include <vector>

// The reference Fortran interface; the two hidden arguments are the lengths
// of the character arguments.
extern "C" void dgeev_(char const* jobvl, char const* jobvr, int const* n, double* a, int const* lda, double* wr,
                       double* wi, double* vl, int const* ldvl, double* vr, int const* ldvr, double* work,
                       int const* lwork, int* info, std::size_t jobvlLength, std::size_t jobvrLength);

namespace grelm_lapack_interface {

void geev(char jobvl, char jobvr, int n, double* A, int lda, grelm::grelm_cplx_class::cplx<double>* w, double* vl,
          int ldvl, double* vr, int ldvr, int& info)
{
    // LAPACK needs at least 4n of workspace when eigenvectors are computed; n = 3 gives 13.
    int const lwork = 4 * n + 1;
    std::vector<double> work(static_cast<std::size_t>(lwork));
    std::vector<double> wr(static_cast<std::size_t>(n));
    std::vector<double> wi(static_cast<std::size_t>(n));
    dgeev_(&jobvl, &jobvr, &n, A, &lda, wr.data(), wi.data(), vl, &ldvl, vr, &ldvr, work.data(), &lwork, &info, 1, 1);
    // w must hold n values; this loop runs whatever info reports.
    for (int i = 0; i < n; ++i)
        w[i] = grelm::grelm_cplx_class::cplx<double>(wr[i], wi[i]);
}

} // namespace grelm_lapack_interface
