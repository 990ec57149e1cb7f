#include "dsp/AudioFilePlayer.h"

#include "LogCapture.h"
#include "PlayerTestSupport.h"
#include "AllocationCounter.h"
#include "TestEnvironment.h"
#include "WaitCounter.h"
#include "common/FixedText.h"
#include "concurrency/ConcurrentListenerList.h"
#include "files/File.h"
#include "osc/OscMessage.h"
#include "osc/OscSnapshotManager.h"
#include "concurrency/ScopedLock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

using namespace player_test;
using Kind = RecordingListener::Report;

namespace {

constexpr unsigned int blockSize = 512;
constexpr uint64_t fileFrames = 400000;

// Runs work on its own thread. A step that never returned would hang the
// test, so the wait is bounded; the gate is opened either way.
template <typename Work>
bool finishesWhileTheReadWaits(ReaderControl& control, Work&& work)
{
    auto done = std::async(std::launch::async, std::forward<Work>(work));
    bool const finished = done.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    if (!finished)
        control.openGate();
    done.wait();
    return finished;
}

class AudioFilePlayerThreadTest : public testing::Test {
protected:
    AudioFilePlayerThreadTest()
    {
        player->Configure(48000.0, blockSize, true);
        player->AddListener(&listener);
        path = writeSoundFile(dir / "long.wav", 1, fileFrames, 48000).string();
    }

    // Lets the buffering thread fill a part of the ring, then holds its next
    // read at the closed gate: the ring is far from full, so that read comes
    // without any block played, and the ring holds frames to play meanwhile.
    void holdTheNextRead()
    {
        listener.waitForFillLevel(10.0);
        control->closeGate(std::this_thread::get_id());
        control->waitUntilAReadWaits();
    }

    testing_support::TempDir dir;
    LogCapture quiet;
    std::shared_ptr<ReaderControl> control = std::make_shared<ReaderControl>();
    RecordingListener listener;
    std::unique_ptr<TestPlayer> player = std::make_unique<TestPlayer>(1, 192000, control);
    std::string path;
};

} // namespace

// The buffering thread is held inside a read, with the reader lock: the audio
// step goes on without it, plays what the ring holds, then silence, and once
// the read returns it carries on with the next frame of the file.
TEST_F(AudioFilePlayerThreadTest, TheAudioStepNeverWaitsForTheDisk)
{
    player->OpenAudioFile(kvx::File(path));
    player->PlayWhole();
    holdTheNextRead();

    Output output;
    bool const finished = finishesWhileTheReadWaits(*control, [&] {
        // Until the ring is empty and a while longer.
        for (int silentBlocks = 0; silentBlocks < 20;) {
            appendBlocks(output, *player, 1, blockSize);
            silentBlocks = output.channels[0].back() == 0.0f ? silentBlocks + 1 : 0;
        }
    });
    ASSERT_TRUE(finished) << "an audio block waited for the disk";
    EXPECT_GE(output.nonSilent(0).size(), 19200u);
    // The ring read empty is empty, not full, and the position holds still.
    std::vector<double> const fill = listener.values(Kind::buffering);
    ASSERT_FALSE(fill.empty());
    EXPECT_EQ(fill.back(), 0.0);
    std::vector<float> const& position = output.position();
    EXPECT_EQ(position[position.size() - 1], position[position.size() - 1 - 10 * blockSize]);

    control->openGate();
    // Blocks until the file has been played through.
    for (int block = 0; block < 1000000 && player->IsPlaying(); ++block)
        appendBlocks(output, *player, 1, blockSize);
    EXPECT_FALSE(player->IsPlaying());
    std::vector<float> const played = output.nonSilent(0);
    ASSERT_EQ(played.size(), fileFrames) << "no frame skipped or repeated";
    for (uint64_t f = 0; f < fileFrames; ++f)
        ASSERT_EQ(played[f], expectedSample(f, 0)) << f;
    EXPECT_EQ(listener.count(Kind::end), 1);
}

