#pragma once

#include "containers/Vector.h"

namespace kvx {

// A list of flags, one 16-bit element each (0 false, 1 true): unlike a vector of
// bool, its elements are addressable and can be handed on as plain shorts.
class VectorBoolean {
public:
    VectorBoolean() = default;
    explicit VectorBoolean(unsigned long n) { Resize(n); }

    unsigned long Size() const noexcept { return flags.Size(); }
    bool IsEmpty() const noexcept { return flags.IsEmpty(); }
    void Resize(unsigned long n) { flags.Resize(n); }
    bool Get(unsigned long index) const noexcept { return flags[index] != 0; }
    bool operator[](unsigned long index) const noexcept { return Get(index); }
    void Set(unsigned long index, bool value) noexcept { flags[index] = value ? 1 : 0; }
    void PushBack(bool value) { flags.PushBack(static_cast<short>(value ? 1 : 0)); }
    Vector<short> const& GetVector() const noexcept { return flags; }

private:
    Vector<short> flags;
};

} // namespace kvx
