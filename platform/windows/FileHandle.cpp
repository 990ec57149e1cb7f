#include "files/FileHandle.h"

#include "WideText.h"
#include "WindowsHeaders.h"
#include "common/Exceptions.h"

#include <algorithm>

namespace kvx {

namespace {

static_assert(sizeof(HANDLE) == sizeof(FileHandle::Handle), "a handle is stored as an integer");

HANDLE asSystemHandle(FileHandle::Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

FileHandle::Handle asHandle(HANDLE handle)
{
    // INVALID_HANDLE_VALUE is the integer -1, which is `none`.
    return reinterpret_cast<FileHandle::Handle>(handle);
}

// One system call moves at most this much; larger transfers loop.
constexpr int64_t largestTransfer = 1 << 30;

} // namespace

// A pipe or a device opens without waiting, but its reads would wait for a
// writer: what is not a file on a disk is closed and refused.
FileHandle::Handle FileHandle::OpenFileForReading(File const& file)
{
    try {
        String const& path = file.GetFullPathName();
        HANDLE const handle = CreateFileW(WideText::FromUTF8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            KVX_THROW("Error reading file " + path.Quoted('"') + " (system error " + String(static_cast<unsigned long>(GetLastError())) + ")");
        DWORD const type = GetFileType(handle);
        if (type != FILE_TYPE_DISK) {
            CloseHandle(handle);
            char const* const kind =
                type == FILE_TYPE_PIPE ? "a pipe" : type == FILE_TYPE_CHAR ? "a character device" : "something else";
            throw exceptions::NotAFile(path, kind, KVX_SOURCE_LOCATION);
        }
        return asHandle(handle);
    }
    // The refusals above are the library's exceptions already, logged once
    // where they were made; only what the text conversion throws is wrapped.
    catch (Exception const&) {
        throw;
    }
    KVX_CATCH_AND_RETHROW
}

FileHandle::Handle FileHandle::OpenFileForWriting(File const& file)
{
    try {
        HANDLE const handle = CreateFileW(WideText::FromUTF8(file.GetFullPathName()).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A writer that cannot write is refused here, so that no write can fail silently.
        if (handle == INVALID_HANDLE_VALUE)
            throw exceptions::UnsupportedFile(file, KVX_SOURCE_LOCATION);
        LARGE_INTEGER const none{};
        if (!SetFilePointerEx(handle, none, nullptr, FILE_END)) {
            CloseHandle(handle);
            throw exceptions::UnsupportedFile(file, KVX_SOURCE_LOCATION);
        }
        return asHandle(handle);
    }
    KVX_CATCH_AND_RETHROW
}

int64_t FileHandle::Read(Handle handle, void* buffer, int64_t count)
{
    if (handle == none || count <= 0)
        return 0;
    DWORD got = 0;
    auto const request = static_cast<DWORD>(std::min(count, largestTransfer));
    if (!ReadFile(asSystemHandle(handle), buffer, request, &got, nullptr))
        return 0;
    return static_cast<int64_t>(got);
}

int64_t FileHandle::ReadAt(Handle handle, int64_t offset, void* buffer, int64_t count)
{
    if (handle == none || count <= 0 || offset < 0)
        return 0;
    // A read at an offset through a handle opened for plain reads leaves the
    // position after what it read: put it back.
    int64_t const position = GetPosition(handle);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD got = 0;
    auto const request = static_cast<DWORD>(std::min(count, largestTransfer));
    bool const read = ReadFile(asSystemHandle(handle), buffer, request, &got, &at) != 0;
    if (position >= 0)
        Seek(handle, position);
    return read ? static_cast<int64_t>(got) : 0;
}

uint64_t FileHandle::Write(Handle handle, void const* data, uint64_t count)
{
    if (handle == none)
        return 0;
    uint64_t done = 0;
    while (done < count) {
        auto const request = static_cast<DWORD>(std::min<uint64_t>(count - done, largestTransfer));
        DWORD put = 0;
        if (!WriteFile(asSystemHandle(handle), static_cast<char const*>(data) + done, request, &put, nullptr) || put == 0)
            break;
        done += put;
    }
    return done;
}

bool FileHandle::Seek(Handle handle, int64_t position)
{
    if (handle == none || position < 0)
        return false;
    LARGE_INTEGER target{}, reached{};
    target.QuadPart = position;
    return SetFilePointerEx(asSystemHandle(handle), target, &reached, FILE_BEGIN) && reached.QuadPart == position;
}

int64_t FileHandle::GetSize(Handle handle)
{
    LARGE_INTEGER size{};
    if (handle == none || !GetFileSizeEx(asSystemHandle(handle), &size))
        return -1;
    return size.QuadPart;
}

int64_t FileHandle::GetPosition(Handle handle)
{
    LARGE_INTEGER const none{};
    LARGE_INTEGER reached{};
    if (handle == FileHandle::none || !SetFilePointerEx(asSystemHandle(handle), none, &reached, FILE_CURRENT))
        return -1;
    return reached.QuadPart;
}

bool FileHandle::Sync(Handle handle)
{
    return handle != none && FlushFileBuffers(asSystemHandle(handle)) != 0;
}

bool FileHandle::Close(Handle handle)
{
    return handle != none && CloseHandle(asSystemHandle(handle)) != 0;
}

} // namespace kvx
