#pragma once

#include "common/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The free functions every window and widget stands on. Message thread only.
namespace wimo {

// The one command manager of the process, shared by every window's commands.
juce::ApplicationCommandManager* GetApplicationCommandManager();

void CopyTextToClipboard(kvx::String const& text);

// No drawable when the text is no XML.
std::unique_ptr<juce::Drawable> CreateDrawableFromSVG(kvx::String const& svgText);

// One style only, the first of "bold", "italic", "underlined" found in the
// style text (case ignored); plain otherwise.
juce::Font GetFont(kvx::String const& typefaceName, kvx::String const& style, float height);

// Texts cross the widgets' interfaces as UTF-8.
juce::String ToJuceString(kvx::String const& text);
kvx::String FromJuceString(juce::String const& text);

} // namespace wimo
