#pragma once

#include <exception>
#include <string>

namespace testing_support {

// The text of the exception that calling f throws, or "<nothing thrown>".
template <typename Function>
std::string thrownMessage(Function&& f)
{
    try {
        f();
    } catch (std::exception const& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

} // namespace testing_support
