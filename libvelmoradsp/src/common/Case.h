#pragma once

#include <cstdint>

namespace kvx {

// Whether searches, comparisons and sorts fold ASCII letters before comparing.
class Case {
public:
    enum Value : int32_t { sensitive = 0, insensitive = 1 };

    constexpr Case(Value v) : value(v) {}

    constexpr bool IsSensitive() const { return value == sensitive; }
    constexpr bool IsInsensitive() const { return value != sensitive; }
    constexpr bool operator==(Case const& other) const { return value == other.value; }

private:
    int32_t value;
};

} // namespace kvx
