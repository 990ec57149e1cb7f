/*
 * Implements the segment queue's records and commands. A message thread takes a record, fills it
 * and pushes it on the commands stack. The audio thread links appended records into its own
 * head/tail list and pushes the records it has finished with onto recycled. record then refills
 * spare from recycled under spareLock.
 */
#include "SegmentQueue.h"

#include <utility>

namespace maxqvx {

namespace {

void freeList(PlaySegment* s)
{
    while (s != nullptr)
        delete std::exchange(s, s->next);
}

} // namespace

SegmentQueue::~SegmentQueue()
{
    freeList(commands.takeAll());
    freeList(recycled.takeAll());
    freeList(spare);
    freeList(head);
}

PlaySegment* SegmentQueue::record()
{
    std::lock_guard guard(spareLock);
    if (spare == nullptr)
        spare = recycled.takeAll();
    if (spare == nullptr)
        return new PlaySegment;
    PlaySegment* s = std::exchange(spare, spare->next);
    *s = PlaySegment {};
    return s;
}

void SegmentQueue::push(PlaySegment* command)
{
    command->next = nullptr;
    commands.push(command);
}

void SegmentQueue::append(double begin, double end, double stretch, bool loop)
{
    PlaySegment* s = record();
    s->begin = begin;
    s->end = end;
    s->stretch = stretch;
    s->loop = loop ? 1 : 0;
    push(s);
}

void SegmentQueue::clear()
{
    PlaySegment* c = record();
    c->kind = PlaySegment::Kind::Clear;
    push(c);
}

void SegmentQueue::next()
{
    PlaySegment* c = record();
    c->kind = PlaySegment::Kind::Next;
    push(c);
}

void SegmentQueue::enqueue(PlaySegment* segment)
{
    segment->next = nullptr;
    if (tail != nullptr)
        tail->next = segment;
    else
        head = segment;
    tail = segment;
}

PlaySegment* SegmentQueue::takeOldest()
{
    PlaySegment* s = head;
    if (s == nullptr)
        return nullptr;
    head = s->next;
    if (head == nullptr)
        tail = nullptr;
    s->next = nullptr;
    return s;
}

void SegmentQueue::putBack(PlaySegment* first, PlaySegment* last)
{
    if (first == nullptr)
        return;
    // The chain goes in front: putting back a, b onto a queue holding c gives a, b, c.
    last->next = head;
    if (head == nullptr)
        tail = last;
    head = first;
}

void SegmentQueue::releaseQueued()
{
    while (PlaySegment* s = takeOldest())
        recycled.push(s);
}

} // namespace maxqvx
