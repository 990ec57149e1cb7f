#pragma once

#include "common/String.h"
#include "gui/DocumentWindow.h"
#include "osc/OscInterface.h"

#include <memory>

namespace wimo {

// A desktop window showing one panel built on an OSC interface, at the
// panel's size and centred on the main display. The window deletes its panel
// itself, before its own desktop part goes.
template <typename Panel>
class PanelWindow : public DocumentWindow {
public:
    PanelWindow(kvx::OscInterface& oscInterface, kvx::String const& initialTitle)
        : DocumentWindow(nullptr)
        , content(std::make_unique<Panel>(oscInterface))
    {
        SetTitle(initialTitle);
        setContentNonOwned(content.get(), true);
        centreWithSize(getWidth(), getHeight());
    }

    ~PanelWindow() override
    {
        clearContentComponent();
        content.reset();
    }

    Panel& GetPanel() noexcept { return *content; }

private:
    std::unique_ptr<Panel> content;
};

} // namespace wimo
