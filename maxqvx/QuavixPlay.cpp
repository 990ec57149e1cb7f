// quavix.play~: registration, creation, the transport messages and DSP set-up.

#include "QuavixPlay.h"

#include "AttributeAtoms.h"
#include "AttributeTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

using namespace maxqvx;

namespace {

t_class* play_class = nullptr;

constexpr auto kRelaxed = std::memory_order_relaxed;
// Times have no upper limit: past the buffer~'s end means its end.
constexpr double kNoEnd = std::numeric_limits<double>::infinity();

// Gives the samples per millisecond: set from sys_getsr() at creation and from the run's sample
// rate in runCreated, so 44100 Hz gives 44.1.
double samplesPerMs(t_quavix_play* x)
{
    return x->samples_per_ms.load(kRelaxed);
}

// Writes countdown last, after rewind and halted. Putting marker_kind back to kNoMarker makes
// output_marker drop any marker still waiting from before.
void setTransport(t_quavix_play* x, int32_t rewind, int32_t halted, int32_t countdown)
{
    x->rewind.store(rewind);
    x->halted.store(halted);
    x->marker_kind.store(kNoMarker);
    x->countdown.store(countdown);
}

// Rewinds to begin only when rewind is set, which stop sets; otherwise play resumes at the current
// position. The stretch is left as it is.
void play_start(t_quavix_play* x)
{
    maxqvx_recover(&x->wrapper);
    if (x->rewind.load())
        x->position.store(msToFrames(x->begin.load(), samplesPerMs(x)));
    setTransport(x, 0, 0, 1);
}

// Sets rewind so the next start goes back to begin, and empties the queue so no appended segment
// follows.
void play_stop(t_quavix_play* x)
{
    setTransport(x, 1, 1, 1);
    x->queue->clear();
}

// Returns at once when already halted, so a pause after stop cannot clear rewind; otherwise the
// following start would resume where stop left off instead of at begin.
void play_pause(t_quavix_play* x)
{
    if (x->halted.load())
        return;
    setTransport(x, 0, 1, 1);
}

// The numbers of "play" and "append": begin, end, speed, loop; null where
// absent or not a number.
struct SegmentArgs {
    // Only the first four atoms count; slot i stays null when atom i is absent or not a number, so
    // "play 0 x 2" keeps a null end.
    const t_atom* at[4] = {};
    explicit SegmentArgs(long argc, t_atom* argv)
    {
        for (long i = 0; i < std::min(argc, 4L); ++i)
            if (isNumber(argv + i))
                at[i] = argv + i;
    }
    // Truncates toward zero, so 0.7 means off while -1.5 and 1 mean on.
    static bool loopOf(const t_atom* a) { return std::trunc(atom_getfloat(a)) != 0; }
    // One rule for "play" and "append": the stretch is 1 over the speed,
    // held to its range, so that 0 is the slowest and a negative speed the
    // fastest; not a number gives not a number, which changes no stretch.
    static double stretchOf(const t_atom* a) { return std::clamp(1.0 / atom_getfloat(a), kMinStretch, kMaxStretch); }
};

// Resets begin, end, loop and stretch to their defaults, then applies each number given. For
// example, "play 500 2000 2" at 44.1 samples per ms gives begin 500, end 2000, stretch 0.5 and
// position 22050.
void play_play(t_quavix_play* x, t_symbol*, long argc, t_atom* argv)
{
    maxqvx_recover(&x->wrapper);
    x->queue->clear();
    x->begin.store(0);
    x->end.store(kDefaultEnd);
    x->loop.store(0);
    maxqvx_set_stretch(&x->wrapper, 1);
    SegmentArgs args(argc, argv);
    if (args.at[3] != nullptr)
        x->loop.store(SegmentArgs::loopOf(args.at[3]) ? 1 : 0);
    if (args.at[2] != nullptr)
        maxqvx_set_stretch(&x->wrapper, SegmentArgs::stretchOf(args.at[2]));
    // Negative times become 0 here and for begin; there is no upper limit.
    if (args.at[1] != nullptr)
        x->end.store(std::max(0.0, atom_getfloat(args.at[1])));
    if (args.at[0] != nullptr)
        x->begin.store(std::max(0.0, atom_getfloat(args.at[0])));
    x->position.store(msToFrames(x->begin.load(), samplesPerMs(x)));
    setTransport(x, 0, 0, 1);
}

// A missing begin or end takes the same default as in play, but a missing or NaN speed becomes
// stretch -1, which queues the segment to play at the stretch then in force.
void play_append(t_quavix_play* x, t_symbol*, long argc, t_atom* argv)
{
    SegmentArgs args(argc, argv);
    double begin = args.at[0] ? std::max(0.0, atom_getfloat(args.at[0])) : 0.0;
    double end = args.at[1] ? std::max(0.0, atom_getfloat(args.at[1])) : kDefaultEnd;
    double stretch = args.at[2] ? SegmentArgs::stretchOf(args.at[2]) : -1.0;
    if (std::isnan(stretch))
        stretch = -1;
    bool loop = args.at[3] != nullptr && SegmentArgs::loopOf(args.at[3]);
    // The segment's stretch reaches the run on the audio thread: its room is made now.
    if (stretch > 0 && !x->wrapper.room->widen(&x->wrapper, 0, std::min(stretch, kMaxStretch)))
        return;
    x->queue->append(begin, end, stretch, loop);
}

// Ignored while halted, so a queued segment cannot be started between stop or pause and start.
void play_next(t_quavix_play* x)
{
    if (!x->halted.load())
        x->queue->next();
}

void play_forget(t_quavix_play* x)
{
    x->queue->clear();
}

void play_loop(t_quavix_play* x, t_symbol*, long argc, t_atom* argv)
{
    // With no argument, on is -1; a negative result from maxqvx_get_boolean means the argument was
    // invalid, and both cases leave loop unchanged.
    long on = argc > 0 ? maxqvx_get_boolean(argv) : -1;
    if (on < 0)
        object_error(&x->wrapper.header.z_ob, "missing or invalid argument for loop");
    else
        x->loop.store(on ? 1 : 0);
}

// Converts the frame position back to milliseconds: 88200 frames at 44.1 gives 2000. A rate of 0
// answers 0 rather than dividing by zero.
void sendPosition(t_quavix_play* x)
{
    t_atom a;
    double spm = samplesPerMs(x);
    atom_setfloat(&a, spm > 0 ? x->position.load() / spm : 0.0);
    outlet_anything(x->wrapper.info_outlet, gensym("position"), 1, &a);
}

void play_position(t_quavix_play* x, t_symbol*, long argc, t_atom* argv)
{
    if (argc == 0) {
        // The flag is static to the function, so it is shared by every instance and only the first
        // bare "position" in the process warns.
        static std::atomic<bool> warned {false};
        if (!warned.exchange(true))
            object_warn(&x->wrapper.header.z_ob,
                        "warning: the message 'position' without arguments is deprecated - please use 'getposition' "
                        "instead");
        sendPosition(x);
        return;
    }
    // A non-number argument is ignored without an error.
    if (!isNumber(argv))
        return;
    // Clears rewind so that a start after stop plays from this new position instead of jumping
    // back to begin.
    x->position.store(msToFrames(std::max(0.0, atom_getfloat(argv)), samplesPerMs(x)));
    x->rewind.store(0);
}

void play_getposition(t_quavix_play* x)
{
    sendPosition(x);
}

// Stores only when numberValue accepts the atoms, after passing the value through limit with the
// range 0 to infinity. Returns MAX_ERR_NONE either way.
template <std::atomic<double> t_quavix_play::*Field>
t_max_err setTime(t_quavix_play* x, void*, long argc, t_atom* argv, const char* name)
{
    double v;
    if (numberValue(&x->wrapper, argc, argv, name, v))
        (x->*Field).store(limit(&x->wrapper, v, 0, kNoEnd, name));
    return MAX_ERR_NONE;
}

t_max_err setBegin(t_quavix_play* x, void* attr, long argc, t_atom* argv)
{
    return setTime<&t_quavix_play::begin>(x, attr, argc, argv, "begin");
}

t_max_err setEnd(t_quavix_play* x, void* attr, long argc, t_atom* argv)
{
    return setTime<&t_quavix_play::end>(x, attr, argc, argv, "end");
}

// atom_alloc provides room for one atom if needed; the getter answers with the current value in
// milliseconds.
template <std::atomic<double> t_quavix_play::*Field>
t_max_err getTime(t_quavix_play* x, void*, long* argc, t_atom** argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != MAX_ERR_NONE)
        return MAX_ERR_OUT_OF_MEM;
    atom_setfloat(*argv, (x->*Field).load());
    *argc = 1;
    return MAX_ERR_NONE;
}

