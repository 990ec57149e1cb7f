// Arbitrary bytes through the readers of the OSC text form: text bundle files
// (presets, snapshot exports: one message per line, "#" comments) and coll
// files ("key, message;"). A file may only be refused with the library's own
// exception. Whatever a reader accepted, the system writes back in each form
// and reads again as the same messages: a preset or a snapshot export saved
// and loaded again does not change.
#include "FuzzFolder.h"
#include "SameLines.h"
#include "common/ConsoleLog.h"
#include "common/Exception.h"
#include "osc/OscBundle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using kvx::File;
using kvx::OscBundle;
using kvx::String;
using osc_fuzz::FuzzFolder;

// The bundle written by one writer and read by its reader.
template <class Write, class Read>
void expectSameAfter(char const* how, OscBundle const& bundle, Write write, Read read)
{
    OscBundle again;
    try {
        write();
        again = read();
    } catch (kvx::Exception const& refused) {
        std::fprintf(stderr, "%s refused what it wrote: %s\n", how, refused.what());
        std::abort();
    }
    osc_fuzz::requireSameLines(how, bundle.ToStringArray(), again.ToStringArray());
}

void writeAndReadBack(FuzzFolder const& folder, OscBundle const& bundle)
{
    kvx::Overwrite const replace(kvx::Overwrite::DeleteOld);
    File const text = folder.at("out.txt");
    File const coll = folder.at("out.coll");
    auto readText = [&] { return OscBundle::CreateFromTextFile(text); };
    expectSameAfter("a text file", bundle, [&] { bundle.SaveAsTextFile(text, replace, String::NewLine()); }, readText);
    expectSameAfter("a text file of \";\" lines", bundle, [&] { bundle.SaveAsTextFile(text, replace, ";"); }, readText);
    expectSameAfter("a coll file", bundle, [&] { bundle.SaveAsCollFile(coll, replace); },
                    [&] { return OscBundle::CreateFromCollFile(coll); });
}

template <class Read>
void readThenWrite(FuzzFolder const& folder, Read read)
{
    OscBundle bundle;
    try {
        bundle = read();
    } catch (kvx::Exception const&) {
        return;
    }
    writeAndReadBack(folder, bundle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Every refused line would otherwise write a log line.
    kvx::ConsoleLog::SetType(3);
    static FuzzFolder const folder;
    File const text = folder.write("in.txt", data, size);
    File const coll = folder.write("in.coll", data, size);
    readThenWrite(folder, [&] { return OscBundle::CreateFromTextFile(text); });
    readThenWrite(folder, [&] { return OscBundle::CreateFromCollFile(coll); });
    return 0;
}
