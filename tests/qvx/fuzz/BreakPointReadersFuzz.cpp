// Feeds arbitrary bytes to the break-point and parameter readers: the
// procedural library's loader, the break-point functions' text readers, the
// parameter handler, and the line and number readers under them. Fatal
// conditions of the library end a run by exception; anything else (a crash,
// a sanitizer report, an unexpected exception) is a finding.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "grelm/BPF.h"
#include "grelm/BreakPointLib.h"
#include "grelm/LangMessages.h"
#include "grelm/MBPF.h"
#include "grelm/ParameterHandler.h"
#include "grelm/QVXError.h"
#include "grelm/TextLines.h"

namespace {

std::string const& inputPath()
{
    static std::string const path = "/tmp/qvx_bpf_fuzz_" + std::to_string(getpid());
    return path;
}

void readLines(uint8_t const* data, size_t size)
{
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f)
        return;
    std::string line2;
    while (char const* line = next_line(f)) {
        for (num_type type : {NUM_FLOAT, NUM_INT, NUM_DOUBLE}) {
            char const* cursor = line;
            double value[2];
            while (next_number(&cursor, value, type, false))
                ;
        }
    }
    std::rewind(f);
    while (next_line2(f, line2))
        ;
    std::fclose(f);
}

template <class Action>
void expectingFatal(Action action)
{
    try {
        action();
    } catch (qvx_2_99_94::QVXError const&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool const quiet = (set_quiet(), true);
    (void)quiet;
    readLines(data, size);

    std::string const& path = inputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    BPFFormat format;
    if (BreakPoint* bp = bpf_LoadBreakPoint2(path.c_str(), &format, 0)) {
        if (bp->count > 0) {
            bpf_EvalBreakPoint(bp, 0.5f);
            bpf_AddBreakPoint(bp, 1.0f, 2.0f);
        }
        bpf_FreeBreakPoint(bp);
    }
    expectingFatal([&] {
        BPF function;
        function.init(path.c_str());
        function(0.5, true);
    });
    expectingFatal([&] {
        MBPF curve;
        curve.initFromFileOrConst(path.c_str());
        curve.getVal(0, 0.5);
    });
    expectingFatal([&] {
        ParameterHandler<true> handler;
        ParameterHandler<true>::Local local;
        handler.mText = path;
        handler.init_nosc_from_local(local, 0, 0.0f);
        handler(0.5, local);
    });
    std::remove(path.c_str());
    return 0;
}
