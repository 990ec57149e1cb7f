/*
 * Makes a panel's Bang report the state of its own OSC interface part.
 */
#include "gui/ComponentWithOscInterface.h"

namespace wimo {

ComponentWithOscInterface::ComponentWithOscInterface() = default;

ComponentWithOscInterface::~ComponentWithOscInterface() = default;

kvx::OscBundle ComponentWithOscInterface::Bang() const
{
    return GetStateAsOscBundle();
}

} // namespace wimo
