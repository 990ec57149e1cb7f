#pragma once

#include "common/String.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace kvx {

// The library log: one process-wide sink for exception lines and diagnostics.
// `type` chooses it: 0 the system log (where the platform has one), 1
// standard error, 2 standard output, anything else no stream. Print is the
// platform's body; the rest is shared.
class ConsoleLog {
public:
    static std::atomic<uint32_t> type;
    // The kind a loaded module selects: the platform's own log.
    static uint32_t const moduleType;

    static void Print(String const& line) noexcept;
    static String reformatIfException(String const& line) noexcept;
    static void SetType(uint32_t newType) noexcept { type.store(newType, std::memory_order_relaxed); }

protected:
    // Writes one line (a line break added unless it ends with one) under the
    // console mutex, so that lines from several threads never interleave;
    // exception lines reformatted when asked.
    static void writeToStream(std::FILE* stream, String const& line, bool reformat) noexcept;
};

} // namespace kvx
