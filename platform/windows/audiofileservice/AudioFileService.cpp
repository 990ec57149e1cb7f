/*
 * Stands in for the system audio-file calls on Windows, so that the player's system reader turns
 * every file down and another reader takes it. Opening reports an unsupported file type, and every
 * other call returns a parameter error. The two calls with an output handle set it to null first
 * when they are given one, so a caller never reads a stale handle after the failure.
 */
#include "audiofileservice/AudioFileService.h"

// Windows has no system audio-file service for the player: the system reader
// finds every file unsupported, and the other readers serve.

OSStatus AudioFileOpenWithCallbacks(void*, AudioFile_ReadProc, AudioFile_WriteProc, AudioFile_GetSizeProc, AudioFile_SetSizeProc,
                                    AudioFileTypeID, AudioFileID* outAudioFile)
{
    if (outAudioFile != nullptr)
        *outAudioFile = nullptr;
    return kAudioFileUnsupportedFileTypeError;
}

OSStatus AudioFileClose(AudioFileID)
{
    return kAudio_ParamError;
}

OSStatus ExtAudioFileWrapAudioFileID(AudioFileID, Boolean, ExtAudioFileRef* outExtAudioFile)
{
    if (outExtAudioFile != nullptr)
        *outExtAudioFile = nullptr;
    return kAudio_ParamError;
}

OSStatus ExtAudioFileGetProperty(ExtAudioFileRef, ExtAudioFilePropertyID, UInt32*, void*)
{
    return kAudio_ParamError;
}

OSStatus ExtAudioFileSetProperty(ExtAudioFileRef, ExtAudioFilePropertyID, UInt32, void const*)
{
    return kAudio_ParamError;
}

OSStatus ExtAudioFileSeek(ExtAudioFileRef, SInt64)
{
    return kAudio_ParamError;
}

OSStatus ExtAudioFileRead(ExtAudioFileRef, UInt32*, AudioBufferList*)
{
    return kAudio_ParamError;
}

OSStatus ExtAudioFileDispose(ExtAudioFileRef)
{
    return kAudio_ParamError;
}
