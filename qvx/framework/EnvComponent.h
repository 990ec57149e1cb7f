#pragma once

// Amplitude and phase envelope components. Amplitudes are natural logs or
// linear values (mIsLog) and combine as sums or products accordingly; phases
// are radians and always add. Adding a part already present or removing one
// that is absent is refused before anything changes.

#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/EnvComponent_Base.h"

namespace qvx_internal {
struct EnvScalingBase;
}

namespace qvx_2_99_94 {

namespace env_component_detail {

// QVXError of type 48, code -1, with a location and a message.
[[noreturn]] void fail(char const* where, char const* what);

inline constexpr char const* kAddExists = " cannot add component that exists already \n";
inline constexpr char const* kRemAbsent = " cannot remove component that is not present\n";

} // namespace env_component_detail

template <class T, bool IS_PHASE>
class EnvComponent;

template <class T>
class EnvComponent<T, true> : public EnvComponent_Base<T> {
public:
    using EnvComponent_Base<T>::values;
    using EnvComponent_Base<T>::mCont;

    template <class Src>
    void addComponent(Src const& src, std::int32_t cont)
    {
        if (cont & mCont)
            env_component_detail::fail("EnvComponent<true>::addComponent::", env_component_detail::kAddExists);
        if (mCont == 0)
            values = src;
        else
            values = values + src;
        mCont += cont;
    }

    template <class Src>
    void remComponent(Src const& src, std::int32_t cont, char const* /*label*/)
    {
        if ((cont & mCont) != cont)
            env_component_detail::fail("EnvComponent<IS_PHASE==true>::remComponent::",
                                       env_component_detail::kRemAbsent);
        values = values - src;
        mCont -= cont;
    }
};

template <class T>
class EnvComponent<T, false> : public EnvComponent_Base<T> {
public:
    using EnvComponent_Base<T>::values;
    using EnvComponent_Base<T>::mCont;
    using EnvComponent_Base<T>::assignComponent;

    bool mIsLog = false;
    float enerNormFact = 0.0f;

    EnvComponent() = default;
    EnvComponent(EnvComponent const&) = default;

    // Copies values and content; the target keeps its representation and factor.
    EnvComponent& operator=(EnvComponent const& other)
    {
        EnvComponent_Base<T>::operator=(other);
        return *this;
    }

    // A factor of 1, near 1, zero or negative marks a spectrum never
    // normalised; it is refused after values, content and flag are stored.
    template <class Src>
    void assignComponent(Src const& src, std::int32_t cont, bool isLog, float factor)
    {
        EnvComponent_Base<T>::assignComponent(src, cont);
        mIsLog = isLog;
        constexpr float eps = 1.1920929e-07f;
        if (!(std::abs(factor - 1.0f) >= eps && factor >= eps))
            env_component_detail::fail("EnvComponent<IS_PHASE==false>::assignComponent::",
                                       "enerNormFact not initialized");
        enerNormFact = factor;
    }

    // The source is taken to be in this component's representation.
    template <class Src>
    void addComponent(Src const& src, std::int32_t cont)
    {
        if (cont & mCont)
            env_component_detail::fail("EnvComponent<IS_PHASE==false>::addComponent::",
                                       env_component_detail::kAddExists);
        if (mCont == 0)
            values = src;
        else if (mIsLog)
            values = values + src;
        else
            values = values * src;
        mCont += cont;
    }

    void addComponent(EnvComponent const& other)
    {
        if (mIsLog == other.mIsLog)
            addComponent(other.values, other.mCont);
        else if (mIsLog)
            addComponent(grelm::Expression::log(other.values), other.mCont);
        else
            addComponent(grelm::Expression::exp(other.values), other.mCont);
    }

    template <class Src>
    void remComponent(Src const& src, std::int32_t cont, char const* /*label*/)
    {
        if ((cont & mCont) != cont)
            env_component_detail::fail("EnvComponent<IS_PHASE==false>::remComponent::",
                                       env_component_detail::kRemAbsent);
        if (mIsLog)
            values = values - src;
        else
            values = values / src;
        mCont -= cont;
    }

    void remComponent(EnvComponent const& other, char const* label)
    {
        if (mIsLog == other.mIsLog)
            remComponent(other.values, other.mCont, label);
        else if (mIsLog)
            remComponent(grelm::Expression::log(other.values), other.mCont, label);
        else
            remComponent(grelm::Expression::exp(other.values), other.mCont, label);
    }

    // Scales the contrast (a) and level (b) of n envelope values against
    // their mean level in the base's mode; linear values become natural logs
    // (floored at cEnvMin) first, so the array holds logs afterwards.
    static void scaleAmpEnv(qvx_internal::EnvScalingBase const* base, T* values, int n, bool isLog, double a,
                            double b);
};

template <>
void EnvComponent<float, false>::scaleAmpEnv(qvx_internal::EnvScalingBase const* base, float* values, int n,
                                             bool isLog, double a, double b);

// a - b of two log-amplitude components with the same content, as an
// expression of b's shape; minus infinity counts as the lowest finite float,
// so a zero amplitude still gives a finite correction.
template <class T>
auto operator-(EnvComponent<T, false> const& a, EnvComponent<T, false> const& b)
{
    if (a.mCont != b.mCont)
        env_component_detail::fail("EnvComponent::remComponent::",
                                   " cannot subtract envelope components that do not match\n");
    if (!a.mIsLog || !b.mIsLog)
        env_component_detail::fail("operator-(const EnvComponent&, const EnvComponent&)",
                                   " can only be applied to amplitude components in log representation\n");
    T const lowest = std::numeric_limits<T>::lowest();
    auto diff = grelm::Expression::max(a.values, lowest) - grelm::Expression::max(b.values, lowest);
    return grelm::Expression::Expr<grelm::vec_fun::vec_noop, decltype(diff)>(grelm::vec_fun::vec_noop{}, diff,
                                                                              b.values.rows(), b.values.cols());
}

} // namespace qvx_2_99_94
