/*
 * Draws an icon parsed from SVG text, centred over a transparent fill; by default the icon is the
 * built-in magnifying glass.
 */
#include "gui/MagnifyingGlass.h"

#include "gui/WindowToolkit.h"

namespace widgets {

namespace {

// The library's magnifying-glass icon: a lens ring and its handle.
char const* const magnifyingGlassSvg =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<svg version=\"1.1\" id=\"Layer_1\" xmlns=\"http://www.w3.org/2000/svg\" "
    "width=\"483.083\" height=\"483.083\" viewBox=\"0 0 483.083 483.083\">\n"
    "  <g>\n"
    "    <path d=\"M190,20a170,170 0 1,0 0,340a170,170 0 1,0 0,-340z"
    "M190,62a128,128 0 1,1 0,256a128,128 0 1,1 0,-256z"
    "M305,335l30,-30l140,140a21,21 0 0,1 -30,30z\" stroke=\"black\" stroke-width=\"1\" fill=\"black\"/>\n"
    "  </g>\n"
    "</svg>\n";

} // namespace

// Delegates to the SVG constructor with the built-in icon text.
MagnifyingGlass::MagnifyingGlass()
    : MagnifyingGlass(magnifyingGlassSvg)
{
}

// A null result leaves the component without an icon, which paint allows for.
MagnifyingGlass::MagnifyingGlass(kvx::String const& svgText)
    : icon(wimo::CreateDrawableFromSVG(svgText))
{
}

MagnifyingGlass::~MagnifyingGlass() = default;

void MagnifyingGlass::paint(juce::Graphics& g)
{
    // The background is fully transparent, so only the icon shows.
    g.fillAll(background);
    if (icon != nullptr)
        icon->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

} // namespace widgets
