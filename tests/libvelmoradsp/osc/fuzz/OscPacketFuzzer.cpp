// Feeds arbitrary bytes to the packet decoder. Any input must end in a bundle or
// in the library's own exception: never a crash, a hang or a runaway allocation.
// A decoded packet is also written back and read again, which must succeed.
#include "common/ConsoleLog.h"
#include "common/Exception.h"
#include "osc/OscHelper.h"
#include "osc/OscOutputStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Every refused packet would otherwise write a log line.
    kvx::ConsoleLog::SetType(3);
    try {
        kvx::OscBundle const bundle = kvx::OscHelper::CreateFromData(reinterpret_cast<char const*>(data), size);
        kvx::OscOutputStream out;
        if (!out.WriteBundle(bundle))
            std::abort();
        kvx::OscBundle const again = kvx::OscHelper::CreateFromData(out.GetData(), out.GetDataSize());
        if (again.GetNumMessages() != bundle.GetNumMessages())
            std::abort();
    } catch (kvx::Exception const&) {
    }
    return 0;
}
