"""Appends cue points with labels to a WAVE file, so that the demo's file has
markers for cuedex~ and kelt5.dizavu~ to find.

    add_markers.py FILE LABEL=FRAME ...
"""
import struct
import sys


def chunk(cid, body):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", len(body)) + body + pad


def cue_chunk(frames):
    body = struct.pack("<I", len(frames))
    for cue_id, frame in enumerate(frames, 1):
        body += struct.pack("<II4sIII", cue_id, frame, b"data", 0, 0, frame)
    return chunk(b"cue ", body)


def label_list(labels):
    body = b"adtl"
    for cue_id, label in enumerate(labels, 1):
        body += chunk(b"labl", struct.pack("<I", cue_id) + label.encode() + b"\0")
    return chunk(b"LIST", body)


def main(path, markers):
    pairs = [m.split("=", 1) for m in markers]
    labels = [label for label, _ in pairs]
    frames = [int(frame) for _, frame in pairs]
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"demo: {path} is no RIFF WAVE file")
    data += cue_chunk(frames) + label_list(labels)
    with open(path, "wb") as f:
        f.write(data[:4] + struct.pack("<I", len(data) - 8) + data[8:])


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