// A reader that sleeps at every read falls behind an audio thread that runs
// blocks back to back: what it has not delivered yet is silence, and the file
// still comes out whole, in order and once.
TEST_F(AudioFilePlayerThreadTest, ASleepingReaderGivesSilenceUntilItCatchesUp)
{
    constexpr uint64_t frames = 60000;
    control->setDelay(std::chrono::milliseconds(5));
    player->OpenAudioFile(kvx::File(writeSoundFile(dir / "short.wav", 1, frames, 48000).string()));
    player->PlayWhole();
    kvx::AudioBuffer<float> out(2, blockSize);
    kvx::AudioBuffer<float> in(0, blockSize);
    std::vector<float> played;
    long silentBlocks = 0;
    while (player->IsPlaying()) {
        player->Perform(out, in);
        size_t const before = played.size();
        for (float const sample : std::span(out.GetReadPointer(0), blockSize))
            if (sample != 0.0f)
                played.push_back(sample);
        silentBlocks += played.size() == before ? 1 : 0;
    }
    EXPECT_GT(silentBlocks, 1) << "the reader never fell behind";
    ASSERT_EQ(played.size(), frames);
    for (uint64_t f = 0; f < frames; ++f)
        ASSERT_EQ(played[f], expectedSample(f, 0)) << f;
    EXPECT_EQ(listener.count(Kind::end), 1);
}

// A start on another thread holds the transport while it waits for the
// reader: the audio step plays silence meanwhile instead of waiting too.
TEST_F(AudioFilePlayerThreadTest, AControlOperationWaitingForTheDiskDoesNotHoldUpTheAudio)
{
    player->OpenAudioFile(kvx::File(path));
    player->PlayWhole();
    holdTheNextRead();

    auto start = std::async(std::launch::async, [&] { player->PlayWhole(); });
    bool const finished = finishesWhileTheReadWaits(*control, [&] {
        Output duringStart;
        appendBlocks(duringStart, *player, 50, blockSize);
    });
    EXPECT_TRUE(finished);
    control->openGate();
    start.get();
    EXPECT_TRUE(player->IsPlaying());
    Output const restarted = runBlocks(*player, 1, blockSize);
    EXPECT_EQ(restarted.channels[0][0], expectedSample(0, 0));
}

// Destruction stops the buffering thread cooperatively and waits for the read
// it is in; only then does the reader go.
TEST_F(AudioFilePlayerThreadTest, TheReaderOutlivesTheReadInProgress)
{
    player->OpenAudioFile(kvx::File(path));
    control->closeGate(std::this_thread::get_id());
    control->waitUntilAReadWaits();

    std::promise<void> began;
    player->onDestruction = [&began] { began.set_value(); };
    std::thread destroyer([this] { player.reset(); });
    began.get_future().wait();
    EXPECT_EQ(control->readersDestroyed(), 0);
    control->openGate();
    destroyer.join();
    EXPECT_FALSE(control->readerDestroyedWhileReading());
    EXPECT_EQ(control->readersDestroyed(), 1);
}

