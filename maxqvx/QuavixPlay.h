#pragma once

// quavix.play~: plays segments of a buffer~ through the wrapper's run. The
// transport words are shared with the audio thread as atomics; the segment
// queue belongs to the audio thread and is changed through commands.

#include "FeedHistory.h"
#include "MaxQvx.h"
#include "PlayedSegments.h"
#include "ReferencePage.h"
#include "ScheduledMarkers.h"
#include "SegmentQueue.h"

#include <atomic>
#include <cstdint>

namespace maxqvx {
enum MarkerKind : int32_t { kNoMarker = 0, kLoopMarker, kNextMarker, kHaltedMarker, kEndMarker };
}

typedef struct _quavix_play {
    t_maxqvx wrapper;
    std::atomic<int32_t> halted;
    std::atomic<int32_t> marker_kind;
    std::atomic<int32_t> countdown;
    std::atomic<int32_t> rewind;
    std::atomic<int32_t> position;
    std::atomic<double> begin;
    std::atomic<double> end;
    std::atomic<int32_t> loop;
    maxqvx::SegmentQueue* queue; // owned
    std::atomic<double> samples_per_ms;
    float* silence;     // buffer_frames x channels zeros
    float* interleaved; // buffer_frames x channels work samples
    long buffer_frames;
    // A new run starts where the listener is: the audio thread records what
    // the run was fed, in which segments, and after each block the feed
    // index of the frame heard last (NaN: none) while the play position
    // stood at read_position.
    maxqvx::FeedHistory* history;     // owned; audio thread
    maxqvx::PlayedSegments* played;   // owned; audio thread
    maxqvx::ScheduledMarkers* markers; // owned; audio thread and scheduler
    double heard_index;               // audio thread
    int32_t read_position;            // audio thread
    std::atomic<int32_t> run_renewed; // set on the main thread when a run is made
} t_quavix_play;

// Registers the class; called once by the module's entry point.
void quavix_play_register();

void* play_init(t_symbol* s, long argc, t_atom* argv);
void play_delete(t_quavix_play* x);
void play_dsp_init(t_quavix_play* x, t_object* dsp64, short* count, double samplerate, long maxvectorsize, long flags);
void play_dsp_perform(t_quavix_play* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                      long sampleframes, long flags, void* userparam);
// Sends the kind of marker it was scheduled with (its first atom), unless the
// transport has been reset since (the stored kind is then kNoMarker) or the
// marker was taken back; its serial (the second atom) says which, and which
// markers issued before it are still waiting: they go out first.
void output_marker(t_quavix_play* x, t_symbol* s, short argc, t_atom* argv);

namespace maxqvx {
// Milliseconds to sample frames, truncated and kept inside the 32-bit range.
int32_t msToFrames(double ms, double samplesPerMs);
// Ends the current segment on the audio thread: loops, starts the next
// queued segment that holds frames or ends; returns the frames left in the
// new segment (0 at the end).
int32_t endPlaying(t_quavix_play* x, QVX_handleS* h, int32_t frames, int32_t& b, int32_t& e);
// Starts a queued segment as the current one (audio thread).
void startSegment(t_quavix_play* x, const PlaySegment& s);
// What the reference page says of the object, beside the wrapper's rows.
ObjectPage playPage();
} // namespace maxqvx
