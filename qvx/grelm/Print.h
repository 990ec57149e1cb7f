#pragma once

// Text form of a vector: characters for a text vector, otherwise the shape
// line and the bracketed elements.

#include <ostream>

namespace grelm::Container {

template <class V>
std::ostream& print_all_elements(std::ostream& os, V const& v)
{
    int const n = v.size();
    if (v.isText()) {
        for (int i = 0; i < n; ++i) {
            auto const x = v[i];
            os << (x == 0 ? ' ' : static_cast<char>(static_cast<long long>(x) & 0xff));
            if (v.isColumn())
                os << '\n';
        }
        return os;
    }
    if (v.isColumn())
        os << n << "x1" << std::endl;
    else
        os << "1x" << n << std::endl;
    os << "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            if (v.isColumn())
                os << ";" << std::endl;
            else
                os << ", ";
        }
        os << v[i];
    }
    os << "]" << std::endl;
    return os;
}

} // namespace grelm::Container
