// Arbitrary bytes as a preset and as a snapshot export, loaded into an
// interface the ways a patch loads them: a preset file in each format its
// extension chooses, and "/preset/load" and "/snapshot/import" through the
// queue, which reads the file when the message is queued. Their messages run
// as if they had arrived, so "/snapshot/..." lines rebuild snapshots, which
// are then recalled and interpolated. Finally the state with the snapshots
// is saved and loaded into a fresh interface, which must then hold the same.
//
// A message whose text names a file outside the run's own folder is declined,
// so that no input reads or writes elsewhere (a device, a pipe, a system file).
#include "FuzzFolder.h"
#include "OscInterfaceTestProcessor.h"
#include "SameLines.h"
#include "common/ConsoleLog.h"
#include "common/Exception.h"
#include "files/File.h"
#include "osc/MessageFlag.h"
#include "osc/OscBundle.h"
#include "osc/OscSnapshotManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using kvx::File;
using kvx::MessageFlag;
using kvx::OscBundle;
using kvx::OscMessage;
using kvx::String;
using osc_fuzz::FuzzFolder;

bool namesOnlyTheFolder(OscMessage const& message)
{
    for (unsigned long i = 0; i < message.GetNumArguments(); ++i) {
        std::string const text = message[i].GetString().ToStdString();
        if (text.find_first_of("/\\:") != std::string::npos || text.find("..") != std::string::npos)
            return false;
    }
    return true;
}

class FolderProcessor : public osc_test::TestProcessor {
public:
    bool ProcessMessage(OscMessage const& message, MessageFlag const& flag) override
    {
        // "/fatal" is the test processor's throw of something that is no exception.
        if (!namesOnlyTheFolder(message) || message.PatternMatches("/fatal"))
            return false;
        return osc_test::TestProcessor::ProcessMessage(message, flag);
    }

    // The state and every snapshot, as a preset with snapshots holds them.
    kvx::StringArray everything() const
    {
        OscBundle all = GetStateAsOscBundle();
        all.AddFlattening(GetSnapshotManager().GetAsOscBundle());
        return all.ToStringArray();
    }
};

template <class Action>
void refusedByTheLibrary(Action action)
{
    try {
        action();
    } catch (kvx::Exception const&) {
    }
}

void loadEveryWay(FuzzFolder const& folder, FolderProcessor& processor, bool binary)
{
    for (char const* name : {"in.txt", "in.coll", "in.osc"}) {
        if (!binary && std::strcmp(name, "in.osc") == 0)
            continue;
        refusedByTheLibrary([&] { processor.LoadPreset(folder.at(name), MessageFlag::normal); });
    }
    for (char const* text : {"/preset/load in.txt", "/snapshot/import in.coll"}) {
        processor.AddToQueue(osc_test::message(text));
        refusedByTheLibrary([&] { processor.ProcessMessageOrBundleInQueue(MessageFlag::normal, true); });
    }
}

void recallAndInterpolate(FolderProcessor& processor)
{
    kvx::OscSnapshotManager& snapshots = processor.GetSnapshotManager();
    for (unsigned long position = 0; position < 4 && position < snapshots.GetNumSnapshots(); ++position)
        refusedByTheLibrary([&] { snapshots.RecallSnaphot(position); });
    if (snapshots.GetNumSnapshots() < 2)
        return;
    unsigned int const first = snapshots.GetIndices()[0];
    unsigned int const second = snapshots.GetIndices()[1];
    for (double factor : {0.0, 37.5, 100.0})
        refusedByTheLibrary([&] { snapshots.Interpolate(first, second, factor); });
}

void expectTheSameAfterSaving(FuzzFolder const& folder, FolderProcessor const& processor)
{
    File const saved = folder.at("saved.txt");
    kvx::StringArray const before = processor.everything();
    FolderProcessor fresh;
    try {
        processor.SavePreset(saved, String::NewLine(), true);
        fresh.LoadPreset(saved, MessageFlag::normal);
    } catch (kvx::Exception const& refused) {
        std::fprintf(stderr, "the saved preset was refused: %s\n", refused.what());
        std::abort();
    }
    osc_fuzz::requireSameLines("a preset with snapshots, saved and loaded again,", before, fresh.everything());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Every refused line would otherwise write a log line.
    kvx::ConsoleLog::SetType(3);
    FuzzFolder const folder;
    for (char const* name : {"in.txt", "in.coll", "in.osc"})
        folder.write(name, data, size);
    FolderProcessor processor;
    loadEveryWay(folder, processor, size >= 8 && std::memcmp(data, "#bundle", 8) == 0);
    recallAndInterpolate(processor);
    expectTheSameAfterSaving(folder, processor);
    return 0;
}
