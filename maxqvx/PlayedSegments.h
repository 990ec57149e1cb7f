#pragma once

// The segments a run has been fed, from the one the listener hears to the
// one being read, and the markers scheduled for their ends. A new run goes
// on within the segment heard: the segments read after it are played again,
// each once, and the markers scheduled for them are taken back. A segment
// taken off the queue keeps its record here until it has been heard, so that
// it can go back in front of the queue. A jump forgets the segments before
// it but keeps their markers until heard: a new run made before the jump is
// heard goes on with the jump's target and takes back the markers of what
// it will no longer play. A queued segment with nothing in it is read past
// at once, and goes with the segment read before it, so that however many
// there are they never push out the record of the one heard. Audio thread
// only; fixed size.

#include "SegmentQueue.h"

#include <cstdint>

namespace maxqvx {

// What a segment plays with: its times in milliseconds, its loop switch and
// the stretch in force while it plays.
struct SegmentValues {
    double begin = 0;
    double end = 0;
    int32_t loop = 0;
    double stretch = 1;
};

class PlayedSegments {
public:
    // The segment a frame was fed in.
    struct Heard {
        int64_t start;       // feed index of the segment's first frame
        int32_t position;    // the buffer frame it was read from
        SegmentValues values;
        bool newest;         // no segment was read after it, not even an empty one
        int64_t firstMarker; // serial of the first marker scheduled after the frame; -1: none
    };

    // Records go back to the queue they came from.
    explicit PlayedSegments(SegmentQueue& queue);
    ~PlayedSegments();
    PlayedSegments(const PlayedSegments&) = delete;
    PlayedSegments& operator=(const PlayedSegments&) = delete;

    // A new run: forgets every segment and marker; from feed index 0 on,
    // `current` plays from buffer frame position.
    void restart(int32_t position, const SegmentValues& current);
    // A message moved the play position to buffer frame position at feed
    // index start: forgets the segments before; `current` plays from there.
    void jumped(int64_t start, int32_t position, const SegmentValues& current);
    // The play position went on to a segment taken off the queue at feed
    // index start, read from buffer frame position.
    void switched(int64_t start, int32_t position, const SegmentValues& values, PlaySegment* record);
    // A segment taken off the queue had nothing in it and was read past.
    void skipped(PlaySegment* record);
    // A marker scheduled for the frame at feed index at.
    void marked(int64_t at, int64_t serial);
    // The frames before feed index index have been heard: the segments
    // before the one it lies in, and the markers up to it, are let go.
    void heard(double index);

    // The segment the frame at feed index index lies in; for an index older
    // than the oldest segment kept (a frame played before a jump), that
    // segment. False when there is none.
    bool segmentAt(double index, Heard& heard) const;
    // Puts the segments read after the one at index, empty ones included,
    // back in front of the queue, oldest first, and forgets every segment.
    void putBackAfter(double index);

private:
    struct Segment {
        int64_t start;
        int32_t position;
        SegmentValues values;
        PlaySegment* record;
        // The empty segments read past after this one, oldest first.
        PlaySegment* skippedFirst;
        PlaySegment* skippedLast;
    };
    struct Marker {
        int64_t at;
        int64_t serial;
    };
    static constexpr int kSegments = 64;
    static constexpr int kMarkers = 256;

    Segment& segment(int i) { return segments[(oldestSegment + i) % kSegments]; }
    const Segment& segment(int i) const { return segments[(oldestSegment + i) % kSegments]; }
    int indexAt(double index) const;
    void dropSegments();
    void dropOldestSegment();
    void dropOldestMarker();

    SegmentQueue& queue;
    Segment segments[kSegments] = {};
    int oldestSegment = 0;
    int segmentCount = 0;
    Marker markers[kMarkers] = {};
    int oldestMarker = 0;
    int markerCount = 0;
};

} // namespace maxqvx