// Control from the host's thread, queued messages, listener changes and a slow
// disk, all while the audio thread plays; ThreadSanitizer watches. Every
// queued message runs, in order, and none fails.
TEST_F(AudioFilePlayerThreadTest, ControlWhileTheAudioThreadPlays)
{
    struct ErrorCount : kvx::HostNotifier::Listener {
        void Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const& kind, kvx::String const&) override
        {
            if (kind == kvx::HostNotifier::Notification::error)
                ++errors;
        }
        std::atomic<int> errors{0};
    } posted;
    player->AddHostListener(&posted);
    control->setDelay(std::chrono::milliseconds(1));
    std::string const wide = writeSoundFile(dir / "wide.wav", 3, 60000, 44100).string();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        kvx::AudioBuffer<float> out(2, blockSize);
        kvx::AudioBuffer<float> in(0, blockSize);
        while (!stop.load()) {
            player->Perform(out, in);
            ++blocks;
        }
    });
    auto queued = [this](char const* address, auto... arguments) {
        kvx::OscMessage message{kvx::OscAddressPattern(address)};
        (message.Add(arguments), ...);
        player->ProcessOsc(message, kvx::MessageFlag::normal, true);
    };
    RecordingListener passing;
    kvx::StringArray lines;
    for (int round = 0; round < 4; ++round) {
        player->OpenAudioFile(kvx::File(round % 2 == 0 ? path : wide));
        player->PlayWhole();
        queued("/seek", 20.0);
        queued("/loop", 1);
        player->AddListener(&passing);
        player->Seek(5.0, 30.0);
        queued("/pause");
        queued("/resume");
        player->GetStateAsOscBundle();
        player->PrintInfos(lines);
        queued("/report");
        player->RemoveListener(&passing);
        queued("/loop", 0);
        queued("/open", kvx::String(round % 2 == 0 ? wide.c_str() : path.c_str()));
        queued("/start");
        // Let the audio thread run the queue before the next round.
        long const before = blocks.load();
        while (blocks.load() < before + 20)
            std::this_thread::yield();
    }
    // On a loaded machine the last round's queue may still be running after
    // its 20 blocks: let the audio thread finish it before stopping.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((listener.dumpedMessages("/played/total").size() < 4u || player->IsLooping()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 80);
    // One counters report per round, and the last round's "/loop 0" was the last word.
    EXPECT_EQ(listener.dumpedMessages("/played/total").size(), 4u);
    EXPECT_FALSE(player->IsLooping());
    // The buffering thread may still be opening the last round's file, and
    // reports from there: host listeners are not removed while a thread of
    // the player can report, so the errors are counted once it has stopped.
    player.reset();
    EXPECT_EQ(posted.errors.load(), 0);
}

TEST(ConcurrentListenerList, ARemovedListenerIsNotCalledOnceRemoveHasReturned)
{
    struct Probe {
        std::atomic<bool> removed{false};
        std::atomic<long> lateCalls{0};
        std::atomic<long> calls{0};
        void call()
        {
            ++calls;
            // A call that lasts: one still running when Remove returns would see the flag.
            std::this_thread::yield();
            if (removed.load())
                ++lateCalls;
        }
    };
    kvx::ConcurrentListenerList<Probe> list;
    Probe kept;
    Probe moving;
    list.Add(&kept);
    list.Add(&kept);
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&] {
            while (!stop.load())
                list.ForEach([](Probe& probe) { probe.call(); });
        });
    for (int i = 0; i < 2000 || kept.calls.load() < 20000; ++i) {
        moving.removed = false;
        list.Add(&moving);
        list.Remove(&moving);
        moving.removed = true;
    }
    stop = true;
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(moving.lateCalls.load(), 0);
    EXPECT_GT(kept.calls.load(), 0);
}

