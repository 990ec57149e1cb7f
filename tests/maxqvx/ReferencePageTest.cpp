// The reference page of quavix.play~, written from the rows the object
// registers: every attribute the object has is on it with what it takes and
// what it is for, and every message on it is one the object answers.

#include "PlayFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace maxqvxtest {

namespace {

class ReferencePage : public PlayFixture {
protected:
    static std::string page()
    {
        std::ostringstream out;
        maxqvx::writeReferencePage(out, maxqvx::playPage());
        return out.str();
    }
};

TEST_F(ReferencePage, ListsEveryAttributeAndOnlyMessagesTheObjectAnswers)
{
    std::string const text = page();
    maxhost::Box& box = create("quavix.play~ snd");
    long count = 0;
    t_symbol** names = nullptr;
    object_attr_getnames(box.object(), &count, &names);
    ASSERT_GT(count, 0);
    for (long i = 0; i < count; ++i) {
        std::string const row = "| `" + std::string(names[i]->s_name) + "` | ";
        size_t const at = text.find(row);
        ASSERT_NE(at, std::string::npos) << names[i]->s_name;
        std::string const line = text.substr(at, text.find('\n', at) - at);
        EXPECT_THAT(line, testing::MatchesRegex(R"(\| `[a-z-]+` \| [^|]+ \| [A-Z][^|]{10,} \|)")) << line;
    }
    sysmem_freeptr(names);
    size_t const messages = text.find("## Messages");
    ASSERT_NE(messages, std::string::npos);
    std::istringstream lines(text.substr(messages));
    int listed = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) != 0)
            continue;
        std::string const name = line.substr(3, line.find('`', 3) - 3);
        EXPECT_TRUE(object_getmethod(box.object(), gensym(name.c_str())) != nullptr) << name;
        ++listed;
    }
    EXPECT_GT(listed, 30);
}

TEST_F(ReferencePage, SaysTheRangesTheSettersHoldTo)
{
    std::string const text = page();
    EXPECT_THAT(text, testing::HasSubstr("| `envscale` | 2 numbers, 0 to 2 | "));
    EXPECT_THAT(text, testing::HasSubstr("| `windowsize` | integer, 64 to 65536 | "));
    EXPECT_THAT(text, testing::HasSubstr("| `maxfreq` | number, 10 to half the sample rate | "));
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("`notify`")));
}

} // namespace

} // namespace maxqvxtest
