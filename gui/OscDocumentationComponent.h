#pragma once

#include "gui/OscInformationComponent.h"

namespace widgets {

// The help window's panel: one line per documented form of the interface's
// messages, in the interface's order or sorted by address pattern.
class OscDocumentationComponent : public OscInformationComponent {
public:
    explicit OscDocumentationComponent(kvx::OscInterface& oscInterface);
    ~OscDocumentationComponent() override;

    void updateContent() override;
};

} // namespace widgets
