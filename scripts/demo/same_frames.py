"""Checks that the first channels of a player's output hold the file's samples
exactly, as floats.

    same_frames.py SOURCE OUTPUT
"""
import sys

import numpy

import wavedata


def main(source, output):
    try:
        _, a = wavedata.read(source)
    except wavedata.OtherEncoding as e:
        print(f"check left out: only 16-bit and float WAVE files are compared, and this is {e}")
        return 0
    _, b = wavedata.read(output)
    frames, channels = a.shape
    played = b[:frames, :channels]
    if played.shape != a.shape:
        print(f"check FAILED: the output holds {len(played)} frames, the file {frames}")
        return 1
    differ = numpy.argwhere(played != a)
    if len(differ):
        frame, channel = differ[0]
        print(f"check FAILED: channel {channel + 1}, frame {frame}: {a[frame, channel]} != {played[frame, channel]}")
        return 1
    print(f"check: the output holds the file's {frames} frames of {channels} channels exactly")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
