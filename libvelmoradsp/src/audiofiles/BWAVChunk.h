#pragma once

#include "common/String.h"
#include "common/StringPairArray.h"

#include <cstdint>

namespace kvx {

class InputStream;

// The broadcast-wave extension chunk ("bext") of a WAVE file: who made the
// recording, when, and where it starts on the recorder's clock.
class BWAVChunk {
public:
    // The keys under which GetAll() gives the fields.
    static String const bwavDescription;
    static String const bwavOriginator;
    static String const bwavOriginatorRef;
    static String const bwavOriginationDate;
    static String const bwavOriginationTime;
    static String const bwavTimeReference;
    static String const bwavSmpteUmid;
    static String const bwavVersion;
    static String const bwavCodingHistory;
    static String const bwavTimeReferenceTranslated;

    // Reads a body of size bytes from the stream's position. The translated
    // time reference needs the sample rate; at 0 (no fmt chunk yet) it stays empty.
    static BWAVChunk CreateFrom(InputStream& reader, int64_t size, double sampleRate);

    StringPairArray GetAll() const;
    String GetTimeReferenceTranslated(double sampleRate) const;
    String GetSmpteUMID() const;

    static constexpr int64_t codingHistoryOffset = 602;

private:
    int64_t getTimeReference() const noexcept;

    String description;
    String originator;
    String originatorReference;
    String originationDate;
    String originationTime;
    uint32_t timeReferenceLow = 0;
    uint32_t timeReferenceHigh = 0;
    uint16_t version = 0;
    unsigned char umid[64] = {};
    String codingHistory;
    String timeReferenceTranslated;
};

} // namespace kvx
