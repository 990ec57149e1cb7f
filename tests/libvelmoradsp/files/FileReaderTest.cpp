/*
 * Checks FileReader against small files written into the per-test temporary folder. An empty file
 * reads as exhausted with nothing to read, and positions are clamped into the file's length and
 * used by the next read. A folder or a missing path is refused with NoSuchFile. Each file is made
 * with write() and wrapped with at(), so every path is absolute under the temporary work folder.
 */
#include "FileTestSupport.h"

#include "LogCapture.h"
#include "common/Exceptions.h"
#include "files/FileReader.h"

using kvx::File;
using kvx::FileReader;
using kvx::MemoryBlock;

TEST_F(FileTest, ReaderOfAnEmptyFileIsExhaustedAtOnce)
{
    FileReader reader(at(write(work / "empty", "")));
    EXPECT_EQ(reader.GetTotalLength(), 0);
    EXPECT_TRUE(reader.IsExhausted());
    MemoryBlock block;
    EXPECT_EQ(reader.Read(block), 0);
    EXPECT_TRUE(block.IsEmpty());
}

TEST_F(FileTest, ReaderPositionsAreClampedAndTakenAtTheNextRead)
{
    // "RIFF", a big-endian 1000, then "abcdef".
    std::string const bytes = std::string("RIFF") + std::string("\x00\x00\x03\xe8", 4) + "abcdef";
    FileReader reader(at(write(work / "data", bytes)));
    EXPECT_EQ(reader.GetSize(), 14);
    EXPECT_EQ(reader.GetFileName(), at(work / "data"));

    char four[4];
    EXPECT_EQ(reader.Read(four, 4), 4);
    EXPECT_EQ(std::string(four, 4), "RIFF");
    EXPECT_EQ(reader.ReadIntBigEndian(), 1000);

    // A negative position is clamped to 0 and one past the end to the size (1000 becomes 14), and
    // SetPosition still answers true in both cases.
    EXPECT_TRUE(reader.SetPosition(-5));
    EXPECT_EQ(reader.GetPosition(), 0);
    EXPECT_TRUE(reader.SetPosition(10));
    EXPECT_EQ(reader.Read(four, 0), 0);
    EXPECT_EQ(reader.Read(four, -3), 0);
    EXPECT_EQ(reader.GetPosition(), 10);
    // Asking for 100 bytes at position 10 of a 14-byte file gives the 4 that remain, so the count
    // is cut by the end rather than refused.
    EXPECT_EQ(reader.Read(four, 100), 4);
    EXPECT_EQ(std::string(four, 4), "cdef");
    EXPECT_TRUE(reader.IsExhausted());

    EXPECT_TRUE(reader.SetPosition(1000));
    EXPECT_EQ(reader.GetPosition(), 14);
    EXPECT_EQ(reader.Read(four, 4), 0);

    reader.SetPosition(8);
    MemoryBlock block;
    EXPECT_EQ(reader.Read(block, 3), 3);
    EXPECT_EQ(block.ToString(), kvx::String("abc"));
    // Read into a block with no count gives the whole 14-byte file from its first byte, even
    // though the read before left the position at 11.
    EXPECT_EQ(reader.Read(block), 14);
    EXPECT_EQ(std::string(block.GetData(), block.GetSize()), bytes);
}

TEST_F(FileTest, ReaderRefusesWhatIsNotAnExistingFile)
{
    LogCapture log;
    // The folder itself is refused like a missing file, with the same message form.
    for (auto const& path : {work, work / "missing.wav"}) {
        try {
            FileReader reader(at(path));
            ADD_FAILURE() << path;
        } catch (kvx::exceptions::NoSuchFile const& e) {
            EXPECT_EQ(std::string(e.what()), "Could not find file \"" + path.string() + "\"");
        }
    }
}
