#pragma once

// The transpositions and stretches a wrapper has been given so far, which
// its run is sized for. A message that reaches beyond them widens them on
// its own thread and has the playing run make the room they need there,
// before the audio thread can see the value: the run takes that room without
// a lock when it runs short, so the audio thread never allocates for it.

#include <mutex>

struct QVX_handleS;
struct _maxqvx;

namespace maxqvx {

class RunRoom {
public:
    // Message threads: widens the range by a transposition (cents) or a
    // stretch (0 leaves it alone), and the run's room with it when a run
    // plays. When the run cannot get the memory, the range stays as it was,
    // the console says so and the caller keeps the value out: false.
    bool widen(_maxqvx* x, double cents, double stretch);
    // The thread that makes a run, before the audio thread has it: sizes it
    // for the range given so far and the lowest transposition asked for.
    bool size(QVX_handleS* h, double lowest);

private:
    bool reserve(QVX_handleS* h, double lowest);

    struct Range {
        double lowestCents = 0;
        double highestCents = 0;
        double lowestStretch = 1;
        double highestStretch = 1;
    };

    std::mutex mutex; // message threads only
    Range range;
};

} // namespace maxqvx
