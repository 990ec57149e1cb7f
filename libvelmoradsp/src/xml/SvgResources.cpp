/*
 * Builds the library's icons as SVG element trees, and as text through GetSvgFor. Every icon
 * starts from getDefaultSvgHeader, whose width, height and viewBox match the coordinate space of
 * its path data. The anonymous helpers then append path, circle, gradient, line and polygon
 * children. Each child is owned by its parent, and the raw pointers the helpers return stay valid
 * only while the root lives. Icons that share parts, such as the padlocks, clouds and round
 * buttons, join path strings or reuse a builder, so only the differing part changes. CreateSvgFor
 * maps each Type to its builder, and toString serialises the tree.
 */
#include "xml/SvgResources.h"

#include "utils/Colors.h"

#include <initializer_list>
#include <utility>

namespace kvx {

namespace {

// Path data of the icons, drawn for this library in each icon's view box.
// Padlocks, clouds and the like are put together from the parts they share.
namespace paths {
// An outer rounded rectangle from 86,236 to 426,482 with 28-unit corners, then an inner one with
// 10-unit corners traced the other way round. Under SVG's default nonzero fill, the inner area is
// left as a hole.
constexpr char const* padLockFrame =
    "M114,236 H398 A28,28 0 0 1 426,264 V454 A28,28 0 0 1 398,482 H114 A28,28 0 0 1 86,454 V264 A28,28 0 "
    "0 1 114,236 Z M130,270 A10,10 0 0 0 120,280 V438 A10,10 0 0 0 130,448 H382 A10,10 0 0 0 392,438 "
    "V280 A10,10 0 0 0 382,270 Z";
// The legs reach y 256, which is 20 units into the frame whose top is at 236, so once joined with
// the frame the two overlap with no gap.
constexpr char const* padLockShackleClosed =
    "M136,256 L136,160 A120,120 0 0 1 376,160 L376,256 L342,256 L342,160 A86,86 0 0 0 170,160 L170,256 Z";
// Raised 34 units, from 160 to 126. The right leg ends at 166, clear of the frame top at 236,
// while the left leg still reaches 266 inside the frame.
constexpr char const* padLockShackleOpen =
    "M136,266 L136,126 A120,120 0 0 1 376,126 L376,166 L342,166 L342,126 A86,86 0 0 0 170,126 L170,266 Z";
// A circle of radius 30 centred at 256,332 above a wedge that runs down to 412, added as a
// separate path from the frame.
constexpr char const* padLockKeyhole =
    "M242,358.53 A30,30 0 1 1 270,358.53 L276,412 L236,412 Z";
constexpr char const* padLock2Body =
    "M7.5,14 H24.5 A2.5,2.5 0 0 1 27,16.5 V27.5 A2.5,2.5 0 0 1 24.5,30 H7.5 A2.5,2.5 0 0 1 5,27.5 V16.5 "
    "A2.5,2.5 0 0 1 7.5,14 Z M17.19,22.81 A2.6,2.6 0 1 0 14.81,22.81 L14.3,27 L17.7,27 Z";
constexpr char const* padLock2ShackleClosed =
    "M8.5,16 L8.5,10 A7.5,7.5 0 0 1 23.5,10 L23.5,16 L20.5,16 L20.5,10 A4.5,4.5 0 0 0 11.5,10 L11.5,16 Z";
constexpr char const* padLock2ShackleOpen =
    "M8.5,16 L8.5,7 A7.5,7.5 0 0 1 23.5,7 L23.5,9.5 L20.5,9.5 L20.5,7 A4.5,4.5 0 0 0 11.5,7 L11.5,16 Z";
// The second subpath, a circle of radius 28 around 100,136 traced the other way round, cuts the
// round window that the keyhole sits in.
constexpr char const* padLock3Body =
    "M48,88 H152 A12,12 0 0 1 164,100 V176 A12,12 0 0 1 152,188 H48 A12,12 0 0 1 36,176 V100 A12,12 0 0 "
    "1 48,88 Z M72,136 A28,28 0 1 0 128,136 A28,28 0 1 0 72,136 Z";
constexpr char const* padLock3ShackleClosed =
    "M52,94 L52,62 A48,48 0 0 1 148,62 L148,94 L132,94 L132,62 A32,32 0 0 0 68,62 L68,94 Z";
// Lifted 16 units, with the right leg stopping at 60, clear of the body's top at 88.
constexpr char const* padLock3ShackleOpen =
    "M52,94 L52,46 A48,48 0 0 1 148,46 L148,60 L132,60 L132,46 A32,32 0 0 0 68,46 L68,94 Z";
constexpr char const* padLock3Keyhole =
    "M95.1,137.85 A11,11 0 1 1 104.9,137.85 L107,154 L93,154 Z";
// An outer cloud edge and an inner one traced the other way, which leaves a cloud-shaped rim. The
// arrow joined after it fills as part of the same path.
constexpr char const* cloudOutline =
    "M160,372 A72,72 0 0 1 145.09,229.56 A110,110 0 0 1 363.69,208.08 A82,82 0 0 1 360,372 Z M360,344 "
    "A54,54 0 1 0 335.21,242.02 A82,82 0 1 0 181.68,261.71 A44,44 0 1 0 160,344 Z";
// arrowUp and arrowDown span the same y range, 250 to 470, and differ only in which end carries
// the head.
constexpr char const* arrowUp =
    "M256,250 L318,320 L278,320 L278,470 L234,470 L234,320 L194,320 Z";
constexpr char const* arrowDown =
    "M194,400 L234,400 L234,250 L278,250 L278,400 L318,400 L256,470 Z";
constexpr char const* magnifyingGlass =
    "M30,195 A165,165 0 1 1 360,195 A165,165 0 1 1 30,195 Z M70,195 A125,125 0 1 0 320,195 A125,125 0 1 "
    "0 70,195 Z M323.69,278.44 L468.65,423.4 L423.4,468.65 L278.44,323.69 Z M414.02,446.02 A32,32 0 1 1 "
    "478.02,446.02 A32,32 0 1 1 414.02,446.02 Z";
// Two circles around 256,256 of radius 152.5 and 124.5, the inner one traced the other way, give a
// 28-unit ring. Each sign stays inside the hole: the plus spans 181 to 331, 75 units either side
// of the centre.
constexpr char const* buttonRing =
    "M103.5,256 A152.5,152.5 0 1 1 408.5,256 A152.5,152.5 0 1 1 103.5,256 Z M131.5,256 A124.5,124.5 0 1 "
    "0 380.5,256 A124.5,124.5 0 1 0 131.5,256 Z";
constexpr char const* plusSign =
    "M241,181 L271,181 L271,241 L331,241 L331,271 L271,271 L271,331 L241,331 L241,271 L181,271 L181,241 "
    "L241,241 Z";
constexpr char const* minusSign =
    "M181,241 L331,241 L331,271 L181,271 Z";
constexpr char const* crossSign =
    "M298.43,192.36 L319.64,213.57 L277.21,256 L319.64,298.43 L298.43,319.64 L256,277.21 L213.57,319.64 "
    "L192.36,298.43 L234.79,256 L192.36,213.57 L213.57,192.36 L256,234.79 Z";
// The inner triangle runs the other way round from the outer one, so the triangle is drawn as an
// outline. The bar and dot are separate paths inside it.
constexpr char const* cautionTriangle =
    "M256,48 L492,452 L20,452 Z M72.27,422 L439.73,422 L256,107.48 Z";
constexpr char const* cautionBar =
    "M241,180 L271,180 L265,330 L247,330 Z";
constexpr char const* cautionDot =
    "M237,372 A19,19 0 1 1 275,372 A19,19 0 1 1 237,372 Z";
// A capsule 40 units wide, from y 56 to 266, closed by arcs of radius 20 at both ends.
constexpr char const* powerBar =
    "M256,56 H256 A20,20 0 0 1 276,76 V246 A20,20 0 0 1 256,266 H256 A20,20 0 0 1 236,246 V76 A20,20 0 0 "
    "1 256,56 Z";
// The ring, centred at 256,286 with radii 180 and 140, leaves a gap at the top where the bar
// stands.
constexpr char const* powerRing =
    "M359.24,138.55 A180,180 0 1 1 152.76,138.55 L175.7,171.32 A140,140 0 1 0 336.3,171.32 Z";
constexpr char const* refreshArrow =
    "M378.13,110.45 A190,190 0 1 1 133.87,110.45 L162.15,144.16 A146,146 0 1 0 349.85,144.16 Z "
    "M101.73,72.15 L209.34,94.61 L194.29,182.46 Z";
constexpr char const* refreshArrowUpperHalf =
    "M288.99,68.89 A190,190 0 0 1 351,420.54 L329,382.44 A146,146 0 0 0 281.35,112.22 Z M376,463.85 "
    "L273.93,423.04 L304,339.14 Z";
constexpr char const* refreshArrowLowerHalf =
    "M223.01,443.11 A190,190 0 0 1 161,91.46 L183,129.56 A146,146 0 0 0 230.65,399.78 Z M136,48.15 "
    "L238.07,88.96 L208,172.86 Z";
// The magnifying-glass shape set in an 800 box: a ring of radii 250 and 200 around 320,320, plus a
// handle and its rounded end.
constexpr char const* zoomGlass =
    "M70,320 A250,250 0 1 1 570,320 A250,250 0 1 1 70,320 Z M120,320 A200,200 0 1 0 520,320 A200,200 0 1 "
    "0 120,320 Z M517.99,454.35 L761.94,698.3 L698.3,761.94 L454.35,517.99 Z M685.12,730.12 A45,45 0 1 1 "
    "775.12,730.12 A45,45 0 1 1 685.12,730.12 Z";
constexpr char const* zoomMinus =
    "M210,310 L450,310 L450,350 L210,350 Z";
constexpr char const* zoomPlus =
    "M310,210 L350,210 L350,310 L450,310 L450,350 L350,350 L350,450 L310,450 L310,350 L210,350 L210,310 "
    "L310,310 Z";
constexpr char const* notepad =
    "M120,66 H392 A24,24 0 0 1 416,90 V452 A24,24 0 0 1 392,476 H120 A24,24 0 0 1 96,452 V90 A24,24 0 0 "
    "1 120,66 Z M126,446 L386,446 L386,110 L126,110 Z M160,170 L352,170 L352,192 L160,192 Z M160,230 "
    "L352,230 L352,252 L160,252 Z M160,290 L352,290 L352,312 L160,312 Z M160,350 L352,350 L352,372 "
    "L160,372 Z M160,410 L270,410 L270,432 L160,432 Z M186,36 H186 A20,20 0 0 1 206,56 V112 A20,20 0 0 1 "
    "186,132 H186 A20,20 0 0 1 166,112 V56 A20,20 0 0 1 186,36 Z M256,36 H256 A20,20 0 0 1 276,56 V112 "
    "A20,20 0 0 1 256,132 H256 A20,20 0 0 1 236,112 V56 A20,20 0 0 1 256,36 Z M326,36 H326 A20,20 0 0 1 "
    "346,56 V112 A20,20 0 0 1 326,132 H326 A20,20 0 0 1 306,112 V56 A20,20 0 0 1 326,36 Z";
constexpr char const* gearWithWrench =
    "M183.77,72.48 L189.69,31.15 L230.31,31.15 L236.23,72.48 L269.61,83.32 L298.69,53.37 L331.56,77.25 "
    "L312.06,114.16 L332.68,142.55 L373.82,135.41 L386.37,174.05 L348.9,192.45 L348.9,227.55 "
    "L386.37,245.95 L373.82,284.59 L332.68,277.45 L312.06,305.84 L331.56,342.75 L298.69,366.63 "
    "L269.61,336.68 L236.23,347.52 L230.31,388.85 L189.69,388.85 L183.77,347.52 L150.39,336.68 "
    "L121.31,366.63 L88.44,342.75 L107.94,305.84 L87.32,277.45 L46.18,284.59 L33.63,245.95 L71.1,227.55 "
    "L71.1,192.45 L33.63,174.05 L46.18,135.41 L87.32,142.55 L107.94,114.16 L88.44,77.25 L121.31,53.37 "
    "L150.39,83.32 Z M148,210 A62,62 0 1 0 272,210 A62,62 0 1 0 148,210 Z M449.7,492.12 L442.98,494.54 "
    "L436.07,496.33 L429.02,497.48 L421.9,497.98 L414.76,497.82 L407.67,497.02 L400.68,495.57 "
    "L393.85,493.49 L387.24,490.79 L380.91,487.5 L374.9,483.64 L369.27,479.25 L364.06,474.36 "
    "L359.33,469.02 L355.1,463.27 L351.42,457.15 L348.31,450.73 L345.8,444.04 L343.91,437.16 "
    "L342.66,430.13 L342.06,423.01 L342.11,415.87 L342.81,408.77 L344.16,401.76 L346.15,394.9 "
    "L348.75,388.25 L351.95,381.87 L355.72,375.81 L360.03,370.12 L364.85,364.85 L370.12,360.03 "
    "L375.81,355.72 L381.87,351.95 L388.25,348.75 L394.9,346.15 L401.76,344.16 L408.77,342.81 "
    "L415.87,342.11 L423.01,342.06 L430.13,342.66 L437.16,343.91 L444.04,345.8 L450.73,348.31 "
    "L457.15,351.42 L463.27,355.1 L469.02,359.33 L474.36,364.06 L479.25,369.27 L483.64,374.9 "
    "L487.5,380.91 L490.79,387.24 L493.49,393.85 L495.57,400.68 L497.02,407.67 L497.82,414.76 "
    "L497.98,421.9 L497.48,429.02 L496.33,436.07 L494.54,442.98 L492.12,449.7 L432.94,390.51 "
    "L390.51,432.94 Z M269.8,230.2 L412.22,372.62 L372.62,412.22 L230.2,269.8 Z M222,250 A28,28 0 1 1 "
    "278,250 A28,28 0 1 1 222,250 Z";
// Radius 255 around 255,255, so the dial fills the 510 box exactly. The inner circle of radius 204
// leaves a 51-unit rim.
constexpr char const* clockDial =
    "M0,255 A255,255 0 1 1 510,255 A255,255 0 1 1 0,255 Z M51,255 A204,204 0 1 0 459,255 A204,204 0 1 0 "
    "51,255 Z";
constexpr char const* linkLowerLeft =
    "M194.24,426.07 L296.07,324.24 A78,78 0 0 0 185.76,213.93 L83.93,315.76 A78,78 0 0 0 194.24,426.07 Z "
    "M170.2,402.02 A44,44 0 0 1 107.98,339.8 L209.8,237.98 A44,44 0 0 1 272.02,300.2 Z";
constexpr char const* linkUpperRight =
    "M324.24,296.07 L426.07,194.24 A78,78 0 0 0 315.76,83.93 L213.93,185.76 A78,78 0 0 0 324.24,296.07 Z "
    "M300.2,272.02 A44,44 0 0 1 237.98,209.8 L339.8,107.98 A44,44 0 0 1 402.02,170.2 Z";
// Built from cubic curves, unlike the other parts. CreateSvgForListenerRight scales it by 0.08 to
// fit beside the head.
constexpr char const* listenerEar =
    "M77,162 C187,92 267,242 187,342 C147,392 177,452 117,442 C57,432 67,362 97,322 C137,272 157,222 "
    "107,212 C67,204 47,242 37,262 C7,212 27,182 77,162 Z";
} // namespace paths

using Attributes = std::initializer_list<std::pair<char const*, String>>;

// The new element is moved into parent, which owns it, and the returned pointer lasts as long as
// the parent. Attributes are set in list order, and each value is a String built from whatever was
// written in the list.
XmlElement* addElement(XmlElement& parent, char const* tag, Attributes attributes)
{
    auto element = std::make_unique<XmlElement>(tag);
    for (auto const& [name, value] : attributes)
        element->SetAttribute(name, value);
    return parent.AddChildElement(std::move(element));
}

// A g element; with no attributes it only groups its children.
XmlElement* addGroup(XmlElement& parent, Attributes attributes = {})
{
    return addElement(parent, "g", attributes);
}

// Each part begins with M, so joining them with a space gives valid path data whose subpaths fill
// as a single path.
String joined(char const* first, char const* second)
{
    return String(first) + " " + second;
}

// No fill or stroke is set, so SVG's defaults apply: a black fill and no outline.
void addPath(XmlElement& parent, String const& d)
{
    addElement(parent, "path", {{"d", d}});
}

void addBlackPath(XmlElement& parent, String const& d)
{
    addElement(parent, "path", {{"d", d}, {"stroke", "black"}, {"stroke-width", "1"}, {"fill", "black"}});
}

// No fill is set, so the default black fill shows inside the 1-unit black outline.
void addOutlinedPath(XmlElement& parent, String const& d)
{
    addElement(parent, "path", {{"stroke", "#000000"}, {"stroke-width", "1"}, {"d", d}});
}

void addColouredPath(XmlElement& parent, String const& fill, String const& d)
{
    addElement(parent, "path", {{"fill", fill}, {"stroke", "none"}, {"d", d}});
}

// The listener heads: centre and radius of each circle, as written in the document.
struct Circle {
    // The text is written exactly as given, so values need no number formatting and keep their
    // exact digits.
    char const* cx;
    char const* cy;
    char const* r;
};

// No fill attribute is set, so the circle fills black by default; it is used for ears and noses.
void addCircle(XmlElement& parent, Circle const& c)
{
    addElement(parent, "circle", {{"stroke", "#000000"}, {"cx", c.cx}, {"cy", c.cy}, {"r", c.r}});
}

// The shading of every head: white in the middle, black at the rim.
void addHead(XmlElement& parent, Circle const& gradient, Circle const& head)
{
    // The gradient's id is fixed, so each tree may hold only one head, and every builder here
    // calls addHead once. userSpaceOnUse places cx, cy and r in the svg's coordinates rather than
    // in the circle's bounding box.
    XmlElement* shading = addElement(parent, "radialGradient",
                                     {{"id", "XMLID_2_"}, {"cx", gradient.cx}, {"cy", gradient.cy}, {"r", gradient.r},
                                      {"gradientUnits", "userSpaceOnUse"}});
    addElement(*shading, "stop", {{"offset", "0"}, {"style", "stop-color:#FFFFFF"}});
    addElement(*shading, "stop", {{"offset", "1"}, {"style", "stop-color:#000000"}});
    // The head circle comes after the ears that each caller adds first, so it paints over them.
    addElement(parent, "circle",
               {{"fill", "url(#XMLID_2_)"}, {"stroke", "#000000"}, {"cx", head.cx}, {"cy", head.cy}, {"r", head.r}});
}

void addEars(XmlElement& parent, Circle const& left, Circle const& right)
{
    addCircle(parent, left);
    addCircle(parent, right);
}

// Shared by ListenerTop and ListenerRight, so the side view is the top view turned.
constexpr Circle headSeenFromAbove{"38.614", "36.209", "31.313"};
constexpr Circle shadingSeenFromAbove{"9.9937", "-0.4907", "85.8003"};
constexpr Circle noseSeenFromAbove{"38.435", "5.435", "4.935"};

} // namespace

String SvgResources::GetSvgFor(Type const& type)
{
    // An unknown type yields a null tree, which toString turns into an empty String.
    return toString(CreateSvgFor(type));
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgFor(Type const& type)
{
    // Each enum value has one builder. A new Type needs a case here, or CreateSvgFor falls through
    // to nullptr.
    switch (type) {
    case ListenerFront: return CreateSvgForListenerFront();
    case ListenerFrontWithHeadphones: return CreateSvgForListenerFrontWithHeadphones();
    case ListenerTop: return CreateSvgForListenerTop();
    case ListenerTopWithHeadphones: return CreateSvgForListenerTopWithHeadphones();
    case ListenerRight: return CreateSvgForListenerRight();
    case MagnifyingGlass: return CreateSvgForMagnifyingGlass();
    case PadLock: return CreateSvgForPadLock();
    case PadUnLock: return CreateSvgForPadUnLock();
    case PadLock2: return CreateSvgForPadLock2();
    case PadUnLock2: return CreateSvgForPadUnLock2();
    case PadLock3: return CreateSvgForPadLock3();
    case PadUnLock3: return CreateSvgForPadUnLock3();
    case PlusButton: return CreateSvgForPlusButton();
    case MinusButton: return CreateSvgForMinusButton();
    case CrossButton: return CreateSvgForCrossButton();
    case CautionButton: return CreateSvgForCautionButton();
    case CloudUploading: return CreateSvgForCloudUploading();
    case CloudDownloading: return CreateSvgForCloudDownloading();
    case PowerButton: return CreateSvgForPowerButton();
    case RefreshArrow1: return CreateSvgForRefreshArrow1();
    case RefreshArrow2: return CreateSvgForRefreshArrow2();
    case ZoomOut: return CreateSvgForZoomOut();
    case ZoomIn: return CreateSvgForZoomIn();
    case Notepad: return CreateSvgForNotepad();
    case GearWithWrench: return CreateSvgForGearWithWrench();
    // The clock and link take a colour, but through this switch they are always black. Other
    // colours come only from calling their builders directly.
    case Clock: return CreateSvgForClock(ColorRGBA(Colors::black));
    case Link: return CreateSvgForLink(ColorRGBA(Colors::black));
    }
    return nullptr;
}

String SvgResources::toString(std::unique_ptr<XmlElement> tree)
{
    if (tree == nullptr)
        return {};
    return tree->CreateDocument(String(), false, true, "UTF-8", 200);
}

std::unique_ptr<XmlElement> SvgResources::getDefaultSvgHeader(double width, double height)
{
    // String's double constructor turns the numbers into text, and the text overload then builds
    // the root.
    return getDefaultSvgHeader(String(width), String(height));
}

std::unique_ptr<XmlElement> SvgResources::getDefaultSvgHeader(String const& width, String const& height)
{
    auto root = std::make_unique<XmlElement>("svg");
    String const size = width + " " + height;
    root->SetAttribute("version", "1.1");
    root->SetAttribute("id", "Layer_1");
    root->SetAttribute("xmlns", "http://www.w3.org/2000/svg");
    root->SetAttribute("xmlns:xlink", "http://www.w3.org/1999/xlink");
    root->SetAttribute("width", width);
    root->SetAttribute("height", height);
    // The viewBox repeats width and height from origin 0,0, so path coordinates are in the icon's
    // own units: 512 by 512 gives "0 0 512 512".
    root->SetAttribute("viewBox", "0 0 " + size);
    root->SetAttribute("overflow", "visible");
    root->SetAttribute("enable-background", "new 0 0 " + size);
    root->SetAttribute("xml:space", "preserve");
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForListenerFront()
{
    // The ears are added before the head, so the shaded head is painted over them.
    auto root = getDefaultSvgHeader(88.845, 68.023);
    addEars(*root, {"14.435", "33.039", "13.935"}, {"59.927", "33.16", "14.418"});
    addHead(*root, {"8.9937", "-4.8872", "85.8003"}, {"37.614", "31.813", "31.313"});
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForListenerFrontWithHeadphones()
{
    auto root = getDefaultSvgHeader(89.845, 70.32);
    addEars(*root, {"14.435", "39.732", "13.935"}, {"74.927", "39.854", "14.418"});
    addHead(*root, {"15.9937", "1.8062", "85.8003"}, {"44.614", "38.506", "31.313"});
    // With fill none only the 5-wide stroke shows: the headband arcs from near the left ear, over
    // the head, to the right side.
    addElement(*root, "path",
               {{"fill", "none"}, {"stroke", "#000000"}, {"stroke-width", "5"},
                {"d", "M8.633,37.118C9.363,17.876,25.193,2.5,44.613,2.5c19.886,0,36.007,16.121,36.007,36.006"}});
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForListenerTop()
{
    auto root = getDefaultSvgHeader(76.845, 68.023);
    addCircle(*root, noseSeenFromAbove);
    addEars(*root, {"14.435", "37.435", "13.935"}, {"61.927", "37.557", "14.418"});
    addHead(*root, shadingSeenFromAbove, headSeenFromAbove);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForListenerTopWithHeadphones()
{
    auto root = getDefaultSvgHeader(88.845, 68.023);
    // In this wider box the nose sits at x 44.435, above the head centre at 44.614.
    addCircle(*root, {"44.435", "5.435", "4.935"});
    addEars(*root, {"14.435", "37.435", "13.935"}, {"73.927", "37.557", "14.418"});
    addHead(*root, {"15.9937", "-0.4907", "85.8003"}, {"44.614", "36.209", "31.313"});
    // A 13-wide horizontal line from x 11.28 to 78.283, near the ears' height, shows the headband
    // from above. It is drawn last so it crosses the head.
    addElement(*root, "line",
               {{"fill", "none"}, {"stroke", "#000000"}, {"stroke-width", "13"}, {"x1", "11.28"}, {"y1", "36.883"},
                {"x2", "78.283"}, {"y2", "36.883"}});
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForListenerRight()
{
    auto root = getDefaultSvgHeader(76.845, 68.023);
    // rotate(90 38 34) turns about a point close to the box centre, which is 38.42 by 34.01. The
    // nose at 38.435,5.435 moves to about 66.6,34.4, on the right.
    XmlElement* turned = addGroup(*root, {{"transform", "rotate(90 38 34)"}});
    addCircle(*turned, noseSeenFromAbove);
    addHead(*turned, shadingSeenFromAbove, headSeenFromAbove);
    // translate applies before scale: the ear point 77,162 becomes 407,312 and then 32.56,24.96,
    // over the head. The stroke width of 10 also shrinks to 0.8.
    XmlElement* ear = addGroup(*root, {{"transform", "scale(0.08) translate(330 150)"}, {"stroke", "black"}});
    addElement(*ear, "path", {{"stroke-width", "10"}, {"d", paths::listenerEar}});
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForMagnifyingGlass()
{
    auto root = getDefaultSvgHeader(483.083, 483.083);
    // Unlike most icons, this one is wrapped in an empty group, which puts the path one level
    // deeper in the tree.
    addBlackPath(*addGroup(*root), paths::magnifyingGlass);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPadLock()
{
    // The frame and shackle join into one path; the keyhole is a second path on top.
    auto root = getDefaultSvgHeader(512, 512);
    addPath(*root, joined(paths::padLockFrame, paths::padLockShackleClosed));
    addPath(*root, paths::padLockKeyhole);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPadUnLock()
{
    auto root = getDefaultSvgHeader(512, 512);
    addPath(*root, joined(paths::padLockFrame, paths::padLockShackleOpen));
    addPath(*root, paths::padLockKeyhole);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPadLock2()
{
    auto root = getDefaultSvgHeader(32, 32);
    // The body already holds its keyhole as a second subpath, so one path is enough.
    addPath(*root, joined(paths::padLock2Body, paths::padLock2ShackleClosed));
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPadUnLock2()
{
    auto root = getDefaultSvgHeader(32, 32);
    addPath(*root, joined(paths::padLock2Body, paths::padLock2ShackleOpen));
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPadLock3()
{
    auto root = getDefaultSvgHeader(200, 200);
    XmlElement* group = addGroup(*root);
    // The body and shackle share one outlined path. The keyhole, drawn apart, fills inside the
    // body's round window.
    addOutlinedPath(*group, joined(paths::padLock3Body, paths::padLock3ShackleClosed));
    addOutlinedPath(*group, paths::padLock3Keyhole);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPadUnLock3()
{
    auto root = getDefaultSvgHeader(200, 200);
    XmlElement* group = addGroup(*root);
    addOutlinedPath(*group, joined(paths::padLock3Body, paths::padLock3ShackleOpen));
    addOutlinedPath(*group, paths::padLock3Keyhole);
    return root;
}

namespace {

// Every round button is the same ring with a different sign, both drawn as filled black paths in
// one group.
std::unique_ptr<XmlElement> roundButton(char const* sign)
{
    auto root = SvgResources::getDefaultSvgHeader(512, 512);
    XmlElement* group = addGroup(*root);
    addBlackPath(*group, paths::buttonRing);
    addBlackPath(*group, sign);
    return root;
}

} // namespace

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPlusButton()
{
    return roundButton(paths::plusSign);
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForMinusButton()
{
    return roundButton(paths::minusSign);
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForCrossButton()
{
    return roundButton(paths::crossSign);
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForCautionButton()
{
    // The order matters only for painting: the triangle comes first, then the bar and dot over its
    // hollow middle.
    auto root = getDefaultSvgHeader(512, 512);
    XmlElement* group = addGroup(*root);
    addBlackPath(*group, paths::cautionTriangle);
    addBlackPath(*group, paths::cautionBar);
    addBlackPath(*group, paths::cautionDot);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForCloudUploading()
{
    auto root = getDefaultSvgHeader(512, 512);
    addPath(*root, joined(paths::cloudOutline, paths::arrowUp));
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForCloudDownloading()
{
    auto root = getDefaultSvgHeader(512, 512);
    addPath(*root, joined(paths::cloudOutline, paths::arrowDown));
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForPowerButton()
{
    auto root = getDefaultSvgHeader(512, 512);
    // The bar and ring are separate paths, so the bar stands in the ring's top gap without merging
    // their fill rules.
    addPath(*root, paths::powerBar);
    addPath(*root, paths::powerRing);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForRefreshArrow1()
{
    auto root = getDefaultSvgHeader(512, 512);
    addPath(*root, paths::refreshArrow);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForRefreshArrow2()
{
    auto root = getDefaultSvgHeader(512, 512);
    // Two arcs, each a separate path with its own triangular head.
    addPath(*root, paths::refreshArrowUpperHalf);
    addPath(*root, paths::refreshArrowLowerHalf);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForZoomOut()
{
    auto root = getDefaultSvgHeader(800, 800);
    // Both zoom icons share the glass path; only the sign path differs.
    addPath(*root, paths::zoomGlass);
    addPath(*root, paths::zoomMinus);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForZoomIn()
{
    auto root = getDefaultSvgHeader(800, 800);
    addPath(*root, paths::zoomGlass);
    addPath(*root, paths::zoomPlus);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForNotepad()
{
    auto root = getDefaultSvgHeader(512, 512);
    addPath(*root, paths::notepad);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForGearWithWrench()
{
    auto root = getDefaultSvgHeader(512, 512);
    addPath(*root, paths::gearWithWrench);
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForClock(ColorRGBA const& color)
{
    auto root = getDefaultSvgHeader(510, 510);
    // ToSvg's text gets a leading '#', and the dial and hands share that one fill with no stroke.
    String const fill = "#" + color.ToSvg();
    addColouredPath(*root, fill, paths::clockDial);
    // The hands are one polygon: a vertical bar rising to y 127.5 and a slanted bar running to the
    // lower right.
    addElement(*root, "polygon",
               {{"fill", fill}, {"stroke", "none"},
                {"points", "267.75,127.5 229.5,127.5 229.5,280.5 362.1,362.1 382.5,328.95 267.75,260.1"}});
    return root;
}

std::unique_ptr<XmlElement> SvgResources::CreateSvgForLink(ColorRGBA const& color)
{
    auto root = getDefaultSvgHeader(510, 510);
    String const fill = "#" + color.ToSvg();
    // Two link halves, each a ring whose inner subpath is traced the other way, painted in the
    // same colour.
    addColouredPath(*root, fill, paths::linkLowerLeft);
    addColouredPath(*root, fill, paths::linkUpperRight);
    return root;
}

} // namespace kvx
