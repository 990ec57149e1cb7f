#include "gui/Component.h"

namespace wimo {

Component::Component()
{
    setLookAndFeel(&lookAndFeel);
}

Component::~Component()
{
    // The look and feel goes before the JUCE part, which must not point at it then.
    setLookAndFeel(nullptr);
}

} // namespace wimo
