/*
 * Demuxes an audio file whose bytes come from the client's callbacks. An AVIOContext calls the
 * static readPacket and seek, which turn FFmpeg's reads and seeks into client reads at a position
 * this object tracks itself. Open loads FFmpeg, probes the container, keeps the best audio stream
 * and discards the others, then measures the length. After that, ReadPacket, SeekToTimestamp and
 * Rewind drive the demuxer for the decoding layer, and GetDataFormat describes the stream in the
 * service's format record.
 */
#include "audiofileservice/ServiceAudioFile.h"

#include "audiofileservice/FFmpegCalls.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace audiofileservice {

namespace {

// The buffer comes from av_malloc because the AVIOContext takes it over and may replace it.
constexpr int ioBufferSize = 32768;

// A file is data, not a list of other places: what it names (playlists,
// references to other files or addresses) is never opened.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, char const*, int, AVDictionary**)
{
    // Returning an error makes every nested open the demuxer attempts fail.
    return AVERROR(EPERM);
}

// The service reports through its statuses; FFmpeg's own messages would only
// repeat them on the standard error of the host.
void quietenLibraries()
{
    static std::once_flag once;
    // The log level is process-wide, so it is set only once, by the first file opened.
    std::call_once(once, [] { FFmpeg().av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

std::unique_ptr<ServiceAudioFile> ServiceAudioFile::Open(void* clientData, AudioFile_ReadProc read,
                                                         AudioFile_GetSizeProc getSize)
{
    // Without FFmpeg's libraries no file is recognised.
    if (LoadFFmpeg() == nullptr)
        return nullptr;
    quietenLibraries();
    // The constructor is private, so the object is made with new rather than make_unique.
    std::unique_ptr<ServiceAudioFile> file(new ServiceAudioFile(clientData, read, getSize));
    // On failure the unique_ptr destroys the object, and the destructor releases whatever open had
    // allocated.
    if (!file->open())
        return nullptr;
    return file;
}

ServiceAudioFile::ServiceAudioFile(void* data, AudioFile_ReadProc read, AudioFile_GetSizeProc getSize)
    : clientData(data), readFunction(read), getSizeFunction(getSize)
{
}

ServiceAudioFile::~ServiceAudioFile()
{
    // With AVFMT_FLAG_CUSTOM_IO set, closing the input leaves pb alone, so the AVIOContext is
    // freed separately below.
    FFmpeg().avformat_close_input(&format);
    if (io != nullptr) {
        // The buffer is freed through io->buffer, not the pointer first allocated, because the
        // context may have replaced it; avio_context_free does not free it.
        FFmpeg().av_freep(&io->buffer);
        FFmpeg().avio_context_free(&io);
    }
}

bool ServiceAudioFile::open()
{
    auto* buffer = static_cast<unsigned char*>(FFmpeg().av_malloc(ioBufferSize));
    if (buffer == nullptr)
        return false;
    // Reads only, with no write callback. `this` is the opaque pointer that readPacket and seek
    // receive.
    io = FFmpeg().avio_alloc_context(buffer, ioBufferSize, 0, this, &ServiceAudioFile::readPacket, nullptr,
                            &ServiceAudioFile::seek);
    if (io == nullptr) {
        // Only here does the buffer have no owner; once the context exists, it belongs to io.
        FFmpeg().av_free(buffer);
        return false;
    }

    format = FFmpeg().avformat_alloc_context();
    // io is left for the destructor to free.
    if (format == nullptr)
        return false;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = &refuseNestedOpen;
    // Demuxers that open files of their own in a context of their own inherit
    // this list, which names no protocol.
    AVDictionary* options = nullptr;
    FFmpeg().av_dict_set(&options, "protocol_whitelist", "none", 0);
    // On failure the context is freed and set to null; our byte stream stays ours.
    int const opened = FFmpeg().avformat_open_input(&format, "", nullptr, &options);
    FFmpeg().av_dict_free(&options);
    if (opened < 0)
        return false;
    // Fills in parameters such as the sample rate and channel count by reading ahead, for
    // containers that leave them to the decoder.
    if (FFmpeg().avformat_find_stream_info(format, nullptr) < 0)
        return false;

    // With no wanted or related stream given, FFmpeg picks the audio stream itself; a negative
    // result means none was found.
    int const index = FFmpeg().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return false;
    stream = format->streams[index];
    AVCodecParameters const* parameters = stream->codecpar;
    // The decoding layer needs a rate, a channel count and a decoder, so a stream without any of
    // them rejects the file.
    if (parameters->sample_rate <= 0 || parameters->ch_layout.nb_channels <= 0
        || FFmpeg().avcodec_find_decoder(parameters->codec_id) == nullptr)
        return false;
    // Discarded streams have their packets dropped by the demuxer; ReadPacket still filters by
    // index.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            format->streams[i]->discard = AVDISCARD_ALL;

    measureLength();
    return true;
}

void ServiceAudioFile::measureLength()
{
    int const rate = stream->codecpar->sample_rate;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        // From the stream's own time base to frames. For example, a duration of 10000 in 1/1000 at
        // 44100 Hz gives 441000 frames.
        lengthInFrames = FFmpeg().av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
        // A duration estimated from the bitrate is marked inexact, so Read will not cut at it.
        lengthIsExact = format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        // The container duration is in AV_TIME_BASE units (microseconds): 10000000 at 48000 Hz
        // gives 480000 frames. This length is left marked inexact, and with neither duration it
        // stays 0.
        lengthInFrames = FFmpeg().av_rescale(format->duration, rate, AV_TIME_BASE);
    }
}

AudioStreamBasicDescription ServiceAudioFile::GetDataFormat() const noexcept
{
    AVCodecParameters const* parameters = stream->codecpar;
    // FFmpeg numbers its plain PCM codecs in one block, before the ADPCM ones.
    bool const isPcm = parameters->codec_id >= AV_CODEC_ID_FIRST_AUDIO && parameters->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;

    AudioStreamBasicDescription description{};
    description.mSampleRate = parameters->sample_rate;
    // A compressed stream reports its container's codec tag, which may be 0.
    description.mFormatID = isPcm ? kAudioFormatLinearPCM : parameters->codec_tag;
    // A codec whose packets vary in length has a frame_size of 0, and that 0 is reported as is.
    description.mFramesPerPacket = isPcm ? 1u : static_cast<UInt32>(std::max(0, parameters->frame_size));
    description.mChannelsPerFrame = static_cast<UInt32>(parameters->ch_layout.nb_channels);
    description.mBitsPerChannel = isPcm ? static_cast<UInt32>(parameters->bits_per_coded_sample) : 0u;
    return description;
}

// Packets of other streams are released and skipped until one of the audio stream comes.
bool ServiceAudioFile::ReadPacket(AVPacket* packet)
{
    for (;;) {
        if (FFmpeg().av_read_frame(format, packet) < 0)
            return false;
        if (packet->stream_index == stream->index)
            return true;
        FFmpeg().av_packet_unref(packet);
    }
}

bool ServiceAudioFile::SeekToTimestamp(int64_t timestamp)
{
    // AVSEEK_FLAG_BACKWARD lands at or before the timestamp, never after it.
    return FFmpeg().av_seek_frame(format, stream->index, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool ServiceAudioFile::Rewind(int64_t timestampBeforeStart)
{
    // The byte-seek fallback goes to offset 0 of the file, for demuxers that cannot seek by
    // timestamp.
    return SeekToTimestamp(timestampBeforeStart) || FFmpeg().av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) >= 0;
}

int ServiceAudioFile::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto& file = *static_cast<ServiceAudioFile*>(opaque);
    UInt32 got = 0;
    // The client's read takes an absolute position, so the position FFmpeg has reached is kept
    // here.
    if (file.readFunction(file.clientData, file.position, static_cast<UInt32>(size), buffer, &got) != noErr)
        return AVERROR(EIO);
    // A read of 0 bytes is the end of the file for FFmpeg.
    if (got == 0)
        return AVERROR_EOF;
    // A client reporting more bytes than requested is clamped to the request, so position stays
    // right.
    got = std::min(got, static_cast<UInt32>(size));
    file.position += got;
    return static_cast<int>(got);
}

int64_t ServiceAudioFile::seek(void* opaque, int64_t offset, int whence)
{
    auto& file = *static_cast<ServiceAudioFile*>(opaque);
    int64_t const size = file.getSizeFunction(file.clientData);
    // The AVSEEK_FORCE bit is masked off so it does not hide the mode.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        // AVSEEK_SIZE asks only for the size and leaves position where it is.
        return size >= 0 ? size : AVERROR(ENOSYS);
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += file.position;
        break;
    case SEEK_END:
        if (size < 0)
            return AVERROR(ENOSYS);
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A position before the start is refused and the old position kept; for example, SEEK_CUR by
    // -10 from 4 gives -6.
    if (offset < 0)
        return AVERROR(EINVAL);
    file.position = offset;
    return offset;
}

} // namespace audiofileservice
