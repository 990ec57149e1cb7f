/*
 * Exercises the library's file layer on Windows: creating and deleting folders, overwrite
 * policies, writers that open at the end of a file, readers that clamp their position, exception
 * messages, whole-file writes, and 64-bit positions in files and memory streams. Each test works
 * inside its own TempFolder and checks results against what the standard library sees on disk.
 */
#include "WindowsTestSupport.h"

#include "../../../platform/windows/WindowsHeaders.h"
#include <winioctl.h>
#include "common/Exceptions.h"
#include "containers/Vector.h"
#include "files/BinaryFile.h"
#include "files/File.h"
#include "files/FileReader.h"
#include "files/FileWriter.h"
#include "files/MemoryMappedFile.h"
#include "memory/MemoryInputStream.h"
#include "memory/MemoryOutputStream.h"

#include <fstream>

using kvx::File;
using kvx::Overwrite;
using kvx::String;
using windows_testing::TempFolder;
using windows_testing::thrownMessage;

namespace {

// Writes and reads raw bytes directly, bypassing the code under test.
void writeBytes(std::filesystem::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readAll(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(WindowsFileAccessTest, FoldersAreCreatedAndDeleted)
{
    TempFolder temp;
    File const nested(temp.text("a\\b\\c"));
    EXPECT_TRUE(nested.CreateDirectory());
    EXPECT_TRUE(nested.IsDirectory());
    EXPECT_FALSE(nested.ExistsAsFile());
    writeBytes(temp / "a\\b\\c\\f", "x");
    // Deleting a folder that still holds a file returns false.
    EXPECT_FALSE(File(temp.text("a\\b\\c")).DeleteFile()) << "a folder that holds a file stays";
    EXPECT_TRUE(File(temp.text("a\\b\\c\\f")).DeleteFile());
    EXPECT_TRUE(File(temp.text("a\\b\\c")).DeleteFile());
    EXPECT_FALSE(std::filesystem::exists(temp / "a\\b\\c"));
    // Deleting a file that does not exist counts as success.
    EXPECT_TRUE(File(temp.text("missing")).DeleteFile());
    EXPECT_TRUE(File("C:").CreateDirectory());
    // rfind at position 0 tests that the message starts with this text. The test expects no drive
    // Q: on the machine.
    EXPECT_EQ(thrownMessage([] { File("Q:").CreateDirectory(); }).rfind("Cannot create directory \"Q:\"", 0), 0u);
    // Creates only the folder that would hold the named file.
    EXPECT_TRUE(File(temp.text("d\\new.wav")).CreateDirectoryFor());
    EXPECT_TRUE(std::filesystem::is_directory(temp / "d"));
}

TEST(WindowsFileAccessTest, OverwritePolicies)
{
    TempFolder temp;
    File const file(temp.text("old.txt"));
    File const folder(temp.text("folder"));
    folder.CreateDirectory();
    writeBytes(temp / "old.txt", "old");
    struct {
        File target;
        int policy;
        std::string message;
    } const refusals[] = {
        {file, 0, "File already exists \"" + temp.text("old.txt") + "\""},
        {folder, 1, "\"" + temp.text("folder") + "\" is a folder"},
        {folder, 2, "\"" + temp.text("folder") + "\" is a folder"},
        {file, 7, "bug : unexpected overwrite flag"},
    };
    // Each refusal names its target in a message prefix and leaves the target in place. Policy 7
    // is no policy at all.
    for (auto const& r : refusals) {
        EXPECT_EQ(thrownMessage([&r] { r.target.OverwriteIfNeeded(Overwrite(r.policy)); }).substr(0, r.message.size()), r.message)
            << r.policy;
        EXPECT_TRUE(r.target.Exists());
    }
    // Without an existing target, even the refusing policy throws nothing.
    EXPECT_EQ(thrownMessage([&temp] { File(temp.text("none")).OverwriteIfNeeded(Overwrite(0)); }), "");

    // Policy 2 deletes; policy 1 gives the old file to the Recycle Bin (or keeps it and says so).
    EXPECT_NO_THROW(file.OverwriteIfNeeded(Overwrite::DeleteOld));
    EXPECT_FALSE(file.Exists());
    writeBytes(temp / "old.txt", "old");
    std::string const trashed = thrownMessage([&file] { file.OverwriteIfNeeded(Overwrite::MoveOldToTrash); });
    if (trashed.empty())
        EXPECT_FALSE(file.Exists());
    else
        EXPECT_TRUE(file.ExistsAsFile()) << "a file the Recycle Bin refused is kept: " << trashed;
}

TEST(WindowsFileAccessTest, WritersAppendAndReadersSeekLazily)
{
    TempFolder temp;
    writeBytes(temp / "100", std::string(100, 'a'));
    {
        kvx::FileWriter writer{File(temp.text("100"))};
        // A writer opens at the end of an existing file, so the write appends after the 100 bytes.
        EXPECT_EQ(writer.GetPosition(), 100);
        EXPECT_TRUE(writer.Write("bc", 2));
        EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ(readAll(temp / "100"), std::string(100, 'a') + "bc");
    File(temp.text("100")).OverwriteIfNeeded(Overwrite::DeleteOld);
    EXPECT_EQ(kvx::FileWriter(File(temp.text("100"))).GetPosition(), 0);

    writeBytes(temp / "r", "0123456789");
    kvx::FileReader reader{File(temp.text("r"))};
    char byte = 0;
    // A negative position is accepted but clamps to 0.
    EXPECT_TRUE(reader.SetPosition(-5));
    EXPECT_EQ(reader.GetPosition(), 0);
    // A zero-byte read returns 0 and leaves the position unchanged.
    EXPECT_EQ(reader.Read(&byte, 0), 0);
    EXPECT_EQ(reader.Read(&byte, 1), 1);
    EXPECT_EQ(byte, '0');
    reader.SetPosition(7);
    EXPECT_EQ(reader.Read(&byte, 1), 1);
    EXPECT_EQ(byte, '7');
    // A position past the end clamps to the length, 10, and leaves the reader exhausted.
    reader.SetPosition(99);
    EXPECT_EQ(reader.GetPosition(), 10);
    EXPECT_TRUE(reader.IsExhausted());
    EXPECT_EQ(reader.Read(&byte, 1), 0);
}

TEST(WindowsFileAccessTest, FailuresAreExceptions)
{
    TempFolder temp;
    // A missing file and a folder both raise NoSuchFile.
    EXPECT_THROW(kvx::FileReader(File(temp.text("missing"))), kvx::exceptions::NoSuchFile);
    EXPECT_THROW(kvx::FileReader(File(windows_testing::utf8(temp.path()))), kvx::exceptions::NoSuchFile);
    // A writer that could not write would fail silently: opening refuses instead.
    EXPECT_EQ(thrownMessage([&temp] { kvx::FileWriter(File(windows_testing::utf8(temp.path()))); })
                  .rfind("Could not open file \"" + windows_testing::utf8(temp.path()) + "\"", 0),
              0u);
    EXPECT_EQ(thrownMessage([&temp] { throw kvx::exceptions::ErrorWritingFile(File(temp.text("x")), KVX_SOURCE_LOCATION); })
                  .rfind("Error writing file \"" + temp.text("x") + "\"", 0),
              0u);
}

TEST(WindowsFileAccessTest, WholeFilesAndNoMapping)
{
    TempFolder temp;
    File const file(temp.text("whole.bin"));
    // The refusing policy succeeds when no file exists, throws on the second write, and DeleteOld
    // then replaces the contents.
    EXPECT_TRUE(kvx::BinaryFile::WriteData("abc", 3, file, Overwrite::Refuse));
    EXPECT_THROW(kvx::BinaryFile::WriteData("x", 1, file, Overwrite::Refuse), kvx::Exception);
    EXPECT_TRUE(kvx::BinaryFile::WriteData("defg", 4, file, Overwrite::DeleteOld));
    kvx::MemoryBlock const block = kvx::BinaryFile::ReadData(file);
    EXPECT_EQ(std::string(block.GetData(), block.GetSize()), "defg");
    // The folder must hold exactly one entry, the written file.
    EXPECT_EQ(std::filesystem::directory_iterator(temp.path()) == std::filesystem::directory_iterator(), false);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";

    // A read-only mapping of this file gives null data and size 0.
    kvx::MemoryMappedFile const mapped(file, kvx::MemoryMappedFile::AccessMode::ReadOnly);
    EXPECT_EQ(mapped.GetData(), nullptr);
    EXPECT_EQ(mapped.GetSize(), 0);
}

TEST(WindowsFileAccessTest, PositionsBeyondFourGigabytesInASparseFile)
{
    TempFolder temp;
    std::string const path = temp.text("sparse.bin");
    // 5 << 30 is 5368709120 bytes. Marked sparse, the file needs almost no disk space, and its
    // 4-byte tail ends exactly at that size.
    int64_t const size = 5ll << 30;
    {
        HANDLE const handle = CreateFileW(std::filesystem::u8path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD unused = 0;
        DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = size - 4;
        DWORD put = 0;
        EXPECT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN));
        EXPECT_TRUE(WriteFile(handle, "tail", 4, &put, nullptr));
        CloseHandle(handle);
    }
    File const file(path);
    EXPECT_EQ(file.GetSize(), static_cast<uint64_t>(size));
    kvx::FileReader reader(file);
    EXPECT_EQ(reader.GetTotalLength(), size);
    reader.SetPosition(size - 4);
    char bytes[5] = {};
    EXPECT_EQ(reader.Read(bytes, 4), 4);
    EXPECT_STREQ(bytes, "tail");
    EXPECT_EQ(reader.GetPosition(), size);
    // A block's size cannot hold the file here: nothing is read past it.
    kvx::MemoryBlock block;
    EXPECT_EQ(reader.Read(block), 0);
    reader.SetPosition(0);
    EXPECT_EQ(reader.ReadIntoMemoryBlock(block, -1), 0);
}

TEST(WindowsFileAccessTest, MemoryStreamsKeepPositionsAboveFourGigabytes)
{
    char const bytes[] = "abc";
    kvx::MemoryInputStream in(bytes, 3);
    in.SetPosition(5ll << 30);
    EXPECT_EQ(in.GetPosition(), 3);
    in.SetPosition(0);
    char got[4] = {};
    // The count, 4294967298, would become 2 if it were cut to 32 bits. Only the 3 available bytes
    // are read.
    EXPECT_EQ(in.Read(got, (4ll << 30) + 2), 3);
    kvx::MemoryOutputStream out;
    // The oversized write is refused, and nothing is added to the stream.
    EXPECT_FALSE(out.Write(bytes, 5ull << 30));
    EXPECT_EQ(out.GetDataSize(), 0u);
}

TEST(WindowsFileAccessTest, TheAllocationGuardRefusesAboveSixGigabytes)
{
    kvx::Vector<int16_t> v;
    // At 2 bytes per element, 3000000000 elements are exactly 6000000000 bytes and pass, while one
    // more element throws. The check itself allocates nothing, so the vector stays empty.
    EXPECT_EQ(thrownMessage([&v] { v.ensureReasonableAllocation(3000000001ul); })
                  .rfind("Overly large array allocation (3000000001 elements). This would require more than ", 0),
              0u);
    EXPECT_NO_THROW(v.ensureReasonableAllocation(3000000000ul));
    EXPECT_TRUE(v.IsEmpty());
}
