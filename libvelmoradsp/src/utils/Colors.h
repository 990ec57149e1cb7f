/*
 * Lists the named colours once, as an X-macro, and expands that list into compile-time members of
 * Colors, so a colour added to the list becomes a member with no other edit to this class. The
 * class holds only static members and also declares the name map and IsValid, both of which take
 * colours by name. Each packed value reads as 0xAARRGGBB: coral's 0xFFFF7F50 is alpha 0xFF, red
 * 0xFF, green 0x7F and blue 0x50. Two names can share one value, as aqua and cyan do with
 * 0xFF00FFFF.
 */
#pragma once

#include "containers/StringMap.h"
#include "utils/ColorRGBA.h"

#include <cstdint>

// The named colours, each with its packed 0xAARRGGBB value, in the order the
// name table takes them after its first seven: alphabetical, but "darkgrey"
// before "darkgreen" and "grey" before "green". The colour keywords of the web
// spelt with "grey", without ghostwhite, lawngreen and moccasin, and with a
// "darkgrey" darker than "grey".
#define KVX_NAMED_COLORS(COLOR) \
    COLOR(aliceblue, 0xFFF0F8FF) \
    COLOR(antiquewhite, 0xFFFAEBD7) \
    COLOR(aqua, 0xFF00FFFF) \
    COLOR(aquamarine, 0xFF7FFFD4) \
    COLOR(azure, 0xFFF0FFFF) \
    COLOR(beige, 0xFFF5F5DC) \
    COLOR(bisque, 0xFFFFE4C4) \
    COLOR(black, 0xFF000000) \
    COLOR(blanchedalmond, 0xFFFFEBCD) \
    COLOR(blue, 0xFF0000FF) \
    COLOR(blueviolet, 0xFF8A2BE2) \
    COLOR(brown, 0xFFA52A2A) \
    COLOR(burlywood, 0xFFDEB887) \
    COLOR(cadetblue, 0xFF5F9EA0) \
    COLOR(chartreuse, 0xFF7FFF00) \
    COLOR(chocolate, 0xFFD2691E) \
    COLOR(coral, 0xFFFF7F50) \
    COLOR(cornflowerblue, 0xFF6495ED) \
    COLOR(cornsilk, 0xFFFFF8DC) \
    COLOR(crimson, 0xFFDC143C) \
    COLOR(cyan, 0xFF00FFFF) \
    COLOR(darkblue, 0xFF00008B) \
    COLOR(darkcyan, 0xFF008B8B) \
    COLOR(darkgoldenrod, 0xFFB8860B) \
    COLOR(darkgrey, 0xFF555555) \
    COLOR(darkgreen, 0xFF006400) \
    COLOR(darkkhaki, 0xFFBDB76B) \
    COLOR(darkmagenta, 0xFF8B008B) \
    COLOR(darkolivegreen, 0xFF556B2F) \
    COLOR(darkorange, 0xFFFF8C00) \
    COLOR(darkorchid, 0xFF9932CC) \
    COLOR(darkred, 0xFF8B0000) \
    COLOR(darksalmon, 0xFFE9967A) \
    COLOR(darkseagreen, 0xFF8FBC8F) \
    COLOR(darkslateblue, 0xFF483D8B) \
    COLOR(darkslategrey, 0xFF2F4F4F) \
    COLOR(darkturquoise, 0xFF00CED1) \
    COLOR(darkviolet, 0xFF9400D3) \
    COLOR(deeppink, 0xFFFF1493) \
    COLOR(deepskyblue, 0xFF00BFFF) \
    COLOR(dimgrey, 0xFF696969) \
    COLOR(dodgerblue, 0xFF1E90FF) \
    COLOR(firebrick, 0xFFB22222) \
    COLOR(floralwhite, 0xFFFFFAF0) \
    COLOR(forestgreen, 0xFF228B22) \
    COLOR(fuchsia, 0xFFFF00FF) \
    COLOR(gainsboro, 0xFFDCDCDC) \
    COLOR(gold, 0xFFFFD700) \
    COLOR(goldenrod, 0xFFDAA520) \
    COLOR(grey, 0xFF808080) \
    COLOR(green, 0xFF008000) \
    COLOR(greenyellow, 0xFFADFF2F) \
    COLOR(honeydew, 0xFFF0FFF0) \
    COLOR(hotpink, 0xFFFF69B4) \
    COLOR(indianred, 0xFFCD5C5C) \
    COLOR(indigo, 0xFF4B0082) \
    COLOR(ivory, 0xFFFFFFF0) \
    COLOR(khaki, 0xFFF0E68C) \
    COLOR(lavender, 0xFFE6E6FA) \
    COLOR(lavenderblush, 0xFFFFF0F5) \
    COLOR(lemonchiffon, 0xFFFFFACD) \
    COLOR(lightblue, 0xFFADD8E6) \
    COLOR(lightcoral, 0xFFF08080) \
    COLOR(lightcyan, 0xFFE0FFFF) \
    COLOR(lightgoldenrodyellow, 0xFFFAFAD2) \
    COLOR(lightgreen, 0xFF90EE90) \
    COLOR(lightgrey, 0xFFD3D3D3) \
    COLOR(lightpink, 0xFFFFB6C1) \
    COLOR(lightsalmon, 0xFFFFA07A) \
    COLOR(lightseagreen, 0xFF20B2AA) \
    COLOR(lightskyblue, 0xFF87CEFA) \
    COLOR(lightslategrey, 0xFF778899) \
    COLOR(lightsteelblue, 0xFFB0C4DE) \
    COLOR(lightyellow, 0xFFFFFFE0) \
    COLOR(lime, 0xFF00FF00) \
    COLOR(limegreen, 0xFF32CD32) \
    COLOR(linen, 0xFFFAF0E6) \
    COLOR(magenta, 0xFFFF00FF) \
    COLOR(maroon, 0xFF800000) \
    COLOR(mediumaquamarine, 0xFF66CDAA) \
    COLOR(mediumblue, 0xFF0000CD) \
    COLOR(mediumorchid, 0xFFBA55D3) \
    COLOR(mediumpurple, 0xFF9370DB) \
    COLOR(mediumseagreen, 0xFF3CB371) \
    COLOR(mediumslateblue, 0xFF7B68EE) \
    COLOR(mediumspringgreen, 0xFF00FA9A) \
    COLOR(mediumturquoise, 0xFF48D1CC) \
    COLOR(mediumvioletred, 0xFFC71585) \
    COLOR(midnightblue, 0xFF191970) \
    COLOR(mintcream, 0xFFF5FFFA) \
    COLOR(mistyrose, 0xFFFFE4E1) \
    COLOR(navajowhite, 0xFFFFDEAD) \
    COLOR(navy, 0xFF000080) \
    COLOR(oldlace, 0xFFFDF5E6) \
    COLOR(olive, 0xFF808000) \
    COLOR(olivedrab, 0xFF6B8E23) \
    COLOR(orange, 0xFFFFA500) \
    COLOR(orangered, 0xFFFF4500) \
    COLOR(orchid, 0xFFDA70D6) \
    COLOR(palegoldenrod, 0xFFEEE8AA) \
    COLOR(palegreen, 0xFF98FB98) \
    COLOR(paleturquoise, 0xFFAFEEEE) \
    COLOR(palevioletred, 0xFFDB7093) \
    COLOR(papayawhip, 0xFFFFEFD5) \
    COLOR(peachpuff, 0xFFFFDAB9) \
    COLOR(peru, 0xFFCD853F) \
    COLOR(pink, 0xFFFFC0CB) \
    COLOR(plum, 0xFFDDA0DD) \
    COLOR(powderblue, 0xFFB0E0E6) \
    COLOR(purple, 0xFF800080) \
    COLOR(red, 0xFFFF0000) \
    COLOR(rosybrown, 0xFFBC8F8F) \
    COLOR(royalblue, 0xFF4169E1) \
    COLOR(saddlebrown, 0xFF8B4513) \
    COLOR(salmon, 0xFFFA8072) \
    COLOR(sandybrown, 0xFFF4A460) \
    COLOR(seagreen, 0xFF2E8B57) \
    COLOR(seashell, 0xFFFFF5EE) \
    COLOR(sienna, 0xFFA0522D) \
    COLOR(silver, 0xFFC0C0C0) \
    COLOR(skyblue, 0xFF87CEEB) \
    COLOR(slateblue, 0xFF6A5ACD) \
    COLOR(slategrey, 0xFF708090) \
    COLOR(snow, 0xFFFFFAFA) \
    COLOR(springgreen, 0xFF00FF7F) \
    COLOR(steelblue, 0xFF4682B4) \
    COLOR(tan, 0xFFD2B48C) \
    COLOR(teal, 0xFF008080) \
    COLOR(thistle, 0xFFD8BFD8) \
    COLOR(tomato, 0xFFFF6347) \
    COLOR(turquoise, 0xFF40E0D0) \
    COLOR(violet, 0xFFEE82EE) \
    COLOR(wheat, 0xFFF5DEB3) \
    COLOR(white, 0xFFFFFFFF) \
    COLOR(whitesmoke, 0xFFF5F5F5) \
    COLOR(yellow, 0xFFFFFF00) \
    COLOR(yellowgreen, 0xFF9ACD32)

namespace kvx {

// Every member is static, so callers name a colour as Colors::red without an object, and each
// colour can be used in constant expressions.
class Colors {
public:
// Each list entry becomes a static constexpr ColorRGB named after the colour and built by
// ColorRGB::FromPacked at compile time. This needs FromPacked to be constexpr and each name to be
// a unique C++ identifier, because a repeated name would declare a second member of the same name
// and stop the build.
#define KVX_DECLARE_COLOR(name, argb) static constexpr ColorRGB name = ColorRGB::FromPacked(argb);
    // Expands the whole list in its own order, so COLOR(coral, 0xFFFF7F50) yields Colors::coral =
    // ColorRGB::FromPacked(0xFFFF7F50). The #undef right after keeps the helper macro from leaking
    // into files that include this header.
    KVX_NAMED_COLORS(KVX_DECLARE_COLOR)
#undef KVX_DECLARE_COLOR

    // The colour names with their packed values; case ignored, quotes accepted.
    static StringMap<uint32_t> const& getColorsNameMap() noexcept;
    // It returns a plain yes or no and is noexcept, so callers can check a name without handling
    // exceptions.
    static bool IsValid(String const& name) noexcept;
};

} // namespace kvx
