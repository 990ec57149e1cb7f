/*
 * Tests the changes File makes on disk: deleting, moving, moving to the Trash, and
 * OverwriteIfNeeded. OverwriteIfNeeded clears the way for a new file according to an Overwrite
 * policy and throws kvx::Exception with a fixed message when it cannot. The Trash tests read the
 * files and info folders below trash(), or below XDG_DATA_HOME when ScopedEnv sets that variable
 * for the scope. The move tests check that a failed move, including a copy across file systems,
 * leaves both the source and the destination as they were.
 */
#include "FileTestSupport.h"

#include "LogCapture.h"
#include "common/Exception.h"

#include <regex>
#include <sys/stat.h>

using kvx::File;
using kvx::Overwrite;
using kvx::String;
using testing_support::readFile;
using testing_support::ScopedEnv;

TEST_F(FileTest, DeletingFilesAndEmptyFolders)
{
    File const file = at(write(work / "f", "x"));
    File const full = at(write(work / "full/inside", "x").parent_path());
    File const empty = at(work / "empty");
    std::filesystem::create_directory(work / "empty");
    // A default File names nothing; deleting it, like deleting a missing file, counts as success.
    EXPECT_TRUE(File().DeleteFile());
    EXPECT_TRUE(at(work / "missing").DeleteFile());
    EXPECT_TRUE(file.DeleteFile());
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(empty.DeleteFile());
    EXPECT_FALSE(empty.Exists());
    // A folder with content is refused and stays.
    EXPECT_FALSE(full.DeleteFile());
    EXPECT_TRUE(full.IsDirectory());
}

TEST_F(FileTest, MovingReplacesTheDestinationOnlyWithCompleteContent)
{
    File const source = at(write(work / "new.txt", "new"));
    File const destination = at(write(work / "old.txt", "old"));
    // Moving a file onto itself succeeds and leaves it in place.
    EXPECT_TRUE(source.MoveFileTo(source));
    EXPECT_TRUE(source.MoveFileTo(destination));
    EXPECT_EQ(readFile(work / "old.txt"), "new");
    EXPECT_FALSE(source.Exists());
    // Nothing to move: the destination stays.
    EXPECT_FALSE(source.MoveFileTo(destination));
    EXPECT_FALSE(File().MoveFileTo(destination));
    EXPECT_EQ(readFile(work / "old.txt"), "new");
}