// While DSP runs, messages wait for the audio step. With the buffering thread
// held inside a read (and the reader lock), the step's seeks, starts and
// opens neither wait, nor allocate, nor open a file: a seek is set up by a
// later block, silent until then, and the file to open goes to the
// buffering thread, which opens it once its read is done.
TEST_F(AudioFilePlayerThreadTest, QueuedMessagesOfTheAudioStepNeitherWaitNorAllocateNorOpen)
{
    CountingListener counting;
    std::string const other = writeSoundFile(dir / "other.wav", 1, 1000, 48000).string();
    player->OpenAudioFile(kvx::File(path));
    player->PlayWhole();
    holdTheNextRead();
    player->RemoveListener(&listener);
    player->AddListener(&counting);
    kvx::OscMessage seek{kvx::OscAddressPattern("/seek")};
    seek.Add(1000.0f);
    kvx::OscMessage open{kvx::OscAddressPattern("/filename")};
    open.Add(kvx::String(other));
    for (kvx::OscMessage const& message : {seek, kvx::OscMessage(kvx::OscAddressPattern("/start")), seek, open})
        player->ProcessOsc(message, kvx::MessageFlag::normal, true);

    long allocations = -1;
    kvx::AudioBuffer<float> out(2, blockSize);
    kvx::AudioBuffer<float> in(0, blockSize);
    bool const finished = finishesWhileTheReadWaits(*control, [&] {
        testing_support::AllocationCounter counter;
        for (int block = 0; block < 20; ++block)
            player->Perform(out, in);
        allocations = counter.count();
    });
    ASSERT_TRUE(finished) << "an audio block waited for the reader lock";
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(control->reads().empty());
    EXPECT_GT(counting.calls.load(), 0);

    // Once the read returns, the buffering thread opens the file asked for.
    control->openGate();
    kvx::StringArray lines;
    for (int tries = 0; tries < 2000; ++tries) {
        player->PrintInfos(lines);
        if (lines.Size() > 0 && lines[0].Contains(kvx::String("other.wav")))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(lines.Size(), 0u);
    EXPECT_TRUE(lines[0].Contains(kvx::String("other.wav"))) << lines[0];
    player->RemoveListener(&counting);
}

namespace {

// The host's deferral to the main thread: the test's thread plays the main thread.
struct MainThreadCalls : kvx::OscInterface::MainThreadCaller {
    void CallSoon() noexcept override { ++calls; }
    std::atomic<int> calls{0};
};

} // namespace

// Ten seconds of playback, block after block, with every kind of message the
// audio step runs queued between blocks: starts, pauses, seeks by time and by
// marker, loops, "/filename", snapshot recalls (whose state opens a file) and
// the replies; the messages it hands to the main thread (a snapshot stored
// or named, the posts) and the failures it reports. Meanwhile the disk is
// slow (the buffering thread holds the reader lock through each read) and the
// snapshot window holds the snapshot manager's lock. The audio step
// allocates nothing and never waits.
TEST_F(AudioFilePlayerThreadTest, TenSecondsOfEveryMessageKindNeitherAllocateNorWait)
{
    std::string const marked =
        writeAiffWithMarkers(dir / "marked.aiff", 1, 96000, {{1, 1000, "one"}, {2, 50000, "two"}});
    kvx::OscSnapshotManager& snapshots = player->GetSnapshotManager();
    // Whatever the buffering thread has opened when a marker seek runs has
    // the markers: a refused message would be reported, and that allocates.
    player->OpenAudioFile(kvx::File(marked));
    snapshots.AddNewSnapshot(true);
    player->ProcessOsc(kvx::OscMessage::CreateFromText("/loop 1"), kvx::MessageFlag::normal, false);
    snapshots.AddNewSnapshot(true);
    player->PlayWhole();
    CountingListener counting;
    player->RemoveListener(&listener);
    player->AddListener(&counting);
    control->setDelay(std::chrono::milliseconds(2));

    std::vector<kvx::OscMessage> messages;
    for (std::string const& text : std::vector<std::string>{"/seek 1000", "/pause", "/resume", "/seek/marker/byid 2", "/switch", "/switch", "/seek 200 1500",
          "/seek/marker/bylabel \"one\"", "/report", "/getmetadata", "/dump/metadata", "/snapshot/1/recall",
          "/start", "/snapshot/*/recall", "/loop 0", "/filename \"" + marked + "\"", "/stop", "/start", "/loop 1",
          "/snapshot/1/store", "/snapshot/2/name \"two\"", "/post/state", "/dsp/post", "/snapshot/1/recall",
          "/nothing 1", "/verbose \"loud\"", "/snapshot/9/recall"})
        messages.push_back(kvx::OscMessage::CreateFromText(kvx::String(text)));
    MainThreadCalls mainThread;
    player->SetMainThreadCaller(&mainThread);

    std::atomic<bool> stop{false};
    std::thread window([&] {
        while (!stop.load()) {
            kvx::ScopedLock const hold(snapshots.GetLock());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    kvx::AudioBuffer<float> out(2, blockSize);
    kvx::AudioBuffer<float> in(0, blockSize);
    long allocations = 0;
    long waits = 0;
    int heldMessagesRun = 0;
    constexpr long blocks = 10 * 48000 / blockSize;
    for (long block = 0; block < blocks; ++block) {
        if (block % 8 == 0)
            player->ProcessOsc(messages[static_cast<size_t>(block / 8) % messages.size()], kvx::MessageFlag::normal,
                               true);
        {
            testing_support::AllocationCounter allocated;
            testing_support::WaitCounter waited;
            player->Perform(out, in);
            allocations += allocated.count();
            waits += waited.count();
        }
        // This thread is the main thread too.
        if (mainThread.calls.exchange(0) > 0) {
            player->RunHeldMessage();
            ++heldMessagesRun;
        }
        // About real time: the slow disk keeps up, and the window's lock is held meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    stop = true;
    window.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(waits, 0);
    EXPECT_GT(counting.calls.load(), static_cast<int>(blocks / 8));
    EXPECT_GE(heldMessagesRun, 4);
    player->SetMainThreadCaller(nullptr);
    player->RemoveListener(&counting);
}

namespace {

// The host's audio thread in place: it runs one block when asked, and what
// that block allocates and the locks it takes are counted there.
class AudioThread {
public:
    struct Cost {
        long allocations = 0;
        long locks = 0;
    };

    explicit AudioThread(kvx::AudioFilePlayer& player)
        : player(player), thread([this] { loop(); })
    {
    }
    ~AudioThread()
    {
        {
            std::lock_guard const guard(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    Cost runBlock()
    {
        std::unique_lock lock(mutex);
        ++asked;
        changed.notify_all();
        changed.wait(lock, [this] { return done == asked; });
        return last;
    }

    // A block leaves the queue to the next one while another thread holds
    // the transport (the buffering thread opening the file a recall asked
    // for): blocks run until `happened` holds, their costs summed.
    template <typename Condition>
    Cost runBlocksUntil(Condition&& happened)
    {
        Cost total;
        for (int block = 0; block < 1000 && !happened(); ++block) {
            Cost const cost = runBlock();
            total.allocations += cost.allocations;
            total.locks += cost.locks;
        }
        return total;
    }

    std::thread::id id() const { return thread.get_id(); }

private:
    void loop()
    {
        kvx::AudioBuffer<float> out(2, blockSize);
        kvx::AudioBuffer<float> in(0, blockSize);
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || asked > done; });
            if (stopping)
                return;
            lock.unlock();
            Cost cost;
            {
                testing_support::AllocationCounter allocated;
                testing_support::WaitCounter locked;
                player.Perform(out, in);
                cost = {allocated.count(), locked.locks()};
            }
            lock.lock();
            last = cost;
            ++done;
            changed.notify_all();
        }
    }

    kvx::AudioFilePlayer& player;
    std::mutex mutex;
    std::condition_variable changed;
    long asked = 0;
    long done = 0;
    bool stopping = false;
    Cost last;
    std::thread thread;
};

} // namespace

// While DSP runs, a message that only reports or stores the state holds the
// audio thread's queue: the main thread runs it (the preset's file is written
// there), then the rest runs at the next block. Neither block allocates or
// takes a lock.
TEST_F(AudioFilePlayerThreadTest, MessagesForTheMainThreadCostTheAudioThreadNothing)
{
    RecordingHost host;
    player->AddHostListener(&host);
    MainThreadCalls mainThread;
    player->SetMainThreadCaller(&mainThread);
    player->OpenAudioFile(kvx::File(path));
    player->GetSnapshotManager().AddNewSnapshot(true);
    player->GetSnapshotManager().AddNewSnapshot(true);
    player->PlayWhole();
    // The fixture's listener records (and allocates): one that only counts.
    CountingListener counting;
    player->RemoveListener(&listener);
    player->AddListener(&counting);
    std::filesystem::path const preset = dir / "saved.txt";
    std::vector<std::string> const messages = {"/snapshot/1/store", "/snapshot/add", "/snapshot/add \"named\"",
        "/post/state", "/post/doc", "/dsp/post", "/preset/save \"" + preset.string() + "\"",
        "/snapshot/1/name \"first\"", "/snapshot/2/delete", "/snapshot/export \"" + (dir / "s.txt").string() + "\""};
    AudioThread audio(*player);
    audio.runBlock();
    for (std::string const& text : messages) {
        SCOPED_TRACE(text);
        // What comes after it waits for it; a recall then finds the snapshots
        // as the message left them, and still takes no lock.
        for (std::string const& queued : {text, std::string("/snapshot/1/recall"), std::string("/loop 1")})
            player->ProcessOsc(kvx::OscMessage::CreateFromText(kvx::String(queued)), kvx::MessageFlag::normal, true);
        AudioThread::Cost const held = audio.runBlocksUntil([&] { return mainThread.calls.load() > 0; });
        ASSERT_EQ(mainThread.calls.exchange(0), 1) << "not handed to the main thread";
        AudioThread::Cost const stillHeld = audio.runBlock();
        EXPECT_FALSE(player->IsLooping());
        EXPECT_FALSE(std::filesystem::exists(preset)) << "written by the audio thread";
        player->RunHeldMessage();
        AudioThread::Cost const rest = audio.runBlocksUntil([&] { return player->IsLooping(); });
        EXPECT_TRUE(player->IsLooping());
        EXPECT_EQ(held.allocations + stillHeld.allocations + rest.allocations, 0);
        EXPECT_EQ(held.locks + stillHeld.locks + rest.locks, 0);
        EXPECT_EQ(mainThread.calls.load(), 0);
        send(*player, kvx::OscMessage::CreateFromText("/loop 0"));
        if (text.starts_with("/preset/save")) {
            EXPECT_TRUE(std::filesystem::remove(preset));
        }
    }
    EXPECT_EQ(player->GetSnapshotManager().GetNumSnapshots(), 3u);
    EXPECT_EQ(player->GetSnapshotManager().GetSnapshotTitle(0).ToStdString(), "first");
    bool statusPosted = false;
    for (std::string const& post : host.posts())
        statusPosted = statusPosted || post.find("samplerate : 48") != std::string::npos;
    EXPECT_TRUE(statusPosted);
    player->SetMainThreadCaller(nullptr);
    player->RemoveHostListener(&host);
    player->RemoveListener(&counting);
}

// A snapshot stored between two changes holds the first one and not the
// second, whether the three were queued one by one or in one bundle.
TEST_F(AudioFilePlayerThreadTest, AStoreQueuedBetweenTwoChangesKeepsTheFirst)
{
    MainThreadCalls mainThread;
    player->SetMainThreadCaller(&mainThread);
    player->GetSnapshotManager().AddNewSnapshot(false);
    AudioThread audio(*player);
    std::vector<char const*> const texts = {"/loop 1", "/snapshot/1/store", "/loop 0"};
    for (bool const inOneBundle : {false, true}) {
        SCOPED_TRACE(inOneBundle ? "one bundle" : "one by one");
        kvx::OscBundle bundle;
        for (char const* text : texts) {
            if (inOneBundle)
                bundle.Add(kvx::OscMessage::CreateFromText(text));
            else
                player->ProcessOsc(kvx::OscMessage::CreateFromText(text), kvx::MessageFlag::normal, true);
        }
        if (inOneBundle)
            player->ProcessOsc(bundle, kvx::MessageFlag::normal, true);
        for (int block = 0; block < 4; ++block) {
            audio.runBlock();
            if (mainThread.calls.exchange(0) > 0)
                player->RunHeldMessage();
        }
        EXPECT_FALSE(player->IsLooping());
        kvx::OscBundle const stored = player->GetSnapshotManager().GetSnapshotContent(0);
        bool loopStored = false;
        for (unsigned long i = 0; i < stored.GetNumElements(); ++i)
            if (stored[i].GetMessage()->GetAddressPattern().GetText() == "/loop")
                loopStored = (*stored[i].GetMessage())[0].GetAsTruthValue();
        EXPECT_TRUE(loopStored);
    }
    player->SetMainThreadCaller(nullptr);
}

namespace {

// The host's console as the binding has it: a post made in place (the audio
// thread's) is copied into a fixed room, any other is kept as it comes.
class InPlaceConsole : public kvx::HostNotifier::Listener {
public:
    void Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const&, kvx::String const& text) override
    {
        std::lock_guard const guard(mutex);
        posted.push_back(text.ToStdString());
    }
    void PostInPlace(kvx::HostNotifier const&, kvx::HostNotifier::Notification const&, std::string_view text) override
    {
        if (numInPlace < inPlace.size())
            inPlace[numInPlace++].Append(text);
    }

    std::vector<std::string> takePosted()
    {
        std::lock_guard const guard(mutex);
        return std::exchange(posted, {});
    }
    std::vector<std::string> takeInPlace()
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < numInPlace; ++i)
            texts.emplace_back(inPlace[i].View());
        numInPlace = 0;
        inPlace = {};
        return texts;
    }

private:
    std::mutex mutex;
    std::vector<std::string> posted;
    std::array<kvx::FixedText, 4> inPlace;
    std::size_t numInPlace = 0;
};

} // namespace

// Failures the audio thread reports (a message nobody handles, a refused
// verbosity however long its name, a recall of no snapshot with or without
// arguments, a line a preset refuses) take neither a lock nor memory there,
// and read as when the queue runs while DSP is off; a text longer than the
// fixed room is cut after a whole character and ends with "...".
TEST_F(AudioFilePlayerThreadTest, FailuresOnTheAudioThreadAreReportedInPlace)
{
    InPlaceConsole console;
    player->AddHostListener(&console);
    player->GetSnapshotManager().AddNewSnapshot(false);
    CountingListener counting;
    player->RemoveListener(&listener);
    player->AddListener(&counting);
    std::string const longText(600, 'e');
    // The cut falls on the second byte of the "\xc3\xa9" of the last one.
    std::string const straddling = std::string(481, 'e') + "\xc3\xa9" + std::string(100, 'e');
    // A line refused inside a preset: that line's failure, then the load's.
    std::filesystem::path const preset = dir / "refusing.txt";
    std::ofstream(preset) << "/loop 1\n/nothing 3\n/loop 0\n";
    std::vector<kvx::OscMessage> messages;
    for (std::string const& text : std::vector<std::string>{"/nothing/here 1 \"x\" 2.5 1e20 0.1", "/verbose \"loud\"", "/snapshot/9/recall",
             "/snapshot/9/recall 1 \"two\"", "/snapshot/2/load", "/preset/load \"" + preset.string() + "\"",
             "/nothing \"" + longText + "\"", "/nothing \"" + straddling + "\""})
        messages.push_back(kvx::OscMessage::CreateFromText(kvx::String(text)));
    // A name in quotes of its own, longer than a string keeps without memory.
    kvx::OscMessage quotedVerbosity{kvx::OscAddressPattern("/verbose")};
    quotedVerbosity.Add(kvx::String("\"a-verbosity-beyond-the-short-room\""));
    messages.push_back(quotedVerbosity);
    AudioThread audio(*player);
    audio.runBlock();
    for (kvx::OscMessage const& message : messages) {
        SCOPED_TRACE(message.ToString().ToStdString().substr(0, 40));
        player->ProcessOsc(message, kvx::MessageFlag::normal, true);
        player->ProcessOsc(kvx::OscMessage::CreateFromText("/loop 0"), kvx::MessageFlag::normal, false);
        std::vector<std::string> const atOnce = console.takePosted();
        ASSERT_FALSE(atOnce.empty());

        player->ProcessOsc(message, kvx::MessageFlag::normal, true);
        AudioThread::Cost const cost = audio.runBlock();
        EXPECT_EQ(cost.allocations, 0);
        EXPECT_EQ(cost.locks, 0);
        EXPECT_TRUE(console.takePosted().empty());
        std::vector<std::string> const inPlace = console.takeInPlace();
        ASSERT_EQ(inPlace.size(), atOnce.size());
        for (std::size_t i = 0; i < inPlace.size(); ++i) {
            if (atOnce[i].size() <= kvx::FixedText::capacity) {
                EXPECT_EQ(inPlace[i], atOnce[i]);
                continue;
            }
            std::string const& cut = inPlace[i];
            ASSERT_TRUE(cut.ends_with("..."));
            EXPECT_GE(cut.size(), kvx::FixedText::capacity - 4);
            EXPECT_TRUE(atOnce[i].starts_with(cut.substr(0, cut.size() - 3)));
            EXPECT_NE(static_cast<unsigned char>(cut[cut.size() - 4]), 0xc3) << "a character cut in two";
        }
    }
    player->RemoveHostListener(&console);
    player->RemoveListener(&counting);
}
