#pragma once

#include "common/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace widgets {

// The search field's icon, drawn centred and scaled to fit with its
// proportions kept. Without a valid icon it paints nothing visible.
class MagnifyingGlass : public juce::Component {
public:
    MagnifyingGlass();
    explicit MagnifyingGlass(kvx::String const& svgText);
    ~MagnifyingGlass() override;

    void paint(juce::Graphics& g) override;
    bool HasIcon() const noexcept { return icon != nullptr; }

private:
    juce::Colour background {0x00000000};
    std::unique_ptr<juce::Drawable> icon;
};

} // namespace widgets