// Sizes the work buffers for a new run; the audio thread holds no run now.
void runCreated(t_object* self, long vectorSize, long, double samplerate)
{
    auto* x = reinterpret_cast<t_quavix_play*>(self);
    // The work buffers hold four vectors per channel: a 64-sample vector with 2 run channels gives
    // 256 frames and 512 floats.
    long const frames = 4 * vectorSize;
    size_t const count = static_cast<size_t>(frames * x->wrapper.run_channels);
    // Buffers are reallocated only when the frame count changes, but they are zeroed on every run.
    if (frames != x->buffer_frames) {
        delete[] x->silence;
        delete[] x->interleaved;
        x->silence = new float[count]();
        x->interleaved = new float[count]();
        x->buffer_frames = frames;
    }
    std::fill(x->silence, x->silence + count, 0.0f);
    std::fill(x->interleaved, x->interleaved + count, 0.0f);
    // Stored before run_renewed, whose release store makes these writes and the zeroed buffers
    // visible to a thread that reads the flag as 1 with acquire ordering.
    x->samples_per_ms.store(samplerate * 0.001);
    x->run_renewed.store(1, std::memory_order_release);
}

// Casts a function of any signature to Max's method type for the tables below.
#define M(fn) reinterpret_cast<method>(fn)

// begin and end are hidden attributes with range 0 to infinity; their custom setter and getter go
// through the atomic fields.
const AttributeRow attributes[] = {
    {.name = "begin",
     .type = "float64",
     .offset = calcoffset(t_quavix_play, begin),
     .description = "Where the current segment begins, in milliseconds.",
     .label = "Play/Loop Start Point",
     .invisible = true,
     .min = 0,
     .max = kNoEnd,
     .clamp = Clamp::limited,
     .setter = M(setBegin),
     .getter = M(getTime<&t_quavix_play::begin>)},
    {.name = "end",
     .type = "float64",
     .offset = calcoffset(t_quavix_play, end),
     .description = "Where the current segment ends, in milliseconds; the buffer~'s end when it lies beyond.",
     .label = "Play/Loop End Point",
     .invisible = true,
     .min = 0,
     .max = kNoEnd,
     .clamp = Clamp::limited,
     .setter = M(setEnd),
     .getter = M(getTime<&t_quavix_play::end>)},
};

