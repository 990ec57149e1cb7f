#pragma once

#include "audiofileservice/AudioFileService.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace audiofileservice {

class ServiceAudioFile;

// The converting reader wrapped around an audio file: FFmpeg's decoder and
// resampler deliver 32-bit float frames, one buffer per channel, from any
// frame of the file. Positions are counted in frames of the file's rate from
// its first decoded frame, the encoder's priming already removed by FFmpeg.
class ServiceExtAudioFile {
public:
    // Null when the stream's decoder cannot be opened.
    static std::unique_ptr<ServiceExtAudioFile> Wrap(ServiceAudioFile& file);
    ~ServiceExtAudioFile();
    ServiceExtAudioFile(ServiceExtAudioFile const&) = delete;
    ServiceExtAudioFile& operator=(ServiceExtAudioFile const&) = delete;

    AudioStreamBasicDescription GetFileDataFormat() const noexcept;
    SInt64 GetLengthInFrames() const noexcept;
    AudioStreamBasicDescription const& GetClientDataFormat() const noexcept { return clientFormat; }
    // Linear PCM, 32-bit float, non-interleaved, at the file's rate and
    // channel count: the one conversion the service offers.
    OSStatus SetClientDataFormat(AudioStreamBasicDescription const& format);

    OSStatus Seek(SInt64 frame);
    // numFrames in: the frames wanted; out: the frames delivered.
    OSStatus Read(UInt32& numFrames, AudioBufferList& buffers);

private:
    explicit ServiceExtAudioFile(ServiceAudioFile& file);
    bool open();

    SInt64 getPosition() const noexcept { return stagedPosition + stagedOffset; }
    // Decodes the next frame into the staging block; false at the end.
    bool decodeNextFrame();
    bool stage(AVFrame const& decoded);
    bool configureResampler(AVFrame const& decoded);
    // Decodes forward, dropping frames, until the staging block holds target;
    // false at the end, or when the block already stands past target.
    bool skipTo(SInt64 target);
    // Back to the first frame of the file; positions are counted from there.
    bool rewind();
    void restartDecoding();
    // A position in frames as a timestamp of the stream.
    int64_t toTimestamp(SInt64 position) const noexcept;

    ServiceAudioFile& file;
    int numChannels = 0;
    int sampleRate = 0;
    SInt64 seekPreroll = 0;
    AudioStreamBasicDescription clientFormat{};
    bool clientFormatSet = false;

    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    std::vector<uint8_t*> outputs;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    int resamplerChannels = 0;
    bool inputEnded = false;
    bool endOfStream = false;
    int64_t originTimestamp = 0;
    int64_t lastTimestamp = 0;
    // After a demuxer seek the next decoded frame says where it stands; when
    // it cannot, the position is unknown.
    bool positionFromTimestamp = false;
    bool positionUnknown = false;

    // The frames of the last decoded frame, channel after channel.
    std::vector<float> staged;
    int stagedCapacity = 0;
    int stagedFrames = 0;
    int stagedOffset = 0;
    SInt64 stagedPosition = 0;
};

} // namespace audiofileservice
