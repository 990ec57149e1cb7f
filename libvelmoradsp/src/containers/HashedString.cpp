#include "containers/HashedString.h"

#include <cstring>

namespace kvx {

void HashedString::Prepend(String const& prefix) noexcept
{
    text.Prepend(prefix);
    rehash();
}

HashedString& HashedString::operator=(String const& newText) noexcept
{
    text = newText;
    rehash();
    return *this;
}

void HashedString::rehash() noexcept
{
    // The stored hash covers the text up to its first NUL byte.
    hash = ComputeHash(std::string_view(text.GetCString()));
}

} // namespace kvx
