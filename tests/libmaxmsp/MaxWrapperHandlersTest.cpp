/*
 * Checks two message handlers of the Max binding: copying assist text into the host's fixed
 * buffer, and generic_getvalueof when the processor cannot give its state. The fixture registers a
 * small box class, handlerprobe, whose object holds an MspObject around StatelessProcessor.
 */
#include "BindingFixture.h"

#include "maxmsp/MaxWrapperHandlers.h"

#include <gmock/gmock.h>

#include <cstring>

using testing::ElementsAre;

namespace maxmsptest {

namespace {

// Only what the handlers under test ask of a processor.
struct StatelessProcessor {
    // Always throws, so every state request fails.
    kvx::OscBundle GetStateAsOscBundle() const { KVX_THROW("state is not available"); }
    kvx::String GetInletDescription(int, kvx::PatchCordType const&) const { return description; }
    kvx::String GetOutletDescription(int, kvx::PatchCordType const&) const { return description; }
    kvx::String description;
};

struct Record {
    maxmsp::MspObject<StatelessProcessor> base;
};

class MaxWrapperHandlersTest : public BindingFixture {
protected:
    MaxWrapperHandlersTest()
    {
        // The class pointer is static, so the class is made and registered only once for all tests
        // of this fixture.
        if (recordClass == nullptr) {
            recordClass = class_new("handlerprobe", reinterpret_cast<method>(&newRecord), nullptr, sizeof(Record), nullptr, A_GIMME, 0);
            class_register(CLASS_BOX, recordClass);
        }
    }

    static void* newRecord(t_symbol*, long, t_atom*)
    {
        return object_alloc(recordClass);
    }

    static inline t_class* recordClass = nullptr;
};

TEST(MaxWrapperAssist, DescriptionIsCutToTheHostsBufferBetweenCharacters)
{
    struct Case {
        std::string description;
        size_t kept;
    };
    std::string const ascii(600, 'a');
    // A two-byte character would straddle the last byte the buffer holds.
    std::string const straddling = std::string(510, 'a') + "\xc3\xa9" + "tail";
    // Short text is copied whole, and 600 ASCII bytes keep 511. When a two-byte character would
    // start at byte 510, the cut falls before it and keeps 510.
    for (Case c : {Case{"output #1", 9}, Case{ascii, 511}, Case{straddling, 510}}) {
        char buffer[maxmsp::assistTextSize + 16];
        std::memset(buffer, 'x', sizeof(buffer));
        maxmsp::details::CopyAssistText(kvx::String(c.description.c_str()), buffer);
        EXPECT_EQ(std::strlen(buffer), c.kept);
        EXPECT_EQ(buffer[maxmsp::assistTextSize], 'x') << "nothing written past the host's buffer";
    }
}

TEST_F(MaxWrapperHandlersTest, FailingGetvalueofPostsAndAnswersAnError)
{
    maxhost::Box& box = session->create("handlerprobe");
    auto* x = reinterpret_cast<Record*>(box.object());
    StatelessProcessor processor;
    x->base.processor = &processor;
    long ac = 0;
    t_atom* av = nullptr;
    // The thrown message is posted under the box's class name, and the handler returns an error
    // code.
    EXPECT_NE(maxmsp::generic_getvalueof(x, &ac, &av), MAX_ERR_NONE);
    EXPECT_THAT(console(), ElementsAre("handlerprobe: error: state is not available "));
    // The processor is a local, so it is cleared before it goes out of scope.
    x->base.processor = nullptr;
    sysmem_freeptr(av);
}

} // namespace

} // namespace maxmsptest
