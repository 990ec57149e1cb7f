/*
 * Checks that FileWriter appends to an existing file, creates a missing file with its folders,
 * throws when a folder cannot be made, and answers false when a write is cut short by a real
 * file-size limit.
 */
#include "FileTestSupport.h"

#include "LogCapture.h"
#include "common/Exception.h"
#include "files/FileWriter.h"

using kvx::FileWriter;
using testing_support::readFile;

TEST_F(FileTest, WriterAppendsAfterTheLastByte)
{
    {
        FileWriter writer(at(write(work / "log.txt", "one\n")));
        EXPECT_EQ(writer.GetPosition(), 4);
        EXPECT_TRUE(writer.Write("two\n", 4));
        // A null pointer with zero bytes counts as a successful empty write and leaves the
        // position at 8.
        EXPECT_TRUE(writer.Write(nullptr, 0));
        EXPECT_EQ(writer.GetPosition(), 8);
    }
    EXPECT_EQ(readFile(work / "log.txt"), "one\ntwo\n");
}

TEST_F(FileTest, WriterCreatesTheFileAndItsFolders)
{
    FileWriter writer(at(work / "a/b/new.bin"));
    EXPECT_TRUE(writer.Write("xyz", 3));
    EXPECT_TRUE(writer.Close());
    // After Close, further writes answer false and add nothing to the file.
    EXPECT_FALSE(writer.Write("more", 4));
    EXPECT_EQ(readFile(work / "a/b/new.bin"), "xyz");
}

TEST_F(FileTest, WriterThatCannotMakeItsFolderThrows)
{
    write(work / "plain", "x");
    LogCapture log;
    try {
        FileWriter writer(at(work / "plain/sub/new.bin"));
        FAIL() << "a folder was made under a file";
    } catch (kvx::Exception const& e) {
        EXPECT_EQ(std::string(e.what()), "Couldn't create or write in folder \"" + (work / "plain/sub").string() + "\"");
    }
}

TEST_F(FileTest, WriterReportsAShortWrite)
{
    // The child may write only 10 of the 100 bytes, so Write must answer false; a throw would
    // instead show up as exit status 2.
    EXPECT_FALSE(answerWithFileSizeLimit(10, [&] {
        FileWriter writer(at(work / "big.bin"));
        return writer.Write(std::string(100, 'x').data(), 100);
    }));
}
