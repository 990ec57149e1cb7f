/*
 * Keeps two rings, up to 64 segments and 256 markers, each indexed from an oldest slot and a
 * count, so the oldest goes when full. Records taken off the SegmentQueue are owned here until
 * dropped, which releases them, or until putBackAfter returns them to the queue's front. As
 * segments are read, the audio thread calls switched or skipped, calls marked for each scheduled
 * marker, calls heard per block, and calls restart, jumped or putBackAfter when the run changes.
 * indexAt, the newest segment starting at or before a feed index, underlies heard, segmentAt and
 * putBackAfter.
 */
#include "PlayedSegments.h"

#include <utility>

namespace maxqvx {

PlayedSegments::PlayedSegments(SegmentQueue& queue) : queue(queue) {}

PlayedSegments::~PlayedSegments()
{
    dropSegments();
}

void PlayedSegments::dropSegments()
{
    while (segmentCount > 0)
        dropOldestSegment();
}

void PlayedSegments::dropOldestSegment()
{
    // Releases the segment's record and every empty record chained after it, then clears the slot.
    Segment& s = segment(0);
    if (s.record != nullptr)
        queue.release(s.record);
    while (PlaySegment* skipped = s.skippedFirst) {
        s.skippedFirst = skipped->next;
        queue.release(skipped);
    }
    s = {};
    // The ring wraps: after slot 63, slot 0 is oldest.
    oldestSegment = (oldestSegment + 1) % kSegments;
    --segmentCount;
}

void PlayedSegments::dropOldestMarker()
{
    oldestMarker = (oldestMarker + 1) % kMarkers;
    --markerCount;
}

void PlayedSegments::restart(int32_t position, const SegmentValues& current)
{
    // Only restart forgets the markers; jumped keeps them, so a later run can still take them
    // back.
    markerCount = 0;
    jumped(0, position, current);
}

void PlayedSegments::jumped(int64_t start, int32_t position, const SegmentValues& current)
{
    dropSegments();
    switched(start, position, current, nullptr);
}

void PlayedSegments::switched(int64_t start, int32_t position, const SegmentValues& values, PlaySegment* record)
{
    // More segments within one latency than are kept: the oldest is
    // forgotten, and a new run goes on at the oldest kept at the earliest.
    if (segmentCount == kSegments)
        dropOldestSegment();
    segment(segmentCount++) = {start, position, values, record, nullptr, nullptr};
}

void PlayedSegments::skipped(PlaySegment* record)
{
    // An empty segment with nothing before it to follow is released at once.
    record->next = nullptr;
    if (segmentCount == 0) {
        queue.release(record);
        return;
    }
    Segment& s = segment(segmentCount - 1);
    (s.skippedLast != nullptr ? s.skippedLast->next : s.skippedFirst) = record;
    s.skippedLast = record;
}

void PlayedSegments::marked(int64_t at, int64_t serial)
{
    if (markerCount == kMarkers)
        dropOldestMarker();
    // A full ring drops its oldest marker, which segmentAt can then no longer return.
    markers[(oldestMarker + markerCount++) % kMarkers] = {at, serial};
}

int PlayedSegments::indexAt(double index) const
{
    // Scans from the newest and stops at 0: with starts 0, 100 and 250, index 180 gives 1, and an
    // index before every start gives 0.
    int i = segmentCount - 1;
    while (i > 0 && static_cast<double>(segment(i).start) > index)
        --i;
    return i;
}

void PlayedSegments::heard(double index)
{
    // Drops as many oldest segments as stand before the heard one, always keeping one.
    for (int i = indexAt(index); i > 0 && segmentCount > 1; --i)
        dropOldestSegment();
    while (markerCount > 0 && static_cast<double>(markers[oldestMarker].at) <= index)
        dropOldestMarker();
}

bool PlayedSegments::segmentAt(double index, Heard& heard) const
{
    if (segmentCount == 0)
        return false;
    int const i = indexAt(index);
    heard.start = segment(i).start;
    heard.position = segment(i).position;
    heard.values = segment(i).values;
    // Not newest when empty segments were read past after it.
    heard.newest = i == segmentCount - 1 && segment(i).skippedFirst == nullptr;
    heard.firstMarker = -1;
    for (int m = 0; m < markerCount; ++m) {
        const Marker& marker = markers[(oldestMarker + m) % kMarkers];
        // Markers lie in scheduling order, so the first past the index is the oldest not yet
        // heard.
        if (static_cast<double>(marker.at) > index) {
            heard.firstMarker = marker.serial;
            break;
        }
    }
    return true;
}

void PlayedSegments::putBackAfter(double index)
{
    // The heard segment keeps its record, and only its empty followers go back. Each later segment
    // gives its record, then its empty ones, in read order.
    int const heardAt = indexAt(index);
    PlaySegment* first = nullptr;
    PlaySegment* last = nullptr;
    // Appends the records from..to, already linked, to the chain put back.
    auto append = [&](PlaySegment* from, PlaySegment* to) {
        if (from == nullptr)
            return;
        (last != nullptr ? last->next : first) = from;
        last = to;
        last->next = nullptr;
    };
    for (int i = heardAt; i < segmentCount; ++i) {
        Segment& s = segment(i);
        if (i > heardAt) {
            PlaySegment* const record = std::exchange(s.record, nullptr);
            append(record, record);
        }
        append(std::exchange(s.skippedFirst, nullptr), std::exchange(s.skippedLast, nullptr));
    }
    queue.putBack(first, last);
    // The records were moved out first, so dropping the segments releases none of them.
    dropSegments();
    markerCount = 0;
}

} // namespace maxqvx
