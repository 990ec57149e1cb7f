#pragma once

// The queue of segments that the player plays after the current one. The
// audio thread alone owns the queue itself; the message threads change it
// only through commands it takes at the start of a block, and it hands the
// records it is done with back to them, so that no thread ever frees a
// record another thread may be reading and the audio thread never frees.

#include "LockFreeStack.h"

#include <cstdint>
#include <mutex>

namespace maxqvx {

// One queued segment (`_play_segment`), or a command carrying one.
struct PlaySegment {
    enum class Kind : int32_t { Append, Clear, Next };

    double begin = 0;
    double end = 0;
    double stretch = -1;
    int32_t loop = 0;
    Kind kind = Kind::Append;
    PlaySegment* next = nullptr;
};

class SegmentQueue {
public:
    SegmentQueue() = default;
    SegmentQueue(const SegmentQueue&) = delete;
    SegmentQueue& operator=(const SegmentQueue&) = delete;
    // Only once the audio thread no longer runs for the object.
    ~SegmentQueue();

    // Message threads.
    void append(double begin, double end, double stretch, bool loop);
    void clear();
    void next();

    // Audio thread: applies the commands in the order they were given; a
    // "next" that finds a queued segment hands it to startNext and then
    // returns it to the message side.
    template <class StartNext>
    void applyCommands(StartNext startNext)
    {
        for (PlaySegment* c = commands.takeAll(); c != nullptr;) {
            PlaySegment* following = c->next;
            switch (c->kind) {
            case PlaySegment::Kind::Append:
                enqueue(c);
                break;
            case PlaySegment::Kind::Clear:
                releaseQueued();
                recycled.push(c);
                break;
            case PlaySegment::Kind::Next:
                if (PlaySegment* s = takeOldest()) {
                    startNext(*s);
                    recycled.push(s);
                }
                recycled.push(c);
                break;
            }
            c = following;
        }
    }
    // Audio thread: the oldest queued segment, off the queue, or null. The
    // caller gives it back with release.
    PlaySegment* takeOldest();
    void release(PlaySegment* segment) { recycled.push(segment); }
    // Audio thread: puts a chain of records taken before back in front of
    // the queue, first to last as they were taken.
    void putBack(PlaySegment* first, PlaySegment* last);

private:
    PlaySegment* record();
    void push(PlaySegment* command);
    void enqueue(PlaySegment* segment);
    void releaseQueued();

    LockFreeStack<PlaySegment> commands; // message threads -> audio thread
    LockFreeStack<PlaySegment> recycled; // audio thread -> message threads
    std::mutex spareLock;                // message threads only
    PlaySegment* spare = nullptr;        // recycled records ready for reuse
    PlaySegment* head = nullptr;         // audio thread: the queue, oldest first
    PlaySegment* tail = nullptr;
};

} // namespace maxqvx