// dsp64 is A_CANT because only the host calls it with a DSP object.
const MessageRow messages[] = {
    {.name = "dsp64", .fn = M(play_dsp_init), .argType = A_CANT, .description = "The host's DSP set-up."},
    {.name = "position",
     .fn = M(play_position),
     .argType = A_GIMME,
     .description = "With a time in milliseconds, moves the play position there; without, answers as "
                    "\"getposition\" (and says once that this form is deprecated)."},
    {.name = "getposition",
     .fn = M(play_getposition),
     .description = "Answers \"position\" with the play position in milliseconds."},
    {.name = "start",
     .fn = M(play_start),
     .description = "Plays from the current position, or from the segment's begin after \"stop\" or the end. "
                    "Keeps the stretch in force."},
    {.name = "stop",
     .fn = M(play_stop),
     .description = "Stops, forgets the queued segments, and sends \"halted\" once the sound has died away."},
    {.name = "loop", .fn = M(play_loop), .argType = A_GIMME, .description = "Switches the looping of the current segment."},
    {.name = "pause",
     .fn = M(play_pause),
     .description = "Stops at the current position, where \"start\" resumes; sends \"halted\" once the sound has "
                    "died away."},
    {.name = "play",
     .fn = M(play_play),
     .argType = A_GIMME,
     .description = "Plays a segment: begin and end in milliseconds, speed and loop, each optional. Forgets the "
                    "queued segments and sets the stretch to 1 over the speed, held to 0.01-100 (a speed of 0 is the "
                    "slowest, a negative one the fastest), or to 1 without a speed: use \"start\" to keep a "
                    "stretch set before."},
    {.name = "append",
     .fn = M(play_append),
     .argType = A_GIMME,
     .description = "Queues a segment (begin, end, speed, loop) to play after the current one, at the stretch its "
                    "speed gives as for \"play\", or at the stretch in force without a speed; \"next\" is sent "
                    "when it starts."},
    {.name = "next", .fn = M(play_next), .description = "Starts the oldest queued segment at once, while playing."},
    {.name = "forget", .fn = M(play_forget), .description = "Forgets the queued segments."},
};

} // namespace

