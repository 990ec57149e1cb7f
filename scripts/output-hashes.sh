#!/usr/bin/env bash
# Prints a hash of the output of a fixed set of runs of the three objects, one
# line per run. A change that must not change what users hear (a restructuring,
# a speed-up) leaves every line the same: run it before and after, and diff.
#
#   scripts/output-hashes.sh [BUILD_DIR]
#
# The runs cover every stage of the phase vocoder (transposition in its three
# modes, stretch, transients, shape invariance, both envelope methods with
# transposition, scaling and warping of the envelope, remix, stereo
# preservation, the additive mode, other windows, oversampling and vector
# sizes) and the sound-file player's playback, segments, loops and transport.
set -euo pipefail

build=${1:-build/release}
maxrun="$(realpath "$build")/bin/maxrun"
[ -x "$maxrun" ] || { echo "output-hashes: $maxrun is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A tone with transients: a sawtooth under four plucked notes; and a stereo pair.
sox -q -n -r 44100 -c 1 -e float -b 32 saw.wav synth 3 sawtooth 130 vol 0.3
for note in C4 E4 G4 C5; do
  sox -q -R -n -r 44100 -c 1 -e float -b 32 "pluck$note.wav" synth 0.75 pluck "$note" vol 0.4
done
sox -q pluckC4.wav pluckE4.wav pluckG4.wav pluckC5.wav plucks.wav
sox -q -m saw.wav plucks.wav mono.wav
sox -q -n -r 44100 -c 2 -e float -b 32 stereo.wav synth 3 sine 440 sawtooth 220 vol 0.4
sox -q -D -n -r 44100 -c 4 -b 16 four.wav synth 1 sine 220 sine 330 sine 440 sine 550 gain -6

# The run's name, a hash of its output file and one of what it printed (the
# temporary folder's name left out).
report() {
  printf '%-22s %s %s\n' "$1" "$(sha256sum <"$1.wav" | cut -c1-16)" "$(sed "s#$work#.#g" "$1.txt" | sha256sum | cut -c1-8)"
}

quavix() { # NAME BOX [MAXRUN OPTIONS...]
  local name=$1 box=$2; shift 2
  "$maxrun" -b snd=mono.wav -b two=stereo.wav "$@" -o "$name.wav" "$box" >"$name.txt" 2>&1 || echo "failed" >>"$name.txt"
  report "$name"
}
play=(-m '0 play' -d 3300)

quavix plain           'quavix.play~ snd 1' "${play[@]}"
quavix time+300        'quavix.play~ snd 1 @transpose 300' "${play[@]}"
quavix auto+500        'quavix.play~ snd 1 @transpose 500 @transmode auto' "${play[@]}"
quavix freq-700        'quavix.play~ snd 1 @transpose -700 @transmode freq' "${play[@]}"
quavix transients      'quavix.play~ snd 1 @transients 1 @transpose 400' "${play[@]}"
quavix shapeinv        'quavix.play~ snd 1 @shapeinv 1 @transpose 300' "${play[@]}"
quavix trueenv         'quavix.play~ snd 1 @envpres 1 @transpose 500' "${play[@]}"
quavix lpc             'quavix.play~ snd 1 @envpres 1 @envmode lpc @transpose 500' "${play[@]}"
quavix envtrans        'quavix.play~ snd 1 @envpres 1 @enable-envtrans 1 @envtrans 300 @transpose -300' "${play[@]}"
quavix envscale        'quavix.play~ snd 1 @envpres 1 @enable-envscale 1 @envscale 1.5 @transpose 200' "${play[@]}"
quavix envwarp         'quavix.play~ snd 1 @envpres 1 @envwarp 1000 1200 4000 3000 @transpose 200' "${play[@]}"
quavix remix-trans     'quavix.play~ snd 1 @transients 1 @remix 1 1 1 0 0.1' "${play[@]}"
quavix remix           'quavix.play~ snd 1 @remix 1 1 1 0 0.1' "${play[@]}"
quavix additive        'quavix.play~ snd 1 @transients 1 @sinmode additive @transpose 300' "${play[@]}"
quavix stereo          'quavix.play~ two 2 @stereopres 1 @transpose 200' "${play[@]}"
quavix slow            'quavix.play~ snd 1' -m '0 play 0 3000 0.5' -d 6500
quavix stretch         'quavix.play~ snd 1 @stretch 1.5' -m '0 start' -d 5000
quavix window4096      'quavix.play~ snd 1 4096 1 8 @transpose -500 @transients 1' "${play[@]}"
quavix window256-v256  'quavix.play~ snd 1 256 @transpose 700' -v 256 "${play[@]}"
quavix glide           'quavix.play~ snd 1 @transients 1' -m '0 play' -m '1000 transpose 600' -m '2000 transpose -600' -d 3300

dizavu() { # NAME [MAXRUN OPTIONS...]
  local name=$1; shift
  "$maxrun" -p . -m '0 /open four.wav' "$@" -o "$name.wav" 'kelt5.dizavu~ @channels 4' >"$name.txt" 2>&1 || echo failed >>"$name.txt"
  report "$name"
}

dizavu player           -m '0 /start' -d 1200
dizavu player-segment   -m '0 /seek 250 700' -d 1000
dizavu player-loop      -m '0 /loop 1' -m '0 /seek 200 450' -m '1100 /loop 0' -d 1600
dizavu player-transport -m '0 /seek 300' -m '300 /pause' -m '500 /resume' -m '700 /seek 600 100' -m '900 /switch' \
                        -m '1000 /switch' -m '1150 /start' -d 1400
dizavu player-reopen    -m '0 /start' -m '400 /open four.wav' -m '500 /seek 50' -m '700 /post/state' -m '850 /info' \
                        -m '900 /start' -d 1200
