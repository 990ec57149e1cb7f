#pragma once

#include "gui/Component.h"
#include "osc/OscBundle.h"
#include "osc/OscInterface.h"

namespace wimo {

// A panel that is also an OSC interface of its own.
class ComponentWithOscInterface : public Component, public kvx::OscInterface {
public:
    ComponentWithOscInterface();
    ~ComponentWithOscInterface() override;

    // The state of its own interface part.
    virtual kvx::OscBundle Bang() const;
};

} // namespace wimo
