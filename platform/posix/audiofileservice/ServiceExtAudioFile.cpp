/*
 * Decodes the audio stream of a ServiceAudioFile into planar 32-bit floats for the reader. Packets
 * from ReadPacket go to the decoder. Each decoded frame is converted by a resampler built for that
 * frame's format and staged as one plane per channel. Read copies staged frames out, and Seek
 * moves within the stage or through the demuxer. stagedPosition is the file frame of the stage's
 * first frame; after a demuxer seek, it is worked out again from the frame's timestamp relative to
 * originTimestamp, the first frame's timestamp taken at open. SetClientDataFormat must succeed
 * before Read delivers anything.
 */
#include "audiofileservice/ServiceExtAudioFile.h"

#include "audiofileservice/FFmpegCalls.h"
#include "audiofileservice/ServiceAudioFile.h"

#include <algorithm>
#include <cstring>

namespace audiofileservice {

namespace {

// Forward skips shorter than this decode on; longer ones let the demuxer seek.
constexpr SInt64 minimumSeekPreroll = 8192;

} // namespace

// When open fails, the partly built object is destroyed and its FFmpeg objects freed.
std::unique_ptr<ServiceExtAudioFile> ServiceExtAudioFile::Wrap(ServiceAudioFile& file)
{
    std::unique_ptr<ServiceExtAudioFile> wrapped(new ServiceExtAudioFile(file));
    if (!wrapped->open())
        return nullptr;
    return wrapped;
}

// Only a reference is kept, so the ServiceAudioFile must outlive this object.
ServiceExtAudioFile::ServiceExtAudioFile(ServiceAudioFile& audioFile) : file(audioFile) {}

ServiceExtAudioFile::~ServiceExtAudioFile()
{
    // Each free call takes the pointer's address and nulls it, so a partly completed open unwinds
    // the same way.
    FFmpeg().swr_free(&resampler);
    FFmpeg().av_frame_free(&frame);
    FFmpeg().av_packet_free(&packet);
    FFmpeg().avcodec_free_context(&decoder);
}

bool ServiceExtAudioFile::open()
{
    AVStream const* stream = file.GetStream();
    AVCodecParameters const* parameters = stream->codecpar;
    // Open has already checked that this decoder exists.
    AVCodec const* codec = FFmpeg().avcodec_find_decoder(parameters->codec_id);
    decoder = FFmpeg().avcodec_alloc_context3(codec);
    packet = FFmpeg().av_packet_alloc();
    frame = FFmpeg().av_frame_alloc();
    if (decoder == nullptr || packet == nullptr || frame == nullptr)
        return false;
    if (FFmpeg().avcodec_parameters_to_context(decoder, parameters) < 0)
        return false;
    // Timestamps let the decoder drop the encoder's priming and say where a
    // frame stands after a seek; one thread keeps the reader's thread the only one.
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1;
    // The decoder is opened with no options, so it keeps the stream's own sample format and
    // layout.
    if (FFmpeg().avcodec_open2(decoder, codec, nullptr) < 0)
        return false;

    numChannels = parameters->ch_layout.nb_channels;
    sampleRate = parameters->sample_rate;
    // The preroll is the largest of 8192 frames, four codec frames and the codec's own preroll.
    // With AAC's 1024-frame frames that gives max(8192, 4096, 0) = 8192; a frame_size of 0 adds
    // nothing.
    seekPreroll = std::max<SInt64>({minimumSeekPreroll, 4 * SInt64(parameters->frame_size), parameters->seek_preroll});

    // The first decoded frame is frame 0 of the file.
    if (decodeNextFrame() && lastTimestamp != AV_NOPTS_VALUE)
        originTimestamp = lastTimestamp;
    return true;
}

AudioStreamBasicDescription ServiceExtAudioFile::GetFileDataFormat() const noexcept
{
    return file.GetDataFormat();
}

SInt64 ServiceExtAudioFile::GetLengthInFrames() const noexcept
{
    return file.GetLengthInFrames();
}

OSStatus ServiceExtAudioFile::SetClientDataFormat(AudioStreamBasicDescription const& format)
{
    // Only little-endian planar 32-bit floats at the file's own rate and channel count are
    // accepted; the client cannot ask for another rate or count.
    UInt32 const required = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
    bool const accepted = format.mFormatID == kAudioFormatLinearPCM && (format.mFormatFlags & required) == required
                          && (format.mFormatFlags & kAudioFormatFlagIsBigEndian) == 0 && format.mBitsPerChannel == 32
                          && format.mBytesPerFrame == 4 && format.mBytesPerPacket == 4 && format.mFramesPerPacket == 1
                          && format.mChannelsPerFrame == static_cast<UInt32>(numChannels)
                          && format.mSampleRate == static_cast<Float64>(sampleRate);
    if (!accepted)
        return kAudioFileUnsupportedDataFormatError;
    clientFormat = format;
    clientFormatSet = true;
    return noErr;
}

OSStatus ServiceExtAudioFile::Seek(SInt64 target)
{
    if (target < 0)
        return kAudio_ParamError;
    // A short forward skip decodes onward. For example, from 1000 to 5000 with a preroll of 8192,
    // the skip is 4000 frames, so no demuxer seek is made.
    SInt64 const position = getPosition();
    if (target == position)
        return noErr;
    if (target > position && target - position <= seekPreroll) {
        skipTo(target);
        return noErr;
    }

    // A little before the target, so that the frames dropped on the way
    // rebuild the decoder's overlap; before the first frame, so that a
    // priming packet is decoded too.
    if (file.SeekToTimestamp(toTimestamp(target - seekPreroll))) {
        // The decoder and resampler are flushed of what they held before the seek, and the stage
        // is emptied.
        restartDecoding();
        // The next staged frame takes its position from its timestamp, not from the running count.
        positionFromTimestamp = true;
        // A demuxer that lands after the target, or frames without
        // timestamps, leave counting from the start.
        if (decodeNextFrame() && !positionUnknown && stagedPosition <= target) {
            skipTo(target);
            return noErr;
        }
    }
    // The last resort decodes forward from frame 0, so its time grows with the target.
    if (!rewind())
        return kAudioFileUnspecifiedError;
    // When the file ends before the target, the stage is left empty and the next Read delivers 0
    // frames.
    skipTo(target);
    return noErr;
}

OSStatus ServiceExtAudioFile::Read(UInt32& numFrames, AudioBufferList& buffers)
{
    UInt32 wanted = numFrames;
    // numFrames is zeroed first, so every error return delivers no frames.
    numFrames = 0;
    if (!clientFormatSet)
        return kAudioFileUnsupportedDataFormatError;
    // One buffer is required per channel, since each channel is written to its own plane.
    if (buffers.mNumberBuffers != static_cast<UInt32>(numChannels))
        return kAudio_ParamError;
    for (int c = 0; c < numChannels; ++c) {
        if (buffers.mBuffers[c].mData == nullptr)
            return kAudio_ParamError;
        // The smallest buffer bounds the read; for example, 4096 bytes hold 1024 floats.
        wanted = std::min<UInt32>(wanted, buffers.mBuffers[c].mDataByteSize / sizeof(float));
    }

    // Past a length the container states exactly lie only the codec's padding frames.
    SInt64 const end = file.IsLengthExact() ? file.GetLengthInFrames() : INT64_MAX;
    UInt32 delivered = 0;
    while (delivered < wanted) {
        // The stage is refilled only once it is used up; a false result means the decoder has no
        // more frames.
        if (stagedOffset == stagedFrames && !decodeNextFrame())
            break;
        SInt64 const position = getPosition();
        if (position >= end)
            break;
        // Bounded by both the stage and the exact end: with the end at 1000, the position at 990
        // and 1024 frames staged, 10 frames are copied.
        SInt64 const available = std::min<SInt64>(stagedFrames - stagedOffset, end - position);
        auto const n = static_cast<UInt32>(std::min<SInt64>(available, wanted - delivered));
        for (int c = 0; c < numChannels; ++c) {
            // staged holds one plane per channel, each stagedCapacity floats long, so channel c
            // starts at c times stagedCapacity.
            float const* source = staged.data() + size_t(c) * size_t(stagedCapacity) + stagedOffset;
            std::memcpy(static_cast<float*>(buffers.mBuffers[c].mData) + delivered, source, n * sizeof(float));
        }
        stagedOffset += static_cast<int>(n);
        delivered += n;
    }
    for (int c = 0; c < numChannels; ++c)
        buffers.mBuffers[c].mDataByteSize = delivered * sizeof(float);
    numFrames = delivered;
    return noErr;
}

// Asks for a decoded frame first; EAGAIN means the decoder needs another packet. Once input has
// ended, a null packet is sent so the decoder releases the frames it holds back, and any later
// error ends the stream.
bool ServiceExtAudioFile::decodeNextFrame()
{
    while (!endOfStream) {
        int const received = FFmpeg().avcodec_receive_frame(decoder, frame);
        if (received == 0) {
            bool const done = stage(*frame);
            // A frame that fails to stage is dropped, and decoding continues with the next one.
            FFmpeg().av_frame_unref(frame);
            if (done)
                return true;
            continue;
        }
        if (received != AVERROR(EAGAIN) || inputEnded) {
            endOfStream = true;
            break;
        }
        if (!file.ReadPacket(packet)) {
            // The null packet drains the decoder, so its delayed frames still come out.
            FFmpeg().avcodec_send_packet(decoder, nullptr);
            inputEnded = true;
            continue;
        }
        // A damaged packet is dropped; the next one may decode.
        FFmpeg().avcodec_send_packet(decoder, packet);
        FFmpeg().av_packet_unref(packet);
    }
    // At the end, stagedPosition moves past the frames that were staged, and the stage empties.
    stagedPosition += stagedFrames;
    stagedFrames = stagedOffset = 0;
    return false;
}

bool ServiceExtAudioFile::stage(AVFrame const& decoded)
{
    if (decoded.nb_samples <= 0 || !configureResampler(decoded))
        return false;
    // This is the most output this input can give, counting samples the resampler holds back.
    int const capacity = FFmpeg().swr_get_out_samples(resampler, decoded.nb_samples);
    if (capacity <= 0)
        return false;
    // The stage only grows. For example, 2 channels and a capacity of 1152 give 2304 floats, with
    // channel 1 starting at 1152; the plane pointers are reset because their stride changed.
    if (capacity > stagedCapacity) {
        staged.assign(size_t(capacity) * size_t(numChannels), 0.0f);
        stagedCapacity = capacity;
        outputs.resize(size_t(numChannels));
        for (int c = 0; c < numChannels; ++c)
            outputs[size_t(c)] = reinterpret_cast<uint8_t*>(staged.data() + size_t(c) * size_t(stagedCapacity));
    }
    int const converted = FFmpeg().swr_convert(resampler, outputs.data(), stagedCapacity,
                                      const_cast<uint8_t const**>(decoded.extended_data), decoded.nb_samples);
    if (converted <= 0)
        return false;

    // By default a frame follows straight on from the previous stage.
    SInt64 position = stagedPosition + stagedFrames;
    lastTimestamp = decoded.best_effort_timestamp;
    if (positionFromTimestamp) {
        positionFromTimestamp = false;
        // After a seek, a frame without a timestamp marks the position unknown, so Seek falls back
        // to rewinding.
        positionUnknown = lastTimestamp == AV_NOPTS_VALUE;
        if (!positionUnknown) {
            AVRational const timeBase = file.GetStream()->time_base;
            // The timestamp relative to the origin, in frames: 2000 in a 1/1000 time base with an
            // origin of 0 at 44100 Hz gives 88200.
            position = FFmpeg().av_rescale_q(lastTimestamp - originTimestamp, timeBase, AVRational{1, sampleRate});
        }
    }
    stagedPosition = position;
    stagedFrames = converted;
    stagedOffset = 0;
    return true;
}

bool ServiceExtAudioFile::configureResampler(AVFrame const& decoded)
{
    int const channels = decoded.ch_layout.nb_channels;
    // The resampler is reused as long as the frames' sample format, rate and channel count stay
    // the same.
    if (resampler != nullptr && decoded.format == resamplerFormat && decoded.sample_rate == resamplerRate
        && channels == resamplerChannels)
        return true;

    FFmpeg().swr_free(&resampler);
    // The format is set to -1 so that no frame can match until a new resampler is initialised.
    resamplerFormat = -1;
    // The same layout on both sides keeps the channels apart; only a frame
    // with another channel count is mixed to the file's.
    AVChannelLayout output{};
    if (channels == numChannels)
        FFmpeg().av_channel_layout_copy(&output, &decoded.ch_layout);
    else
        FFmpeg().av_channel_layout_default(&output, numChannels);
    // This FFmpeg takes the input layout without const, and reads it only.
    auto* input = const_cast<AVChannelLayout*>(&decoded.ch_layout);
    // The output is always planar float at the file's rate with the file's channel count, whatever
    // the decoder gives.
    int const allocated = FFmpeg().swr_alloc_set_opts2(&resampler, &output, AV_SAMPLE_FMT_FLTP, sampleRate, input,
                                              static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0,
                                              nullptr);
    // The output layout is released here once it has been passed to the resampler.
    FFmpeg().av_channel_layout_uninit(&output);
    if (allocated < 0 || FFmpeg().swr_init(resampler) < 0) {
        FFmpeg().swr_free(&resampler);
        return false;
    }
    resamplerFormat = decoded.format;
    resamplerRate = decoded.sample_rate;
    resamplerChannels = channels;
    return true;
}

bool ServiceExtAudioFile::skipTo(SInt64 target)
{
    for (;;) {
        // A target before the stage cannot be reached by decoding forward.
        if (target < stagedPosition)
            return false;
        if (target < stagedPosition + stagedFrames) {
            stagedOffset = static_cast<int>(target - stagedPosition);
            return true;
        }
        // The whole stage is passed over and the next frame decoded.
        stagedOffset = stagedFrames;
        if (!decodeNextFrame())
            return false;
    }
}

bool ServiceExtAudioFile::rewind()
{
    // Seeks to a timestamp the preroll before frame 0, so priming packets are decoded again. With
    // a time base of 1/44100, a preroll of 8192 and an origin of 0, that is -8192.
    if (!file.Rewind(toTimestamp(-seekPreroll)))
        return false;
    restartDecoding();
    // Timestamps, where frames carry them, hold the priming the decoder drops;
    // otherwise the first frame found is frame 0.
    positionFromTimestamp = true;
    // Stages the first frame; an empty file leaves the stage empty.
    decodeNextFrame();
    return true;
}

int64_t ServiceExtAudioFile::toTimestamp(SInt64 position) const noexcept
{
    // With a rate of 44100 and a time base of 1/1000, frame 44100 becomes the origin plus 1000.
    return originTimestamp + FFmpeg().av_rescale_q(position, AVRational{1, sampleRate}, file.GetStream()->time_base);
}

void ServiceExtAudioFile::restartDecoding()
{
    FFmpeg().avcodec_flush_buffers(decoder);
    // The resampler is freed because it may hold samples from before the seek.
    FFmpeg().swr_free(&resampler);
    resamplerFormat = -1;
    inputEnded = endOfStream = false;
    positionFromTimestamp = positionUnknown = false;
    // A frame without a timestamp then counts from frame 0.
    stagedPosition = 0;
    stagedFrames = stagedOffset = 0;
}

} // namespace audiofileservice
