#!/usr/bin/env bash
# The main job: play a sound file through kelt5.dizavu~ in the host stand-in,
# print what the object reports, and check that the output holds the file's
# samples exactly.
#
#   scripts/demo.sh BUILD_DIR [FILE]
#
# Without FILE, a short four-channel test file is generated with sox.
set -euo pipefail

build=${1:-build/release}
file=${2:-}
maxrun="$build/bin/maxrun"
[ -x "$maxrun" ] || { echo "demo: $maxrun is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$file" ]; then
  file="$work/demo.wav"
  sox -q -n -r 44100 -b 16 -c 4 "$file" synth 0.5 sine 220 sine 330 sine 440 sine 550 gain -6
  echo "demo: generated $file (4 channels, 0.5 s)"
fi
[ -f "$file" ] || { echo "demo: no file $file" >&2; exit 1; }
file=$(realpath "$file")

channels=$(soxi -c "$file")
rate=$(soxi -r "$file")
frames=$(soxi -s "$file")
# The file's length plus a little, so that the end of the file is reported.
duration=$(( frames * 1000 / rate + 200 ))
out="$work/out.wav"

echo "demo: playing $(basename "$file") ($channels channels, $frames frames at $rate Hz)"
echo "+ maxrun -r $rate -m '0 /open $(basename "$file")' -m '0 /start' -d $duration -o out.wav 'kelt5.dizavu~ @channels $channels'"
"$maxrun" -r "$rate" -p "$(dirname "$file")" -m "0 /open $(basename "$file")" -m "0 /start" -d "$duration" -o "$out" \
  "kelt5.dizavu~ @channels $channels"

/usr/bin/python3 - "$file" "$out" "$channels" <<'PY'
# Compares the first channels of the output with the file's samples, as floats.
import struct, sys
from array import array

def read_wave(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        sys.exit(f"demo: {path} is no WAVE file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, bits)
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    tag, channels, bits = fmt
    if tag == 1 and bits == 16:
        values = [v / 32768.0 for v in array("h", samples)]
    elif tag == 3 and bits == 32:
        values = array("f", samples)
        values = list(values)
    else:
        print(f"demo: {path}: samples of format {tag} with {bits} bits are not compared")
        sys.exit(0)
    return channels, values

source, output, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
n_in, a = read_wave(source)
n_out, b = read_wave(output)
frames = len(a) // n_in
to32 = lambda v: struct.unpack("<f", struct.pack("<f", v))[0]
for c in range(count):
    for i in range(frames):
        if to32(a[i * n_in + c]) != b[i * n_out + c]:
            sys.exit(f"demo: MISMATCH at channel {c + 1}, frame {i}: {a[i * n_in + c]} != {b[i * n_out + c]}")
print(f"demo: the output holds the file's {frames} frames of {count} channels exactly")
PY
