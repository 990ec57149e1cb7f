/*
 * Tests BinaryFile::WriteData, which saves a byte buffer or a MemoryOutputStream's contents to a
 * File under an Overwrite policy, and ReadData, which returns a file's bytes as a MemoryBlock. The
 * tests use the FileTest fixture: at() turns a path into a File, work and temp are scratch
 * folders, and trash() is the Trash folder. They check a byte-exact round trip with the expected
 * permissions, empty saves, each policy against an existing file, and failed saves and failed
 * moves to the Trash, both of which must leave the old file in place.
 */
#include "FileTestSupport.h"

#include "LogCapture.h"
#include "common/Exceptions.h"
#include "files/BinaryFile.h"

#include <sys/stat.h>

using kvx::BinaryFile;
using kvx::File;
using kvx::MemoryOutputStream;
using kvx::Overwrite;
using testing_support::readFile;

TEST_F(FileTest, SavingAndReadingBackWholeFiles)
{
    File const file = at(work / "sub/state.bin");
    // The explicit length keeps the leading zero byte: 3 control bytes, a space, 6 letters and
    // 0xff make 11.
    std::string const bytes("\x00\x01\x02 binary\xff", 11);
    ASSERT_TRUE(BinaryFile::WriteData(bytes.data(), bytes.size(), file, Overwrite::Refuse));
    kvx::MemoryBlock const read = BinaryFile::ReadData(file);
    EXPECT_EQ(std::string(read.GetData(), read.GetSize()), bytes);
    struct stat status {};
    ASSERT_EQ(stat(file.GetFullPathName().GetCString(), &status), 0);
    // umask can only be read by setting it, so it is set to 0 and restored at once. The mode must
    // be 0644 with the masked bits cleared; for example, under umask 077 it is 0600.
    mode_t const mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0644u & ~mask);

    File const empty = at(work / "empty.bin");
    // Null data with zero length still creates an empty file.
    EXPECT_TRUE(BinaryFile::WriteData(nullptr, 0, empty, Overwrite::Refuse));
    EXPECT_TRUE(empty.ExistsAsFile());
    EXPECT_EQ(empty.GetSize(), 0u);

    MemoryOutputStream stream;
    stream.Write("streamed", 8);
    EXPECT_TRUE(BinaryFile::WriteData(stream, at(work / "stream.bin"), Overwrite::Refuse));
    EXPECT_EQ(readFile(work / "stream.bin"), "streamed");
}

TEST_F(FileTest, SavingOverAnExistingFileFollowsThePolicy)
{
    File const file = at(write(work / "preset.txt", "old"));
    LogCapture log;
    EXPECT_THROW(BinaryFile::WriteData("new", 3, file, Overwrite::Refuse), kvx::Exception);
    EXPECT_EQ(readFile(work / "preset.txt"), "old");

    EXPECT_TRUE(BinaryFile::WriteData("newer", 5, file, Overwrite::MoveOldToTrash));
    EXPECT_EQ(readFile(work / "preset.txt"), "newer");
    // The old content is in the Trash under the file's own name.
    EXPECT_EQ(readFile(trash() / "files/preset.txt"), "old");

    EXPECT_TRUE(BinaryFile::WriteData("newest", 6, file, Overwrite::DeleteOld));
    EXPECT_EQ(readFile(work / "preset.txt"), "newest");
    // DeleteOld leaves nothing new in the Trash, such as a numbered copy.
    EXPECT_FALSE(std::filesystem::exists(trash() / "files/preset.2.txt"));
    // Only the saved file remains in work, with no temporary or leftover file.
    EXPECT_EQ(entriesIn(work), 1u);
}

// The save checks every write and the close: when the disk refuses bytes the
// save fails, and the file it was to replace is still there, untouched.
TEST_F(FileTest, AFailedSaveLeavesThePreviousFile)
{
    File const file = at(write(work / "preset.txt", "the previous preset"));
    std::string const bytes(4096, 'n');
    for (Overwrite const policy : {Overwrite(Overwrite::MoveOldToTrash), Overwrite(Overwrite::DeleteOld)}) {
        // The 4096-byte save runs under a 1000-byte file size limit, so it must fail under both
        // policies.
        EXPECT_FALSE(answerWithFileSizeLimit(1000, [&] {
            return BinaryFile::WriteData(bytes.data(), bytes.size(), file, policy);
        })) << policy.GetValue();
        EXPECT_EQ(readFile(work / "preset.txt"), "the previous preset");
        EXPECT_EQ(entriesIn(work), 1u);
        // Even under MoveOldToTrash, nothing reached the Trash.
        EXPECT_FALSE(std::filesystem::exists(trash() / "files"));
    }
}

TEST_F(FileTest, ASaveWhoseOldFileCannotBeTrashedKeepsIt)
{
    write(temp / "not-a-folder", "x");
    // XDG_DATA_HOME names a plain file, so no Trash can be made below it, and the save has to
    // throw rather than drop the old file.
    testing_support::ScopedEnv dataHomeHere("XDG_DATA_HOME", (temp / "not-a-folder").string());
    File const file = at(write(work / "preset.txt", "old"));
    LogCapture log;
    EXPECT_THROW(BinaryFile::WriteData("new", 3, file, Overwrite::MoveOldToTrash), kvx::Exception);
    EXPECT_EQ(readFile(work / "preset.txt"), "old");
    EXPECT_EQ(entriesIn(work), 1u);
}
