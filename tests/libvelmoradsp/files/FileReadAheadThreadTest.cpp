#include "FileTestSupport.h"

#include "files/FileReadAhead.h"
#include "files/FileReader.h"

#include <algorithm>
#include <cstring>
#include <string>

using kvx::FileReadAhead;
using kvx::FileReader;

namespace {

constexpr int64_t capacity = 4096;
constexpr int64_t step = 3072;
constexpr int windowsAhead = 3;

// 10000 bytes that differ from one offset to the next within any window.
std::string numberedBytes()
{
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

struct Taken {
    bool took = false;
    int64_t start = -1;
    int64_t bytes = -1;
    std::string data;
};

Taken take(FileReadAhead& ahead, int64_t offset, int64_t count)
{
    Taken t;
    t.took = ahead.Take(offset, count, t.start, t.bytes);
    if (t.took)
        t.data.assign(reinterpret_cast<char const*>(ahead.GetCallerWindow()), static_cast<size_t>(t.bytes));
    return t;
}

} // namespace

// Reads run on the worker while the caller reads the same handle by position;
// each read's bytes are handed over only to a request they hold, whole.
TEST_F(FileTest, ReadAheadHandsOverTheBytesOfTheRequestedStretch)
{
    std::string const bytes = numberedBytes();
    FileReader reader(at(write(work / "numbers", bytes)));
    FileReadAhead ahead(capacity, step, windowsAhead);

    EXPECT_FALSE(take(ahead, 0, 10).took) << "nothing was asked for";

    struct Case {
        int64_t start, offset, count;
        bool takes;
        int64_t got;
    } const cases[] = {
        {1000, 1000, capacity, true, capacity}, // exactly the stretch
        {1000, 3000, 2096, true, capacity},     // the end of it
        {1000, 999, 10, false, 0},              // begins before it
        {1000, 5000, 97, false, 0},             // ends after it
        {8000, 9000, 1000, true, 2000},         // cut by the end of the file
        {8000, 9000, 1001, false, 0},           // past the end of the file
        {20000, 20000, 0, true, 0},             // beyond the end: nothing came
    };
    for (Case const& c : cases) {
        ahead.Start(reader.GetHandle(), c.start);
        // The caller's own reads go on while the worker reads.
        char four[4];
        ASSERT_TRUE(reader.SetPosition(4));
        ASSERT_EQ(reader.Read(four, 4), 4);
        Taken const t = take(ahead, c.offset, c.count);
        ASSERT_EQ(t.took, c.takes) << c.start << " " << c.offset << " " << c.count;
        if (t.took) {
            EXPECT_EQ(t.start, c.start);
            EXPECT_EQ(t.bytes, c.got);
            EXPECT_EQ(t.data, bytes.substr(static_cast<size_t>(std::min<int64_t>(c.start, 10000)), static_cast<size_t>(c.got)));
        }
        EXPECT_FALSE(take(ahead, c.offset, c.count).took) << "handed over once only";
        EXPECT_EQ(std::string(four, 4), bytes.substr(4, 4));
    }
}

// A read asked for and then dropped, or left under way when the object goes,
// is waited for: the handle is free, and nothing outlives the buffer.
TEST_F(FileTest, ReadAheadDroppedOrLeftUnderWayIsWaitedFor)
{
    std::string const bytes = numberedBytes();
    FileReader reader(at(write(work / "numbers", bytes)));
    {
        FileReadAhead ahead(capacity, step, windowsAhead);
        ahead.Start(reader.GetHandle(), 0);
        ahead.Cancel();
        EXPECT_FALSE(take(ahead, 0, 1).took);
        ahead.Start(reader.GetHandle(), 100);
        ahead.Start(reader.GetHandle(), 200); // the first read's bytes are dropped
        Taken const t = take(ahead, 200, 1);
        ASSERT_TRUE(t.took);
        EXPECT_EQ(t.data, bytes.substr(200, capacity));
        ahead.Start(reader.GetHandle(), 300);
    }
    char four[4];
    ASSERT_TRUE(reader.SetPosition(0));
    EXPECT_EQ(reader.Read(four, 4), 4);
    EXPECT_EQ(std::string(four, 4), bytes.substr(0, 4));
}

// In order, each window comes a step after the one before, whether the worker
// read it ahead or the caller came first; the window the file ends in is the
// last one, and a window asked for out of order stops the run.
TEST_F(FileTest, ReadAheadHandsOverTheWindowsInOrderUntilTheFileEnds)
{
    std::string const bytes = numberedBytes();
    FileReader reader(at(write(work / "numbers", bytes)));
    FileReadAhead ahead(capacity, step, windowsAhead);

    ahead.Start(reader.GetHandle(), 100);
    for (int64_t start = 100;; start += step) {
        Taken const t = take(ahead, std::min<int64_t>(start + step - 1, 9999), 1);
        ASSERT_TRUE(t.took) << start;
        EXPECT_EQ(t.start, start);
        EXPECT_EQ(t.bytes, std::min<int64_t>(capacity, 10000 - start));
        EXPECT_EQ(t.data, bytes.substr(static_cast<size_t>(start), static_cast<size_t>(t.bytes)));
        if (start + capacity >= 10000)
            break;
    }
    EXPECT_FALSE(take(ahead, 9999, 1).took) << "nothing comes after the window the file ends in";

    ahead.Start(reader.GetHandle(), 0);
    ASSERT_TRUE(take(ahead, 0, 1).took);
    EXPECT_FALSE(take(ahead, 7200, 1).took) << "a window skipped";
    EXPECT_FALSE(take(ahead, 6144, 1).took) << "stopped by the skip";
}
