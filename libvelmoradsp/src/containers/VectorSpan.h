#pragma once

#include "containers/Vector.h"

namespace kvx {

// A borrowed view of an array; valid only while the array lives and keeps its size.
template <typename T>
class VectorSpan {
public:
    VectorSpan() = default;
    VectorSpan(T* first, unsigned long count) : data(first), size(count) {}
    VectorSpan(Vector<std::remove_const_t<T>>& vector) : data(vector.Data()), size(vector.Size()) {}
    VectorSpan(Vector<std::remove_const_t<T>> const& vector)
        requires std::is_const_v<T>
        : data(vector.Data()), size(vector.Size())
    {
    }

    unsigned long Size() const noexcept { return size; }
    bool IsEmpty() const noexcept { return size == 0; }
    T* Data() const noexcept { return data; }
    T& operator[](unsigned long index) const noexcept { return data[index]; }
    T* begin() const noexcept { return data; }
    T* end() const noexcept { return data + size; }

private:
    T* data = nullptr;
    unsigned long size = 0;
};

} // namespace kvx