namespace maxqvx {

ObjectPage playPage()
{
    return {.name = "quavix.play~",
            .summary = "Plays the samples of a buffer~ through a phase vocoder: it loops or sequences segments of "
                       "the buffer, transposes and stretches them, and preserves their spectral envelope, transients, "
                       "wave form and stereo image as its attributes say. One signal outlet per channel, leftmost "
                       "first, and an information outlet, rightmost, for the answers and for the markers \"loop\", "
                       "\"next\", \"halted\" and \"end\", each sent when the sound it marks leaves the outlets.",
            .arguments = "The buffer~'s name, then the number of channels (1 to 1024, default 1), the window size "
                         "(64 to 65536, default 1024), the frequency oversampling (0 to 3, default 0) and the "
                         "oversampling (3 to 64, default 4); a number outside its range is limited to it with a "
                         "message. The run's memory grows with all four: within 8 GB of address space, as measured, "
                         "fit 1024 channels at window 4096, 96 channels at window 65536, 128 channels at window 1024 "
                         "with frequency oversampling 3 and oversampling 64, and 2 channels at window 65536 with "
                         "both at their highest. A run that cannot get its memory is refused with an error naming "
                         "what it asked for; the object stays, and takes smaller values. Attributes follow, each after its name with an at sign (@transpose 300): given in "
                         "the box, a value of \"transpose\", \"envtrans\", \"envscale\", \"envwarp\" or "
                         "\"remix\" also switches its processing on.",
            .type = kPlay,
            .attributes = attributes,
            .messages = messages};
}

// Truncates toward zero; zero, negative and NaN products all fail the > 0 test and give 0. Results
// at or past the 32-bit maximum, including infinity, give INT32_MAX. For example, 1000.9 ms at
// 44.1 gives 44139.69, which becomes 44139.
int32_t msToFrames(double ms, double samplesPerMs)
{
    double const frames = std::trunc(ms * samplesPerMs);
    if (!(frames > 0))
        return 0;
    if (frames >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(frames);
}

} // namespace maxqvx

// The object starts halted with rewind clear, begin 0 and end kDefaultEnd. The played segments
// start on that default segment at stretch 1.
void* play_init(t_symbol*, long argc, t_atom* argv)
{
    auto* x = static_cast<t_quavix_play*>(object_alloc(play_class));
    if (x == nullptr)
        return nullptr;
    // Counts the leading arguments before the first attribute name; only those reach maxqvx_init
    // as creation arguments.
    long plain = attr_args_offset(static_cast<short>(argc), argv);
    maxqvx_init(&x->wrapper, kPlay, runCreated, plain, argv);
    x->countdown.store(0);
    x->rewind.store(0);
    x->position.store(0);
    x->queue = new SegmentQueue;
    x->history = new FeedHistory;
    x->played = new PlayedSegments(*x->queue);
    x->markers = new ScheduledMarkers;
    // NaN marks that no frame has been heard yet.
    x->heard_index = std::numeric_limits<double>::quiet_NaN();
    x->read_position = 0;
    x->run_renewed.store(0);
    x->samples_per_ms.store(sys_getsr() * 0.001);
    x->begin.store(0);
    x->end.store(kDefaultEnd);
    x->loop.store(0);
    x->played->restart(0, {.begin = 0, .end = kDefaultEnd, .loop = 0, .stretch = 1});
    x->buffer_frames = 0;
    x->halted.store(1);
    x->marker_kind.store(kNoMarker);
    // Attributes are applied after every field has its default, so box values override them.
    maxqvx_init_attributes(&x->wrapper, argc, argv);
    z_dsp_setup(&x->wrapper.header, 0);
    // Max places each new outlet left of the earlier ones, so these signal outlets end up left of
    // any outlet the wrapper made before.
    for (long c = 0; c < x->wrapper.run_channels; ++c)
        outlet_new(x, "signal");
    return x;
}

void play_delete(t_quavix_play* x)
{
    // The object leaves the DSP chain first, so the perform routine no longer runs while the
    // buffers and the queue are freed.
    z_dsp_free(&x->wrapper.header);
    maxqvx_delete(&x->wrapper);
    delete[] x->silence;
    delete[] x->interleaved;
    // The played segments give their records back to the queue.
    delete x->played;
    delete x->queue;
    delete x->history;
    delete x->markers;
}

// Sets up the wrapper for the new rate and vector size, then adds the perform routine with no
// extra arguments.
void play_dsp_init(t_quavix_play* x, t_object* dsp64, short*, double samplerate, long maxvectorsize, long)
{
    maxqvx_dsp_init(&x->wrapper, samplerate, maxvectorsize);
    dsp_add64(dsp64, &x->wrapper.header.z_ob, reinterpret_cast<t_perfroutine64>(play_dsp_perform), 0, nullptr);
}

void output_marker(t_quavix_play* x, t_symbol*, short argc, t_atom* argv)
{
    // Indexed by MarkerKind; slot 0 is never read, because send rejects kNoMarker.
    static const char* const names[] = {nullptr, "loop", "next", "halted", "end"};
    // argv[0] holds the kind and argv[1] the serial; a message with fewer than two atoms is
    // ignored.
    if (argc < 2)
        return;
    // Each marker names its own kind: two within one latency are both pending.
    auto send = [x](int32_t kind, int64_t serial) {
        // Out-of-range kinds are dropped, as is every marker once a transport message has reset
        // marker_kind.
        if (kind <= kNoMarker || kind > kEndMarker || x->marker_kind.load() == kNoMarker)
            return;
        // "halted" and "end" go out once the tail has been heard: no new run
        // reads what they mark again.
        if (kind < kHaltedMarker && x->markers->takenBack(serial))
            return;
        outlet_anything(x->wrapper.info_outlet, gensym(names[kind]), 0, nullptr);
    };
    x->markers->due(atom_getlong(argv + 1), static_cast<int32_t>(atom_getlong(argv)), send);
}

void quavix_play_register()
{
    // Creation takes A_GIMME, so play_init receives every argument, the attribute pairs included.
    t_class* c = class_new("quavix.play~", M(play_init), M(play_delete), sizeof(t_quavix_play), nullptr, A_GIMME, 0);
    maxqvx_class_init(c, kPlay);
    class_dspinit(c);
    for (const AttributeRow& r : attributes)
        registerAttribute(c, r);
    for (const MessageRow& r : messages)
        registerMessage(c, r);
    // Interns the answer and marker names at registration, so later lookups find them already in
    // the symbol table.
    for (const char* s : {"position", "loop", "next", "halted", "end"})
        gensym(s);
    class_register(CLASS_BOX, c);
    // Stored last; play_init uses it for object_alloc.
    play_class = c;
}
