#pragma once

#include "gui/OscInformationComponent.h"

namespace widgets {

// The status window's panel: the interface's current state, one message a line.
class OscStatusComponent : public OscInformationComponent {
public:
    explicit OscStatusComponent(kvx::OscInterface& oscInterface);
    ~OscStatusComponent() override;

    void updateContent() override;
};

} // namespace widgets
