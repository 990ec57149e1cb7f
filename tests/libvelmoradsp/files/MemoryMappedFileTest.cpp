/*
 * Checks that MemoryMappedFile maps a whole file from offset zero, that a read-write mapping
 * carries changes back to the file once the object is gone, and that an empty, missing or
 * empty-named file gives a null pointer and size zero rather than an error.
 */
#include "FileTestSupport.h"

#include "files/MemoryMappedFile.h"

#include <cstring>

using kvx::File;
using kvx::MemoryMappedFile;
using Mode = MemoryMappedFile::AccessMode;
using testing_support::readFile;

TEST_F(FileTest, MapsAWholeFile)
{
    std::string const bytes = "FORM....AIFF" + std::string(10000, 's');
    MemoryMappedFile mapped(at(write(work / "a.aif", bytes)), Mode::ReadOnly);
    ASSERT_NE(mapped.GetData(), nullptr);
    EXPECT_EQ(mapped.GetRangeStart(), 0);
    EXPECT_EQ(mapped.GetSize(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(std::memcmp(mapped.GetData(), bytes.data(), bytes.size()), 0);
}

TEST_F(FileTest, WritableMappingChangesTheFile)
{
    {
        // The mapping ends with this block, before the file is read back to see the change.
        MemoryMappedFile mapped(at(write(work / "w.bin", "abc")), Mode::ReadWrite);
        ASSERT_NE(mapped.GetData(), nullptr);
        static_cast<char*>(mapped.GetData())[1] = 'X';
    }
    EXPECT_EQ(readFile(work / "w.bin"), "aXc");
}

TEST_F(FileTest, NothingToMapLeavesAnEmptyRange)
{
    for (File const& file : {at(write(work / "empty", "")), at(work / "missing"), File()}) {
        MemoryMappedFile mapped(file, Mode::ReadOnly);
        EXPECT_EQ(mapped.GetData(), nullptr);
        EXPECT_EQ(mapped.GetSize(), 0);
    }
}
