#pragma once

#include "common/String.h"

#include <chrono>

namespace kvx {

// The readable texts of counts, durations, sizes, sample rates and frequencies
// that messages, reports and file headers show.
class StringFormatting {
public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    StringFormatting() = delete;

    // The count, a space and the noun, plural ("s") from a magnitude of 2 on.
    static String intToNum(long long n, String const& noun);
    static String IntToNumSamples(long long n);
    static String IntToNumChannels(int n);
    static String IntToNumSignals(int n);
    static String IntToNumElements(int n);
    static String IntToNumOscMessages(uint64_t n);
    static String IntToNumbers(int n);

    // decimals 0: the truncated whole count; > 0: that many decimals; < 0: the
    // general form. withUnit appends " ms".
    template <typename T>
    static String msecToString(T ms, int decimals, bool withUnit);
    static String msecToString(Milliseconds const& duration, int decimals, bool withUnit);

    // In ms, sec, or hours, minutes and seconds, by size.
    static String MakeHumanReadableDuration(Milliseconds const& duration);
    static String MakeHumanReadableDuration(unsigned long long numSamples, double sampleRate);

    // Decimal units with French names (octets, Ko, Mo, Go).
    static String MakeHumanReadableFileSize(double bytes);
    // Units of powers of 1024 with English names (bytes, KB, MB, GB).
    static String MakeHumanReadableByteSize(double bytes);

    // A standard rate by its name ("44.1 kHz"), any other in Hz.
    template <typename T>
    static String MakeHumanReadableSamplerate(T rate);
    // Hz, kHz, MHz or GHz; without the unit, the compact form ("44.1k").
    template <typename T>
    static String FrequencyToString(T frequency, bool withUnit);
};

} // namespace kvx
