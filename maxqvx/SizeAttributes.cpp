// The attributes every wrapper type has: the run's channels and the sizes of
// its analysis; and the messages on the run as a whole.

#include "AttributeAtoms.h"
#include "AttributeTable.h"
#include "PlainAttribute.h"

namespace maxqvx {

namespace {

// The attribute was once the FFT size; a value that can only be one says so.
t_max_err setFftOver(t_maxqvx* x, t_object* attr, long argc, t_atom* argv)
{
    // Only 65 or more is read as an old FFT size, since the attribute now runs from 0 to 3; the
    // value still goes on to the plain setter.
    if (argc > 0 && isNumber(argv) && atom_getfloat(argv) >= 65)
        object_post(self(x), "note that the FFT size argument has been changed to a frequency oversampling factor = "
                             "log2(FFTsize/windowsize)");
    return setPlain(x, attr, argc, argv);
}

void reset(t_maxqvx* x)
{
    // Only marks the request; the run is reset at the next audio block, where the mark is read.
    mark(x->rt->resetRequested);
}

void getLatency(t_maxqvx* x)
{
    t_atom a;
    // The latency goes out as a long atom under the selector "latency".
    atom_setlong(&a, maxqvx_get_latency(x));
    answer(x, "latency", 1, &a);
}

#define OFFSET(field) calcoffset(t_maxqvx, field)
#define M(fn) reinterpret_cast<method>(fn)

// Worked example for fftover: a 1000-sample window rounds up to 1024, and fftover 2 gives an FFT
// of 4 × 1024 = 4096. Three of the four rows set remake; channels does not, matching its note that
// a later value is only stored.
const AttributeRow rows[] = {
    {.name = "channels",
     .offset = OFFSET(channels),
     .description = "Number of channels. The run and the outlets keep the count given at creation; a later value is "
                    "only stored and answered.",
     .invisible = true,
     .kind = ValueKind::whole,
     .min = 1,
     .max = 256,
     .clamp = Clamp::limited,
     .answer = Answer::value},
    {.name = "windowsize",
     .offset = OFFSET(windowsize),
     .description = "Length of the analysis window in samples.",
     .label = "Window Size",
     .order = 2,
     .kind = ValueKind::whole,
     .min = 64,
     .max = 65536,
     .clamp = Clamp::limited,
     .spoken = "window size",
     .remake = true,
     .answer = Answer::value},
    {.name = "fftover",
     .offset = OFFSET(fftover),
     .description = "Frequency oversampling: the FFT is 2 to this power times the window size rounded up to a power "
                    "of two.",
     .label = "Frequency Oversampling",
     .order = 3,
     .kind = ValueKind::whole,
     .min = 0,
     .max = 3,
     .clamp = Clamp::limited,
     .spoken = "frequency oversampling",
     .remake = true,
     .setter = M(setFftOver),
     .answer = Answer::value},
    {.name = "oversamp",
     .type = "float64",
     .offset = OFFSET(oversamp),
     .description = "Overlap of the analysis windows: the window size over the hop size.",
     .label = "Oversampling Factor",
     .order = 4,
     .kind = ValueKind::number,
     .min = 3,
     .max = 64,
     .clamp = Clamp::limited,
     .remake = true,
     .answer = Answer::value},
};

// Both handlers take the object alone, with no arguments.
const MessageRow messages[] = {
    {.name = "reset", .fn = M(reset), .description = "Resets the run at the next audio block."},
    {.name = "getlatency",
     .fn = M(getLatency),
     .description = "Answers \"latency\" with the delay of the output behind the input, in sample frames (0 before "
                    "DSP starts)."},
};

} // namespace

// The arrays become spans over all of their rows; their static storage outlives every caller.
std::span<const AttributeRow> sizeRows()
{
    return rows;
}

std::span<const MessageRow> sizeMessages()
{
    return messages;
}

} // namespace maxqvx
