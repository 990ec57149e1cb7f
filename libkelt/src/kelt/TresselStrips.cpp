/*
 * Generates the mixing console's whole OSC address vocabulary and interns it by building messages
 * that are thrown away. forEachSymbol walks five groups in a fixed order: per-strip addresses,
 * per-strip source and speaker positions, whole-group addresses, per-beam addresses, and lettered
 * buses. It reports each address to a visitor, together with whether that address carries a
 * boolean. InitializeSymbolList is the one visitor here.
 */
#include "kelt/TresselStrips.h"

#include "osc/OscBundle.h"

namespace Tressel {

namespace {

// An address made of a prefix, a number and a suffix: "/source/" 3 "/mute".
struct Numbered {
    // Each address is prefix, then the number as text, then suffix, so an empty suffix gives
    // addresses such as "/track/3".
    char const* prefix;
    char const* suffix;
};

// Strips are numbered 1 to 128 and beams 1 to 8, inclusive, matching the loops below.
constexpr int numberOfStrips = 128;
constexpr int numberOfBeams = 8;

// There are 26 entries, so this group alone yields 128 × 26 = 3328 addresses.
constexpr Numbered perStrip[] = {
    {"/", ""},
    {"/speaker/", ""},
    {"/speaker/", "/delay"},
    {"/source/", ""},
    {"/source/", "/mute"},
    {"/source/", "/aed"},
    {"/source/", "/constraint/circular"},
    {"/track/", ""},
    {"/bus/", ""},
    {"/channel/", ""},
    {"/channel/", "/equalizer"},
    {"/channel/", "/gain"},
    {"/channel/", "/gain/db"},
    {"/channel/", "/name"},
    {"/filter/", ""},
    {"/filter/", "/order"},
    {"/filter/", "/freq"},
    {"/filter/", "/Q"},
    {"/filter/", "/q"},
    {"/filter/", "/gain"},
    {"/routing/input/", "/adc"},
    {"/routing/output/", "/master"},
    {"/output/", ""},
    {"/microphone/", ""},
    {"/row/", "/name"},
    {"/col/", "/name"},
};

// Each of these follows "/source/" n and then "/speaker/" n.
constexpr char const* positionSuffixes[] = {
    "/xyz", "/aed", "/xy", "/ae", "/az", "/name", "/color", "/gain", "/select", "/editable", "/proportion",
    "/coordinates/visible", "/constraint/circular",
};

// These six addresses carry no number and are visited once each.
constexpr char const* wholeGroups[] = {
    "/sources/az", "/sources/xyz", "/sources/aed", "/speakers/az", "/speakers/aed", "/speakers/xyz",
};

// There are seven entries per beam, so 8 × 7 = 56 addresses.
constexpr Numbered perBeam[] = {
    {"/beam/", "/direction"}, {"/beam/", "/direction/ae"}, {"/beam/", "/selectivity"}, {"/beam/", "/color"},
    {"/beam/", "/visible"},   {"/marker/", "/freq"},       {"/marker/", "/color"},
};

// The empty suffix gives the bare bus address, such as "/bus/A".
constexpr char const* busSuffixes[] = {"", "/gain", "/mute", "/destination"};

// Concatenates in order, for example ("/filter/", "12", "/freq") gives "/filter/12/freq".
kvx::String numbered(char const* prefix, kvx::String const& middle, char const* suffix)
{
    return kvx::String(prefix) + middle + suffix;
}

} // namespace

void Strips::forEachSymbol(std::function<void(kvx::String const&, bool)> const& visit)
{
    // Only "/source/" with "/mute" is flagged boolean, so "/source/3/mute" is visited with true
    // and everything else with false.
    for (int n = 1; n <= numberOfStrips; ++n)
        for (Numbered const& address : perStrip)
            visit(numbered(address.prefix, kvx::String(n), address.suffix),
                  kvx::String(address.prefix) == "/source/" && kvx::String(address.suffix) == "/mute");

    // This gives 128 × 2 × 13 = 3328 addresses. "/source/n/aed" and
    // "/source/n/constraint/circular" were already visited in the first group, so they come twice.
    for (int n = 1; n <= numberOfStrips; ++n)
        for (char const* prefix : {"/source/", "/speaker/"})
            for (char const* suffix : positionSuffixes)
                visit(numbered(prefix, kvx::String(n), suffix), false);

    for (char const* address : wholeGroups)
        visit(kvx::String(address), false);

    for (int n = 1; n <= numberOfBeams; ++n)
        for (Numbered const& address : perBeam)
            visit(numbered(address.prefix, kvx::String(n), address.suffix), false);

    // There are six lettered buses with four suffixes each, so 24 addresses. Together with the
    // groups above, that makes 3328 + 3328 + 6 + 56 + 24 = 6742 visits.
    for (char const letter : {'A', 'B', 'C', 'D', 'E', 'F'})
        for (char const* suffix : busSuffixes)
            visit(numbered("/bus/", kvx::String(std::string(1, letter)), suffix), false);
}

void Strips::InitializeSymbolList()
{
    // Adding a message by text enters the text into the map; the messages are never used.
    kvx::OscBundle scratch;
    // The boolean address goes through the char-pointer overload with a bool value, and every
    // other address goes through the String overload with a float.
    forEachSymbol([&scratch](kvx::String const& address, bool isBoolean) {
        if (isBoolean)
            scratch.AddMessage(address.GetCString(), false);
        else
            scratch.AddMessage(address, 0.0f);
    });
}

} // namespace Tressel
