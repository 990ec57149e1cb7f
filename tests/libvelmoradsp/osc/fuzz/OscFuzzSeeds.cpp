// Writes the seeds of the OSC readers' fuzz targets into the folder named on
// the command line: what the system itself writes of an interface with a
// state and two titled snapshots (presets with and without snapshots in each
// format and line end, snapshot exports), so that the seeds follow the
// formats as they change.
#include "SeedFolder.h"
#include "OscInterfaceTestProcessor.h"
#include "common/ConsoleLog.h"
#include "files/File.h"
#include "osc/MessageFlag.h"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

using kvx::File;
using kvx::MessageFlag;
using kvx::String;

void send(osc_test::TestProcessor& processor, char const* text)
{
    if (!processor.ProcessMessage(osc_test::message(text), MessageFlag::normal))
        std::fprintf(stderr, "not handled: %s\n", text);
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> const seeds = testing_support::freshSeedFolder(argc, argv);
    if (!seeds)
        return 2;
    std::filesystem::path const& folder = *seeds;
    kvx::ConsoleLog::SetType(3);
    auto at = [&](char const* name) { return File(String((folder / name).string())); };

    osc_test::TemporaryHome home;
    osc_test::TestProcessor processor;
    send(processor, "/gain 0.25");
    send(processor, "/label \"two words\"");
    send(processor, "/snapshot/add \"first\"");
    send(processor, "/gain 0.75");
    send(processor, "/loop 1");
    send(processor, "/snapshot/add \"second\"");

    bool written = processor.SavePreset(at("state.txt"), String::NewLine(), false);
    written = processor.SavePreset(at("with-snapshots.txt"), String::NewLine(), true) && written;
    written = processor.SavePreset(at("semicolons.txt"), ";", true) && written;
    written = processor.SavePreset(at("with-snapshots.coll"), String::NewLine(), true) && written;
    written = processor.SavePreset(at("with-snapshots.osc"), String::NewLine(), true) && written;
    kvx::OscSnapshotManager const& snapshots = processor.GetSnapshotManager();
    written = snapshots.exportAllToFile(at("snapshots.txt")) && written;
    written = snapshots.exportAllToFile(at("snapshots.coll")) && written;
    return written ? 0 : 1;
}
