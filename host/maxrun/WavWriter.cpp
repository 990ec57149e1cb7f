#include "WavWriter.h"

#include "maxhost/HostError.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <sstream>
#include <system_error>

namespace maxhost {

namespace {

// The samples go to the file as they lie in memory.
static_assert(std::endian::native == std::endian::little, "WAVE samples are little-endian");

constexpr std::uint16_t ieeeFloatTag = 3;
constexpr std::uint32_t bytesPerSample = 4;
constexpr std::uint32_t fmtSize = 16;
constexpr std::uint32_t ds64Size = 28;
constexpr std::uint32_t chunkHeaderSize = 8;
// What RF64 writes in a 32-bit size whose value stands in ds64.
constexpr std::uint32_t sizeInDs64 = 0xFFFFFFFF;

class Bytes {
public:
    explicit Bytes(std::size_t size) { bytes.reserve(size); }

    Bytes& id(const char (&four)[5])
    {
        bytes.insert(bytes.end(), four, four + 4);
        return *this;
    }
    Bytes& le(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return *this;
    }
    Bytes& zeros(std::size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    std::size_t size() const { return bytes.size(); }
    std::vector<unsigned char> take() { return std::move(bytes); }

private:
    std::vector<unsigned char> bytes;
};

// The RIFF header: RIFF, fmt, fact, a padding chunk of 8 + 8 bytes a channel
// and the data chunk's own header, as maxrun's files have always begun. The
// RF64 header fills the same length with ds64 in place of fact and most of
// the padding.
std::size_t headerSize(std::uint16_t channels)
{
    return 72 + std::size_t(8) * channels;
}

std::string systemError()
{
    return std::system_category().message(errno);
}

} // namespace

WavWriter::WavWriter(const std::filesystem::path& file, int channelCount, double rate, std::uint64_t largestRiff)
    : name(file.string()), largestRiffSize(largestRiff)
{
    // The fmt chunk's 16-bit frame size and 32-bit byte rate bound both.
    constexpr int mostChannels = 0xFFFF / bytesPerSample;
    if (channelCount < 1 || channelCount > mostChannels)
        fail("a WAVE file holds 1 to " + std::to_string(mostChannels) + " channels of 32-bit samples, not " +
             std::to_string(channelCount));
    if (!(rate >= 1) || rate * channelCount * bytesPerSample > 0xFFFFFFFF) {
        std::ostringstream text;
        text << "a WAVE header cannot hold " << channelCount << " channels at " << rate << " Hz";
        fail(text.str());
    }
    channels = static_cast<std::uint16_t>(channelCount);
    sampleRate = static_cast<std::uint32_t>(rate);
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(systemError());
    try {
        writeHeader();
    } catch (const HostError&) {
        ::close(fd);
        throw;
    }
}

WavWriter::~WavWriter()
{
    if (fd >= 0)
        ::close(fd);
}

std::uint64_t WavWriter::dataBytes() const
{
    return frames * channels * bytesPerSample;
}

std::vector<unsigned char> WavWriter::header() const
{
    std::size_t const size = headerSize(channels);
    std::uint64_t const riffSize = size - chunkHeaderSize + dataBytes();
    // Frames only grow: once past the limit, the file stays RF64.
    bool const rf64 = riffSize > largestRiffSize;
    std::uint32_t const frameBytes = channels * bytesPerSample;
    Bytes h(size);
    h.id(rf64 ? "RF64" : "RIFF").le(rf64 ? sizeInDs64 : riffSize, 4).id("WAVE");
    if (rf64)
        h.id("ds64").le(ds64Size, 4).le(riffSize, 8).le(dataBytes(), 8).le(frames, 8).le(0, 4);
    h.id("fmt ").le(fmtSize, 4).le(ieeeFloatTag, 2).le(channels, 2).le(sampleRate, 4);
    h.le(std::uint64_t(sampleRate) * frameBytes, 4).le(frameBytes, 2).le(8 * bytesPerSample, 2);
    if (!rf64)
        h.id("fact").le(4, 4).le(frames, 4);
    // One channel leaves RF64 no room for a padding chunk, and needs none.
    if (std::size_t const room = size - h.size() - chunkHeaderSize; room >= chunkHeaderSize)
        h.id("PAD ").le(room - chunkHeaderSize, 4).zeros(room - chunkHeaderSize);
    h.id("data").le(rf64 ? sizeInDs64 : dataBytes(), 4);
    return h.take();
}

void WavWriter::write(const float* interleaved, long count)
{
    if (fd < 0 || count <= 0)
        return;
    put(interleaved, static_cast<std::size_t>(count) * channels * bytesPerSample, headerSize(channels) + dataBytes());
    frames += static_cast<std::uint64_t>(count);
    writeHeader();
}

// The header is written after the samples it counts: a process killed between
// the two leaves a file whose header counts fewer samples than it holds, never
// more.
void WavWriter::writeHeader()
{
    std::vector<unsigned char> const bytes = header();
    put(bytes.data(), bytes.size(), 0);
}

void WavWriter::put(const void* bytes, std::size_t count, std::uint64_t at)
{
    auto const* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        ssize_t const n = ::pwrite(fd, from, count, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? systemError() : "nothing could be written");
        from += n;
        at += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
}

void WavWriter::close()
{
    if (fd < 0)
        return;
    int const rc = ::close(fd);
    fd = -1;
    if (rc != 0)
        throw HostError("cannot complete " + name + ": " + systemError());
}

void WavWriter::fail(const std::string& cause) const
{
    throw HostError("cannot write " + name + ": " + cause);
}

} // namespace maxhost
