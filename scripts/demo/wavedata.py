"""Reads the samples of a WAVE file as the host hands them to an object: floats,
one column per channel. Only the encodings that the demo compares exactly are
read; any other raises OtherEncoding, so that the caller can say what it skips."""
import struct

import numpy


class OtherEncoding(Exception):
    pass


def _chunks(data):
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        yield cid, data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)


def read(path):
    """Returns (sample rate, frames × channels float32 array) of a file of
    16-bit integers or 32-bit floats."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise OtherEncoding("no WAVE file")
    fmt, samples = None, b""
    for cid, body in _chunks(data):
        if cid == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            samples = body
    if fmt is None:
        raise ValueError(f"{path} has no format chunk")
    tag, channels, rate, bits = fmt
    if tag == 1 and bits == 16:
        values = numpy.frombuffer(samples, "<i2").astype(numpy.float32) / numpy.float32(32768)
    elif tag == 3 and bits == 32:
        values = numpy.frombuffer(samples, "<f4")
    else:
        raise OtherEncoding(f"a WAVE file of format {tag} with {bits} bits")
    frames = len(values) // channels
    return rate, values[:frames * channels].reshape(frames, channels)

