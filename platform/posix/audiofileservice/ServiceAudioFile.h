#pragma once

#include "audiofileservice/AudioFileService.h"

#include <memory>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace audiofileservice {

// An audio file opened through the client's read and size callbacks: FFmpeg's
// demuxer on a byte stream of ours, narrowed to the file's first audio stream.
// The demuxer may open nothing but this stream: no other file, no address.
class ServiceAudioFile {
public:
    // Null when no demuxer recognises the bytes or the file has no decodable
    // audio stream.
    static std::unique_ptr<ServiceAudioFile> Open(void* clientData, AudioFile_ReadProc read,
                                                  AudioFile_GetSizeProc getSize);
    ~ServiceAudioFile();
    ServiceAudioFile(ServiceAudioFile const&) = delete;
    ServiceAudioFile& operator=(ServiceAudioFile const&) = delete;

    AVStream* GetStream() const noexcept { return stream; }
    AudioStreamBasicDescription GetDataFormat() const noexcept;
    // The length in frames: from the container where it says, else FFmpeg's
    // estimate; IsLengthExact tells which.
    SInt64 GetLengthInFrames() const noexcept { return lengthInFrames; }
    bool IsLengthExact() const noexcept { return lengthIsExact; }

    // The next packet of the audio stream; false at the end or on a read error.
    bool ReadPacket(AVPacket* packet);
    // Moves to a packet at or before the stream timestamp; false when the
    // demuxer cannot.
    bool SeekToTimestamp(int64_t timestamp);
    // Back to the stream's first packet: by a timestamp before it, or else by bytes.
    bool Rewind(int64_t timestampBeforeStart);

private:
    ServiceAudioFile(void* clientData, AudioFile_ReadProc read, AudioFile_GetSizeProc getSize);
    bool open();
    void measureLength();

    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    void* clientData;
    AudioFile_ReadProc readFunction;
    AudioFile_GetSizeProc getSizeFunction;
    int64_t position = 0;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    SInt64 lengthInFrames = 0;
    bool lengthIsExact = false;
};

} // namespace audiofileservice
