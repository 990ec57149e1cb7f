/*
 * Checks Module_Patch through new_patch, push_module, pop_module and add_patch, using small test
 * modules. A patch is a chain of reference-counted modules. Pushing connects the new module to the
 * last output, popping deletes a module only when no other patch holds it, and add_patch joins a
 * left patch and a mixer onto a right patch. Failure paths are covered too: a module whose connect
 * throws is freed, sources are refused with a warning, and add_patch rejects non-mixers, empty
 * patches and different output sizes.
 */
#include "framework/Module_Patch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>

#include "BuiltCatalogue.h"
#include "MessageCapture.h"
#include "TestModules.h"
#include "ThrownMessage.h"
#include "grelm/LangMessages.h"
#include "framework/Module_Mixer.h"
#include "framework/Patches.h"
#include "framework/ThreadConnect.h"
#include "framework/VoidModule.h"

namespace {

using namespace qvx_test;

class Module_PatchTest : public testing::Test {
protected:
    static void SetUpTestSuite() { loadBuiltCatalogue(); }
};
using testing::HasSubstr;
using testing_support::thrownMessage;

// Counts its own destruction.
class Counted : public PassThrough {
public:
    // The counter must outlive the object.
    explicit Counted(int* deleted) : deleted(deleted) {}
    ~Counted() override { ++*deleted; }
    int* deleted;
};

class Mixer : public Module_Mixer {
public:
    // A Module_Mixer subclass whose run does no work, so joining can be tested without spectra.
    Mixer() : Module_Mixer(nullptr, 768, 0) { mName = "mixer"; }
    int run(bool) override { return 0; }
};

TEST_F(Module_PatchTest, PushingConnectsToTheLastOutput)
{
    auto* src = new NumberSource(3);
    std::unique_ptr<Module_Patch> patch(new_patch(src));
    // The head is counted once, by this patch.
    EXPECT_EQ(patch->mCount, 1);
    EXPECT_EQ(src->mRefCount, 1);
    auto* pass = new PassThrough();
    push_module(patch.get(), pass);
    EXPECT_EQ(patch->mCount, 2);
    EXPECT_EQ(pass->mConnected, 1);
    // The pushed module reads the previous module's output and is listed among its readers.
    EXPECT_EQ(pass->mInput, src->mOutput);
    ASSERT_EQ(src->mOutput->mReaders.size(), 1u);
    EXPECT_EQ(src->mOutput->mReaders[0], pass);

    auto* sink = new Sink();
    push_module(patch.get(), sink);
    // A sink makes no output.
    EXPECT_EQ(sink->mOutput, nullptr);
    EXPECT_EQ(sink->mInput, pass->mOutput);
}

// Connects as a pass-through, then fails the way a run short of memory does.
class FailingConnect : public Counted {
public:
    using Counted::Counted;
    DataFrame* connect(DataFrame* input) override
    {
        // Registers as a reader of its input before throwing, so push_module has to undo that
        // registration as well.
        Counted::connect(input);
        throw std::bad_alloc();
    }
};

// A module that cannot connect is freed, not lost with what it took, and the
// output it was to read holds no reader that is gone; the patch is as before.
TEST_F(Module_PatchTest, AModuleThatFailsToConnectIsFreed)
{
    int deleted = 0;
    auto* src = new NumberSource(1);
    std::unique_ptr<Module_Patch> patch(new_patch(src));
    EXPECT_THROW(push_module(patch.get(), new FailingConnect(&deleted)), std::bad_alloc);
    // The failed module is deleted, removed as a reader, and the count stays at 1.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(patch->mCount, 1);
    EXPECT_TRUE(src->mOutput->mReaders.empty());
}

TEST_F(Module_PatchTest, SourcesAreRefusedWithAWarning)
{
    qvx_test::MessageCapture capture;
    std::unique_ptr<Module_Patch> patch(new_patch(new NumberSource(1)));
    NumberSource second(1);
    // A stack object that is refused and not taken: its count stays 0, so nothing tries to delete
    // it.
    push_module(patch.get(), &second);
    EXPECT_EQ(patch->mCount, 1);
    EXPECT_EQ(second.mRefCount, 0);
    EXPECT_THAT(capture.output(), HasSubstr(LookupMessage("patch:nothead")));
}

TEST_F(Module_PatchTest, PopDeletesOnlyUnsharedModules)
{
    int deleted = 0;
    std::unique_ptr<Module_Patch> patch(new_patch(new NumberSource(1)));
    auto* a = new Counted(&deleted);
    push_module(patch.get(), a);
    {
        Module_Patch other(new NumberSource(1));
        // other appends patch's modules, which raises a's count to 2.
        other.push_back(patch.get());
        EXPECT_EQ(a->mRefCount, 2);
        // Popping a shared module only drops this patch's reference; a is deleted when other goes
        // out of scope.
        pop_module(patch.get());
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(patch->mCount, 1);
    }
    EXPECT_EQ(deleted, 1);
    // The first pop removes the source; the second, on an empty patch, is expected to leave the
    // count at 0.
    pop_module(patch.get());
    pop_module(patch.get());
    EXPECT_EQ(patch->mCount, 0);
}

TEST_F(Module_PatchTest, AddPatchRefusals)
{
    Mixer mixer;
    PassThrough notMixer;
    std::unique_ptr<Module_Patch> left(new_patch(new NumberSource(1, 8)));
    std::unique_ptr<Module_Patch> right(new_patch(new NumberSource(1, 8)));
    std::unique_ptr<Module_Patch> wide(new_patch(new NumberSource(1, 10)));
    Module_Patch empty(new NumberSource(1));
    // Popping the only module leaves an empty patch.
    pop_module(&empty);
    EXPECT_THAT(thrownMessage([&] { add_patch(&notMixer, left.get(), right.get(), false); }),
                HasSubstr(LookupMessage("patch:nomixer")));
    EXPECT_THAT(thrownMessage([&] { add_patch(&mixer, &empty, right.get(), false); }),
                HasSubstr(LookupMessage("patch:mix_patch_empty")));
    EXPECT_THAT(thrownMessage([&] { add_patch(&mixer, left.get(), wide.get(), false); }),
                HasSubstr(LookupMessage("patch:outsizedifferent")));
    // After the refusals the right patch still holds only its head.
    EXPECT_EQ(right->mCount, 1);
}

TEST_F(Module_PatchTest, AddPatchJoinsRightLeftAndTheMixer)
{
    auto* r = new NumberSource(1, 10);
    auto* l0 = new NumberSource(1, 10);
    r->mOutput->mSampleRate = 1000;
    std::unique_ptr<Module_Patch> right(new_patch(r));
    std::unique_ptr<Module_Patch> left(new_patch(l0));
    auto* ln = new PassThrough();
    push_module(left.get(), ln);
    auto* mixer = new Mixer();
    // add_patch returns the right patch, now holding r, the left modules and the mixer in that
    // order; the mixer's second input is the left chain's last output.
    EXPECT_EQ(add_patch(mixer, left.get(), right.get(), false), right.get());
    ASSERT_EQ(right->mCount, 4);
    EXPECT_EQ(right->mModules[0].get(), r);
    EXPECT_EQ(right->mModules[1].get(), l0);
    EXPECT_EQ(right->mModules[2].get(), ln);
    EXPECT_EQ(right->mModules[3].get(), mixer);
    EXPECT_EQ(mixer->mInput2, ln->mOutput);
    EXPECT_EQ(mixer->mKind, 4);
    EXPECT_EQ(mixer->mSpectrumLength, 8);
    // Sample rate 1000 over spectrum length 8 gives a bin width of 125.
    EXPECT_DOUBLE_EQ(mixer->mBinWidth, 125.0);
    ASSERT_NE(mixer->mOutput, nullptr);
    EXPECT_EQ(mixer->mOutput->mConnLimit, 10);
    EXPECT_EQ(mixer->mOutput->mWriter, mixer);
    ASSERT_NE(r->mHeaderOut, nullptr);
    // The left head's header input is the right head's header output.
    EXPECT_EQ(l0->mHeaderIn, r->mHeaderOut);
    EXPECT_THAT(std::vector<Module*>(ln->mOutput->mReaders.begin(), ln->mOutput->mReaders.end()),
                testing::Contains(mixer));
}

TEST_F(Module_PatchTest, IdentityAndInfo)
{
    Mixer mixer;
    ThreadConnect connector(nullptr, "tc", 0, 0);
    // matchesType returns the module itself for its own type ID and nullptr for any other.
    EXPECT_EQ(mixer.matchesType(Module_Mixer::mMixerID), &mixer);
    EXPECT_EQ(mixer.matchesType(ThreadConnect::mThreadConnectID), nullptr);
    EXPECT_EQ(connector.matchesType(ThreadConnect::mThreadConnectID), &connector);
    EXPECT_EQ(connector.matchesType(Module_Mixer::mMixerID), nullptr);

    qvx_test::MessageCapture capture;
    mixer.info();
    // info on this mixer prints the unknown-module message and the module's name.
    EXPECT_THAT(capture.output(), HasSubstr(LookupMessage("module:unknown")));
    EXPECT_THAT(capture.output(), HasSubstr("mixer")) << capture.output();
}

TEST_F(Module_PatchTest, VoidModulePassesFramesAndTheEnd)
{
    std::unique_ptr<Module_Patch> patch(new_patch(new NumberSource(2)));
    auto* shortcut = new VoidModule(nullptr, 0, 0);
    push_module(patch.get(), shortcut);
    Module* src = patch->mModules[0].get();
    EXPECT_EQ(shortcut->mOutput->mWriter, shortcut);
    // The void module gets its own output, separate from the source's, and copies frames into it:
    // 0, then 1.
    EXPECT_NE(shortcut->mOutput, src->mOutput);
    src->run(true);
    EXPECT_EQ(shortcut->run(true), 0);
    EXPECT_EQ(shortcut->mOutput->mBD[0], 0.f);
    src->run(true);
    EXPECT_EQ(shortcut->run(true), 0);
    EXPECT_EQ(shortcut->mOutput->mBD[0], 1.f);
    src->run(true);
    // By the third frame the source has ended, and the void module passes the end on as -1.
    EXPECT_EQ(shortcut->run(true), -1);
}

} // namespace
