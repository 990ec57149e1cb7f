/*
 * Keeps one command manager for the process through a shared-resource pointer, and wraps the
 * clipboard and SVG parsing. It builds fonts from a style text, falling back to a typeface that is
 * installed. It converts strings both ways as UTF-8.
 */
#include "gui/WindowToolkit.h"

namespace wimo {

namespace {

// The windows ask for Arial, which Linux systems rarely carry: its metric
// twin stands in, else the default sans-serif, so text never goes invisible.
juce::String installedTypeface(juce::String const& name)
{
    // The list is built on the first call only, so typefaces installed later are not seen.
    // Matching is case-sensitive.
    static juce::StringArray const installed = juce::Font::findAllTypefaceNames();
    if (installed.contains(name))
        return name;
    if (name.equalsIgnoreCase("Arial") && installed.contains("Liberation Sans"))
        return "Liberation Sans";
    return juce::Font::getDefaultSansSerifFontName();
}

} // namespace

juce::ApplicationCommandManager* GetApplicationCommandManager()
{
    // The static pointer keeps the shared manager alive until static destruction.
    static juce::SharedResourcePointer<juce::ApplicationCommandManager> manager;
    return &manager.get();
}

void CopyTextToClipboard(kvx::String const& text)
{
    juce::SystemClipboard::copyTextToClipboard(ToJuceString(text));
}

std::unique_ptr<juce::Drawable> CreateDrawableFromSVG(kvx::String const& svgText)
{
    // Parsing gives null for text that is not XML, so no drawable is built.
    auto const xml = juce::XmlDocument::parse(ToJuceString(svgText));
    if (xml == nullptr)
        return {};
    return juce::Drawable::createFromSVG(*xml);
}

juce::Font GetFont(kvx::String const& typefaceName, kvx::String const& style, float height)
{
    kvx::String const lower = style.ToLowerCase();
    int flags = juce::Font::plain;
    // "Bold Italic" gives bold only, because bold is tested first.
    if (lower.Contains(kvx::String("bold")))
        flags = juce::Font::bold;
    else if (lower.Contains(kvx::String("italic")))
        flags = juce::Font::italic;
    else if (lower.Contains(kvx::String("underlined")))
        flags = juce::Font::underlined;
    return juce::Font(installedTypeface(ToJuceString(typefaceName)), height, flags);
}

juce::String ToJuceString(kvx::String const& text)
{
    return juce::String::fromUTF8(text.GetCString(), static_cast<int>(text.Length()));
}

kvx::String FromJuceString(juce::String const& text)
{
    return kvx::String(text.toStdString());
}

} // namespace wimo
