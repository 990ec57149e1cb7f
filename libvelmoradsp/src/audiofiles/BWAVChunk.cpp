/*
 * Parses a broadcast-wave extension chunk body into text fields, a 64-bit time reference, a
 * version, a 64-byte UMID and a coding history of any length. CreateFrom reads the 602-byte fixed
 * part into a zeroed buffer and slices it by the field widths, in order. It then reads whatever
 * follows as coding history. When a sample rate is known, the time reference is also rendered as
 * hours, minutes, seconds and milliseconds, and GetAll gives every field under its key.
 */
#include "audiofiles/BWAVChunk.h"

#include "audiofiles/ByteReading.h"
#include "memory/InputStream.h"
#include "memory/MemoryBlock.h"

#include <cmath>
#include <limits>

namespace kvx {

String const BWAVChunk::bwavDescription("bwav description");
String const BWAVChunk::bwavOriginator("bwav originator");
String const BWAVChunk::bwavOriginatorRef("bwav originator ref");
String const BWAVChunk::bwavOriginationDate("bwav origination date");
String const BWAVChunk::bwavOriginationTime("bwav origination time");
String const BWAVChunk::bwavTimeReference("bwav time reference");
String const BWAVChunk::bwavSmpteUmid("bwav smpte umid");
String const BWAVChunk::bwavVersion("bwav bwf version");
String const BWAVChunk::bwavCodingHistory("bwav coding history");
String const BWAVChunk::bwavTimeReferenceTranslated("bwav time reference (translated HH:MM:SS.mmm)");

namespace {

// Byte offsets of the fixed part of the body.
constexpr size_t descriptionWidth = 256;
constexpr size_t originatorWidth = 32;
constexpr size_t originatorReferenceWidth = 32;
constexpr size_t dateWidth = 10;
constexpr size_t timeWidth = 8;

// A whole number of a clock field; values no clock shows are pinned rather
// than left to an undefined conversion.
int clockField(double value) noexcept
{
    // The comparisons are negated so that NaN fails both tests and takes the first branch, giving
    // the minimum.
    if (!(value > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(value < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

} // namespace

BWAVChunk BWAVChunk::CreateFrom(InputStream& reader, int64_t size, double sampleRate)
{
    BWAVChunk chunk;
    // Bounded by the stream, so a size field larger than the file cannot drive reads past its end.
    int64_t const available = byteReading::boundedByStream(reader, size);

    // The fixed part is read whole even from a short body: what the file does
    // not hold counts as zero bytes.
    unsigned char fixed[codingHistoryOffset] = {};
    // With 400 bytes available, 400 are read and bytes 400 to 601 stay zero, so the later fields
    // read as empty or 0.
    byteReading::readFully(reader, fixed, std::min<int64_t>(available, codingHistoryOffset));
    auto const* text = reinterpret_cast<char const*>(fixed);
    size_t offset = 0;
    // Each call takes the next field of the given width and advances offset, so the calls must
    // keep the body's field order.
    auto nextText = [&](size_t width) {
        String field = byteReading::textUpToFirstZero(text + offset, width);
        offset += width;
        return field;
    };
    chunk.description = nextText(descriptionWidth);
    chunk.originator = nextText(originatorWidth);
    chunk.originatorReference = nextText(originatorReferenceWidth);
    chunk.originationDate = nextText(dateWidth);
    chunk.originationTime = nextText(timeWidth);
    // With the widths above, offset is now 338 (256+32+32+10+8): the high half of the time
    // reference is at 342, the version at 346 and the UMID at 348.
    chunk.timeReferenceLow = byteReading::littleEndian32(fixed + offset);
    chunk.timeReferenceHigh = byteReading::littleEndian32(fixed + offset + 4);
    chunk.version = byteReading::littleEndian16(fixed + offset + 8);
    // The UMID's 64 bytes end at 412; the bytes from there up to 602 are read but not kept.
    std::memcpy(chunk.umid, fixed + offset + 10, sizeof chunk.umid);

    // Whatever lies past the fixed part is coding history: a 700-byte body leaves 98 bytes, and a
    // body of 602 or less leaves none.
    int64_t const historySize = available - codingHistoryOffset;
    if (historySize > 0) {
        MemoryBlock history;
        int64_t const got = reader.ReadIntoMemoryBlock(history, historySize);
        // The length is got, not historySize, so a short read gives a shorter string rather than
        // unread bytes.
        chunk.codingHistory = String::FromUTF8(history.GetData(), static_cast<unsigned long>(got));
    }
    if (sampleRate > 0.0)
        chunk.timeReferenceTranslated = chunk.GetTimeReferenceTranslated(sampleRate);
    return chunk;
}

int64_t BWAVChunk::getTimeReference() const noexcept
{
    // The high word fills the upper 32 bits and the low word the lower ones; e.g. high 1 and low 0
    // give 4294967296 samples.
    return static_cast<int64_t>((static_cast<uint64_t>(timeReferenceHigh) << 32) | timeReferenceLow);
}

StringPairArray BWAVChunk::GetAll() const
{
    StringPairArray pairs;
    pairs.Set(bwavDescription, description);
    pairs.Set(bwavOriginator, originator);
    pairs.Set(bwavOriginatorRef, originatorReference);
    pairs.Set(bwavOriginationDate, originationDate);
    pairs.Set(bwavOriginationTime, originationTime);
    pairs.Set(bwavTimeReference, String(static_cast<long long>(getTimeReference())));
    pairs.Set(bwavSmpteUmid, GetSmpteUMID());
    pairs.Set(bwavVersion, String(static_cast<unsigned int>(version)));
    pairs.Set(bwavCodingHistory, codingHistory);
    pairs.Set(bwavTimeReferenceTranslated, timeReferenceTranslated);
    return pairs;
}

String BWAVChunk::GetTimeReferenceTranslated(double sampleRate) const
{
    // At 48000 Hz a reference of 175752000 samples is 3661500 ms, which gives hours 1, minutes 1,
    // seconds 1, millis 500, so "01:01:01.500".
    double const ms = static_cast<double>(getTimeReference()) * 1000.0 / sampleRate;
    double const s = ms / 1000.0;
    double const hours = std::floor(s / 3600.0);
    double const minutes = std::floor((s - hours * 3600.0) / 60.0);
    double const seconds = std::floor(s) - hours * 3600.0 - minutes * 60.0;
    double const millis = std::floor(ms - hours * 3600000.0 - minutes * 60000.0 - seconds * 1000.0);
    String const twoDigits("%02d");
    return String(clockField(hours), twoDigits) + ":" + String(clockField(minutes), twoDigits) + ":"
           + String(clockField(seconds), twoDigits) + "." + String(clockField(millis), String("%03d"));
}

String BWAVChunk::GetSmpteUMID() const
{
    String text;
    // Each byte is written as its decimal number with no separator. An all-zero UMID therefore
    // gives a string of zeros, which is reported as empty.
    for (unsigned char byte : umid)
        text.Append(String(static_cast<unsigned int>(byte)));
    return text.ContainsOnly('0') ? String() : text;
}

} // namespace kvx
