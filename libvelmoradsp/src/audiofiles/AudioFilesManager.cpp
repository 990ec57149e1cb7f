/*
 * Decides what kind of sound file a path holds, and gives every reader the same metadata queries.
 * Detection reads the first four bytes and compares them with the WAVE and AIFF container
 * signatures. When neither matches, it falls back on the file name's extension. The extension
 * lists are built once, on first use, and both the extension tests and detection use them.
 */
#include "audiofiles/AudioFilesManager.h"

#include "audiofiles/ByteReading.h"
#include "files/File.h"
#include "files/FileReader.h"

#include <initializer_list>

namespace kvx {

String const AudioFilesManager::aiffFileType("AIFF File");
String const AudioFilesManager::wavFileType("WAV File");
String const AudioFilesManager::mp3FileType("MP3 File");
String const AudioFilesManager::unknownFileType("unknown");

namespace {

StringArray makeList(std::initializer_list<char const*> texts)
{
    StringArray list;
    for (char const* text : texts)
        list.PushBack(text);
    return list;
}

uint32_t magic(char const (&bytes)[5]) noexcept
{
    return byteReading::littleEndian32(reinterpret_cast<unsigned char const*>(bytes));
}

} // namespace

double AudioFilesManager::GetLengthInMilliseconds() const noexcept
{
    // For example, 88200 frames at 44100 Hz give 2000 ms.
    return static_cast<double>(metadata.length) * 1000.0 / metadata.sampleRate;
}

StringArray const& AudioFilesManager::aiffExtensions()
{
    // A function-local static: it is built on the first call, and every later call returns the
    // same list.
    static StringArray const list = makeList({".aiff", ".aif"});
    return list;
}

StringArray const& AudioFilesManager::wavExtensions()
{
    static StringArray const list = makeList({".wav", ".w64", ".bwf", ".bw64", ".amb", ".uhj"});
    return list;
}

StringArray const& AudioFilesManager::mp3Extensions()
{
    static StringArray const list = makeList({".mp3"});
    return list;
}

bool AudioFilesManager::HasAiffExtension(File const& file)
{
    return file.HasOneOfTheseExtensions(aiffExtensions());
}

bool AudioFilesManager::HasWavExtension(File const& file)
{
    return file.HasOneOfTheseExtensions(wavExtensions());
}

bool AudioFilesManager::HasMP3Extension(File const& file)
{
    return file.HasOneOfTheseExtensions(mp3Extensions());
}

bool AudioFilesManager::isDetectedAs(File const& file, String const& type) noexcept
{
    // Any exception from opening or reading the file becomes a plain false, so a reader can test a
    // file without its own try block.
    try {
        return TryToDetermineFileType(file) == type;
    } catch (...) {
        return false;
    }
}

String AudioFilesManager::TryToDetermineFileType(File const& file)
{
    FileReader reader(file);
    return TryToDetermineFileType(reader);
}

String AudioFilesManager::TryToDetermineFileType(FileReader& input)
{
    File const& file = input.GetFileName();
    // The position is set to 0 first, so detection works wherever the reader stands. It is set to
    // 0 again afterwards, so the caller's parse starts at byte 0.
    input.SetPosition(0);
    // The four bytes as a little-endian number, as they lie on disk.
    auto const first = static_cast<uint32_t>(input.ReadInt());
    input.SetPosition(0);
    // magic builds its number from the signature text the same way ReadInt builds one from the
    // same bytes on disk, so equal numbers mean equal bytes.
    if (first == magic("RIFF") || first == magic("RF64") || first == magic("BW64"))
        return wavFileType;
    if (first == magic("FORM"))
        return aiffFileType;
    // A Wave64 file begins with a GUID: only its extension tells it.
    if (HasAiffExtension(file))
        return aiffFileType;
    if (HasWavExtension(file))
        return wavFileType;
    if (HasMP3Extension(file))
        return mp3FileType;
    // Reached when neither a signature nor any listed extension matches, e.g. a file named with
    // ".flac".
    return unknownFileType;
}

} // namespace kvx
