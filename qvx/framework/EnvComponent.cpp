/*
 * Out-of-line parts of the envelope components: the error raiser behind each refused add, remove
 * or assign, and the float amplitude scaling, which turns values into logs before scaleAmpEnvelope
 * works on them in place.
 */
#include "framework/EnvComponent.h"

#include <algorithm>
#include <cmath>

#include "fft/ScaleAmpEnvelope.h"
#include "grelm/QVXError.h"
#include "grelm/SpectralUtilities.h"
#include "grelm/VectorRange.h"

namespace qvx_2_99_94::env_component_detail {

void fail(char const* where, char const* what) { throw QVXError(where, what, EXC_GENERAL, -1); }

} // namespace qvx_2_99_94::env_component_detail

namespace qvx_2_99_94 {

template <>
void EnvComponent<float, false>::scaleAmpEnv(qvx_internal::EnvScalingBase const* base, float* values, int n,
                                             bool isLog, double a, double b)
{
    // The floor keeps a zero amplitude from becoming minus infinity.
    if (!isLog)
        for (int i = 0; i < n; ++i)
            values[i] = std::log(std::max(cEnvMin, values[i]));
    grelm::Container::VectorRange<float> view(values, n);
    scaleAmpEnvelope(base, view, static_cast<float>(a), static_cast<float>(b), 1.0f, 1.0f, false, false, nullptr);
}

} // namespace qvx_2_99_94
