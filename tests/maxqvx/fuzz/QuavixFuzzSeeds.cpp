// Writes the seeds of quavix.play~'s fuzz target into the folder named on the
// command line, from the object's own tables: for every attribute, a box that
// sets it and messages that set it to the ends of its range (or to each of
// its words) and ask for it; for every other message, a box that sends it;
// and boxes with the plain arguments, all of them followed by "play".
#include "AttributeTable.h"
#include "MaxQvx.h"
#include "SeedFolder.h"

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using maxqvx::AttributeRow;
using maxqvx::ValueKind;

std::string number(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The values a message sets the attribute to.
std::string values(AttributeRow const& row)
{
    std::string const name = row.name;
    if (row.kind == ValueKind::choice && row.enumvals != nullptr) {
        std::string lines;
        std::istringstream words(row.enumvals);
        for (std::string word; words >> word;)
            lines += name + " " + word + "\n";
        return lines;
    }
    if (row.kind == ValueKind::special || row.kind == ValueKind::onOff)
        return name + " 0\n" + name + " 1\n";
    return name + " " + number(row.min) + "\n" + name + " " + number(row.max) + "\n";
}

void write(std::filesystem::path const& file, std::string const& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> const seeds = testing_support::freshSeedFolder(argc, argv);
    if (!seeds)
        return 2;
    std::filesystem::path const& folder = *seeds;

    maxqvx::TypeTable const& table = maxqvx::tableOf(maxqvx::kPlay);
    for (auto const& rows : table.attributes)
        for (AttributeRow const& row : rows) {
            std::string const name = row.name;
            std::string const get = row.answer != maxqvx::Answer::none ? "get" + name + "\n" : "";
            write(folder / ("attribute-" + name), "snd 1 @" + name + " 1\n" + values(row) + get + name + "\nplay\n");
        }
    for (auto const& rows : table.messages)
        for (maxqvx::MessageRow const& row : rows)
            write(folder / ("message-" + std::string(row.name)), "snd 1\n" + std::string(row.name) + "\nplay\n");
    write(folder / "arguments", "snd 2 2048 1 8\nplay 0 50 0.5 1\n");
    write(folder / "clamped-arguments", "snd 0 32 5 100\nplay\n");
    write(folder / "transport", "snd 1 @transpose 300\nplay 10 60 2\nappend 0 20\nloop 1\nnext\npause\nstart\nstop\n");
    write(folder / "no-buffer", "\nplay\n");
    return 0;
}
