"""Checks a transposition of the demo's file: in each channel the partial of
the file is moved by the interval within one cent, and the sound lasts as long
as the file's within one window.

    transposition.py SOURCE OUTPUT CENTS WINDOW FREQUENCY...

FREQUENCY is the partial of each channel of SOURCE, in Hz.
"""
import sys

import numpy

import wavedata


def partial(signal, rate, near):
    """The frequency of the strongest peak within a semitone of `near`, from a
    long zero-padded transform and a parabola through the log magnitudes."""
    size = 1 << 18
    spectrum = numpy.abs(numpy.fft.rfft(signal * numpy.hanning(len(signal)), size))
    low, high = (int(near * 2 ** (s / 12) * size / rate) for s in (-1, 1))
    k = low + int(numpy.argmax(spectrum[low:high]))
    a, b, c = numpy.log(spectrum[k - 1:k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / size


def sounding(signal, level):
    """The frames from the first to the last sample above `level`."""
    loud = numpy.flatnonzero(numpy.abs(signal) > level)
    return int(loud[-1] - loud[0] + 1) if len(loud) else 0


def main(source, output, cents, window, *frequencies):
    cents, window = float(cents), int(window)
    rate, a = wavedata.read(source)
    _, b = wavedata.read(output)
    ok = True

    # The steady middle half of the file, away from the transposition's edges.
    frames = len(a)
    middle = slice(frames // 4, frames - frames // 4)
    errors = []
    for channel, f in enumerate(map(float, frequencies)):
        moved = partial(b[middle, channel], rate, f * 2 ** (cents / 1200))
        errors.append((1200 * numpy.log2(moved / f) - cents, f, moved))
    error, f, moved = max(errors, key=lambda e: abs(e[0]))
    ok &= abs(error) <= 1
    print(f"check{'' if abs(error) <= 1 else ' FAILED'}: pitch: {f:g} Hz became {moved:.3f} Hz, "
          f"{cents + error:.3f} cents up ({cents:g} ± 1 wanted; the worst of {len(errors)} channels)")

    level = 0.5 * float(numpy.max(numpy.abs(a)))
    lengths = [(sounding(a[:, c], level), sounding(b[:, c], level)) for c in range(a.shape[1])]
    want, got = max(lengths, key=lambda l: abs(l[1] - l[0]))
    ok &= abs(got - want) <= window
    print(f"check{'' if abs(got - want) <= window else ' FAILED'}: length: {got} frames of sound against "
          f"the file's {want} (± one window of {window} wanted; the worst of {len(lengths)} channels)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