// Across file systems the move copies. A copy that fails part-way must leave
// both the source and the file it was meant to replace as they were.
TEST_F(FileTest, AFailedMoveAcrossFileSystemsLosesNothing)
{
    testing_support::TempDir other;
    std::filesystem::path const shm = "/dev/shm";
    std::error_code error;
    // The process id in the folder name keeps parallel runs apart.
    std::filesystem::path const elsewhere = shm / ("kvx-move-" + std::to_string(getpid()));
    struct stat a {}, b {};
    // The test runs only if the folder can be made in /dev/shm and that folder is on a different
    // device than work, since only then does the move have to copy.
    if (!std::filesystem::create_directory(elsewhere, error) || stat(elsewhere.c_str(), &a) != 0 ||
        stat(work.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        std::filesystem::remove_all(elsewhere, error);
        GTEST_SKIP() << "no second file system to move across";
    }
    std::string const content(64 * 1024, 'n');
    File const source = at(write(elsewhere / "take.wav", content));
    File const destination = at(write(work / "take.wav", "the old take"));

    // A 64 KiB copy under a 1000-byte limit fails part-way.
    EXPECT_FALSE(answerWithFileSizeLimit(1000, [&] { return source.MoveFileTo(destination); }));
    EXPECT_EQ(readFile(work / "take.wav"), "the old take");
    EXPECT_EQ(readFile(elsewhere / "take.wav"), content);
    EXPECT_EQ(entriesIn(work), 1u);

    // Without the limit the copy completes and the source is removed, with no leftover file in
    // work.
    EXPECT_TRUE(source.MoveFileTo(destination));
    EXPECT_EQ(readFile(work / "take.wav"), content);
    EXPECT_FALSE(source.Exists());
    EXPECT_EQ(entriesIn(work), 1u);
    std::filesystem::remove_all(elsewhere, error);
}

TEST_F(FileTest, TrashHoldsTheFileAndItsInformation)
{
    File const file = at(write(work / "my take.wav", "first"));
    ASSERT_TRUE(file.moveToTrash());
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(readFile(trash() / "files/my take.wav"), "first");
    std::string const info = readFile(trash() / "info/my take.wav.trashinfo");
    std::string const encodedPath = std::regex_replace(work.string(), std::regex(" "), "%20");
    // The info file must be exactly three lines: the header, the percent-encoded original path,
    // and a deletion time of the form YYYY-MM-DDThh:mm:ss.
    EXPECT_TRUE(std::regex_match(info, std::regex("\\[Trash Info\\]\nPath=" + encodedPath +
                                                   "/my%20take\\.wav\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;

    // A name already in the Trash gets a number of its own.
    write(work / "my take.wav", "second");
    ASSERT_TRUE(file.moveToTrash());
    // The number goes before the extension: "my take.wav" becomes "my take.2.wav", and the first
    // copy stays.
    EXPECT_EQ(readFile(trash() / "files/my take.2.wav"), "second");
    EXPECT_TRUE(std::filesystem::exists(trash() / "info/my take.2.wav.trashinfo"));
    EXPECT_EQ(readFile(trash() / "files/my take.wav"), "first");

    // Missing files need nothing.
    EXPECT_TRUE(file.moveToTrash());
    EXPECT_TRUE(File().moveToTrash());
}

TEST_F(FileTest, TrashFollowsTheDataHomeVariable)
{
    ScopedEnv dataHomeHere("XDG_DATA_HOME", (temp / "data").string());
    File const file = at(write(work / "a.txt", "a"));
    ASSERT_TRUE(file.moveToTrash());
    // With the variable set, the Trash is $XDG_DATA_HOME/Trash.
    EXPECT_EQ(readFile(temp / "data/Trash/files/a.txt"), "a");
    EXPECT_TRUE(std::filesystem::exists(temp / "data/Trash/info/a.txt.trashinfo"));
}

TEST_F(FileTest, WithoutAUsableTrashTheFileIsKept)
{
    write(temp / "not-a-folder", "x");
    ScopedEnv dataHomeHere("XDG_DATA_HOME", (temp / "not-a-folder").string());
    File const file = at(write(work / "keep.txt", "kept"));
    // A plain file stands where the Trash folder would go, so the move fails and the file stays.
    EXPECT_FALSE(file.moveToTrash());
    EXPECT_EQ(readFile(work / "keep.txt"), "kept");

    LogCapture log;
    try {
        file.OverwriteIfNeeded(Overwrite::MoveOldToTrash);
        FAIL() << "the file went nowhere";
    } catch (kvx::Exception const& e) {
        // The message quotes the full path in double quotes.
        EXPECT_EQ(std::string(e.what()), "Error deleting file " + file.GetFullPathName().Quoted('"').ToStdString());
    }
    EXPECT_EQ(readFile(work / "keep.txt"), "kept");
}

TEST_F(FileTest, OverwritePolicies)
{
    LogCapture log;
    File const folder = at(work);
    File const missing = at(work / "missing.txt");
    auto message = [](File const& f, Overwrite const& policy) {
        try {
            f.OverwriteIfNeeded(policy);
            return std::string();
        } catch (kvx::Exception const& e) {
            return std::string(e.what());
        }
    };
    // Policies 0, 1 and 2 and an out-of-range 7: none throws for a missing file, and each gives
    // the same folder message, so the folder check comes before the policy is looked at.
    for (int policy : {0, 1, 2, 7}) {
        EXPECT_EQ(message(missing, Overwrite(policy)), "") << policy;
        EXPECT_EQ(message(folder, Overwrite(policy)), folder.GetFullPathName().Quoted('"').ToStdString() + " is a folder")
            << policy;
    }

    File const file = at(write(work / "f.txt", "x"));
    EXPECT_EQ(message(file, Overwrite::Refuse), "File already exists " + file.GetFullPathName().Quoted('"').ToStdString());
    // The unknown policy 7 throws only once a file exists, and the file is left untouched.
    EXPECT_EQ(message(file, Overwrite(7)), "bug : unexpected overwrite flag");
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(message(file, Overwrite::DeleteOld), "");
    EXPECT_FALSE(file.Exists());
    write(work / "f.txt", "to the trash");
    // MoveOldToTrash moves the old file to the Trash and returns without a message.
    EXPECT_EQ(message(file, Overwrite::MoveOldToTrash), "");
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(readFile(trash() / "files/f.txt"), "to the trash");
}
