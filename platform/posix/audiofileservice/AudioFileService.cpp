/*
 * Provides a read-only subset of the Core Audio AudioFile and ExtAudioFile C calls on top of the
 * service classes. A file is opened from the caller's read and size callbacks, and an extended
 * file can then be wrapped around it; its formats and length can be read, its client format set,
 * and it can be sought and read. Each created object is released to the caller as a raw handle,
 * and the matching close or dispose call deletes it. Failures come back as OSStatus codes, and a
 * failed allocation inside a guarded call becomes an unspecified error.
 */
#include "audiofileservice/AudioFileService.h"

#include "audiofileservice/ServiceAudioFile.h"
#include "audiofileservice/ServiceExtAudioFile.h"

#include <cstring>
#include <new>

using audiofileservice::ServiceAudioFile;
using audiofileservice::ServiceExtAudioFile;

namespace {

// A property's value copied out, when the caller's room is exactly its size.
template <typename Value>
OSStatus copyProperty(Value const& value, UInt32* ioSize, void* out)
{
    // The room must match exactly: a size of 4 for an 8-byte value is refused rather than cut
    // short.
    if (ioSize == nullptr || out == nullptr)
        return kAudio_ParamError;
    if (*ioSize != sizeof(Value))
        return kAudioFileBadPropertySizeError;
    std::memcpy(out, &value, sizeof(Value));
    return noErr;
}

// The service answers with statuses: a failed allocation is one of them.
template <typename Call>
OSStatus guarded(Call&& call)
{
    try {
        // Only bad_alloc is turned into a status; any other exception still passes to the caller.
        return call();
    } catch (std::bad_alloc const&) {
        return kAudioFileUnspecifiedError;
    }
}

} // namespace

OSStatus AudioFileOpenWithCallbacks(void* clientData, AudioFile_ReadProc readFunction, AudioFile_WriteProc writeFunction,
                                    AudioFile_GetSizeProc getSizeFunction, AudioFile_SetSizeProc setSizeFunction,
                                    AudioFileTypeID, AudioFileID* outAudioFile)
{
    // Reading needs both the read and size callbacks; the file type hint is ignored.
    if (outAudioFile == nullptr || readFunction == nullptr || getSizeFunction == nullptr)
        return kAudio_ParamError;
    *outAudioFile = nullptr;
    // The out handle has already been cleared, so a refusal never leaves a stale pointer. Any
    // write or set-size callback is refused because only reading is supported.
    if (writeFunction != nullptr || setSizeFunction != nullptr)
        return kAudio_ParamError;
    return guarded([&] {
        auto file = ServiceAudioFile::Open(clientData, readFunction, getSizeFunction);
        // A null result means the data was not recognized as a readable file.
        if (file == nullptr)
            return kAudioFileUnsupportedFileTypeError;
        *outAudioFile = file.release();
        return noErr;
    });
}

OSStatus AudioFileClose(AudioFileID audioFile)
{
    if (audioFile == nullptr)
        return kAudio_ParamError;
    // This deletes the object whose ownership the open call released to the caller.
    delete audioFile;
    return noErr;
}

OSStatus ExtAudioFileWrapAudioFileID(AudioFileID audioFile, Boolean forWriting, ExtAudioFileRef* outExtAudioFile)
{
    if (audioFile == nullptr || outExtAudioFile == nullptr)
        return kAudio_ParamError;
    *outExtAudioFile = nullptr;
    // Only reading is supported, so a request for writing is refused after the out handle is
    // cleared.
    if (forWriting)
        return kAudio_ParamError;
    return guarded([&] {
        auto wrapped = ServiceExtAudioFile::Wrap(*audioFile);
        if (wrapped == nullptr)
            return kAudioFileUnsupportedDataFormatError;
        *outExtAudioFile = wrapped.release();
        return noErr;
    });
}

OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32* ioPropertyDataSize,
                                 void* outPropertyData)
{
    if (file == nullptr)
        return kAudio_ParamError;
    // Only these three properties can be read; any other gets the unsupported-property status.
    switch (property) {
    case kExtAudioFileProperty_FileDataFormat:
        return copyProperty(file->GetFileDataFormat(), ioPropertyDataSize, outPropertyData);
    case kExtAudioFileProperty_ClientDataFormat:
        return copyProperty(file->GetClientDataFormat(), ioPropertyDataSize, outPropertyData);
    case kExtAudioFileProperty_FileLengthFrames:
        return copyProperty(file->GetLengthInFrames(), ioPropertyDataSize, outPropertyData);
    default:
        return kAudioFileUnsupportedPropertyError;
    }
}

OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32 propertyDataSize,
                                 void const* propertyData)
{
    if (file == nullptr || propertyData == nullptr)
        return kAudio_ParamError;
    if (property != kExtAudioFileProperty_ClientDataFormat)
        return kAudioFileUnsupportedPropertyError;
    // The size must be exactly one stream description, and it is copied into a local value so the
    // caller's bytes are never read in place.
    if (propertyDataSize != sizeof(AudioStreamBasicDescription))
        return kAudioFileBadPropertySizeError;
    AudioStreamBasicDescription format;
    std::memcpy(&format, propertyData, sizeof format);
    // The file's own status is returned, so a client format that it cannot convert to is refused
    // there.
    return file->SetClientDataFormat(format);
}

OSStatus ExtAudioFileSeek(ExtAudioFileRef file, SInt64 frameOffset)
{
    if (file == nullptr)
        return kAudio_ParamError;
    return guarded([&] { return file->Seek(frameOffset); });
}

OSStatus ExtAudioFileRead(ExtAudioFileRef file, UInt32* ioNumberFrames, AudioBufferList* ioData)
{
    if (file == nullptr || ioNumberFrames == nullptr || ioData == nullptr)
        return kAudio_ParamError;
    // The frame count is passed by reference, so the file can write back how many frames it
    // actually read.
    return guarded([&] { return file->Read(*ioNumberFrames, *ioData); });
}

OSStatus ExtAudioFileDispose(ExtAudioFileRef file)
{
    if (file == nullptr)
        return kAudio_ParamError;
    // Deleting the extended file is separate from closing the file it wraps, which needs its own
    // AudioFileClose.
    delete file;
    return noErr;
}
