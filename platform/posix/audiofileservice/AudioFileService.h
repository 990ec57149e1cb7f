#pragma once

// The system audio-file service, as the system reader calls it: open a file
// through read and size callbacks, wrap it as an extended audio file that
// converts to a client format, get and set the formats, seek, read
// non-interleaved floats, dispose and close. On Linux the service is this
// small layer over FFmpeg's libraries; its names, types and property codes are
// those the reader's code uses. Every call returns a status: 0 for success.

#include <cstdint>

using OSStatus = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using Float64 = double;
using Boolean = unsigned char;

using AudioFileTypeID = UInt32;
using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;
using ExtAudioFilePropertyID = UInt32;

namespace audiofileservice {
class ServiceAudioFile;
class ServiceExtAudioFile;
}
using AudioFileID = audiofileservice::ServiceAudioFile*;
using ExtAudioFileRef = audiofileservice::ServiceExtAudioFile*;

constexpr UInt32 FourCharCode(char const (&code)[5]) noexcept
{
    return (UInt32(static_cast<unsigned char>(code[0])) << 24) | (UInt32(static_cast<unsigned char>(code[1])) << 16)
           | (UInt32(static_cast<unsigned char>(code[2])) << 8) | UInt32(static_cast<unsigned char>(code[3]));
}

// A stream's sample format: 40 bytes, as the reader sizes it.
struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

// A list of mNumberBuffers buffers; callers allocate room for more than one.
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

using AudioFile_ReadProc = OSStatus (*)(void* clientData, SInt64 position, UInt32 requestCount, void* buffer,
                                        UInt32* actualCount);
using AudioFile_WriteProc = OSStatus (*)(void* clientData, SInt64 position, UInt32 requestCount, void const* buffer,
                                         UInt32* actualCount);
using AudioFile_GetSizeProc = SInt64 (*)(void* clientData);
using AudioFile_SetSizeProc = OSStatus (*)(void* clientData, SInt64 size);

enum : UInt32 {
    kAudioFormatLinearPCM = FourCharCode("lpcm"),

    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,

    kExtAudioFileProperty_FileDataFormat = FourCharCode("ffmt"),
    kExtAudioFileProperty_ClientDataFormat = FourCharCode("cfmt"),
    kExtAudioFileProperty_FileLengthFrames = FourCharCode("#frm"),
};

enum : OSStatus {
    noErr = 0,
    kAudio_ParamError = -50,
    kAudioFileUnspecifiedError = static_cast<OSStatus>(FourCharCode("wht?")),
    kAudioFileUnsupportedFileTypeError = static_cast<OSStatus>(FourCharCode("typ?")),
    kAudioFileUnsupportedDataFormatError = static_cast<OSStatus>(FourCharCode("fmt?")),
    kAudioFileUnsupportedPropertyError = static_cast<OSStatus>(FourCharCode("pty?")),
    kAudioFileBadPropertySizeError = static_cast<OSStatus>(FourCharCode("!siz")),
};

// Opens a file read through the callbacks. Only reading is served: the write
// and set-size callbacks must be null. The type hint is not needed.
OSStatus AudioFileOpenWithCallbacks(void* clientData, AudioFile_ReadProc readFunction, AudioFile_WriteProc writeFunction,
                                    AudioFile_GetSizeProc getSizeFunction, AudioFile_SetSizeProc setSizeFunction,
                                    AudioFileTypeID fileTypeHint, AudioFileID* outAudioFile);
// After every extended file wrapped around it is disposed of.
OSStatus AudioFileClose(AudioFileID audioFile);

OSStatus ExtAudioFileWrapAudioFileID(AudioFileID audioFile, Boolean forWriting, ExtAudioFileRef* outExtAudioFile);
OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32* ioPropertyDataSize,
                                 void* outPropertyData);
OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32 propertyDataSize,
                                 void const* propertyData);
// The next read starts at this frame of the file.
OSStatus ExtAudioFileSeek(ExtAudioFileRef file, SInt64 frameOffset);
// Reads up to *ioNumberFrames frames in the client format; *ioNumberFrames
// becomes the frames delivered, 0 at the end of the file.
OSStatus ExtAudioFileRead(ExtAudioFileRef file, UInt32* ioNumberFrames, AudioBufferList* ioData);
OSStatus ExtAudioFileDispose(ExtAudioFileRef file);
