#!/usr/bin/env bash
# A newcomer's first run: the three objects on one sound file in the host
# stand-in, each with a check that fails when the object does not do its job.
# kelt5.dizavu~ plays the file (its output must hold the file's samples
# exactly), cuedex~ lists its markers, and quavix.play~ transposes it a fifth
# up (the partials must move by 700 cents within one cent, and the sound keep
# its length within one window). The files are kept in BUILD_DIR/demo.
#
#   scripts/demo.sh BUILD_DIR [FILE]
#
# Without FILE, the demo writes a file whose partials and markers it knows: four
# channels of sines, with three labelled cue points. With a FILE of the user's,
# the pitch, length and marker checks, which need those, are left out.
set -euo pipefail

build=${1:-build/release}
file=${2:-}
here=$(dirname "$(realpath "$0")")
maxrun=$(realpath "$build/bin/maxrun")
[ -x "$maxrun" ] || { echo "demo: $maxrun is not built" >&2; exit 1; }
python=/usr/bin/python3   # Debian's, which loads Debian's numpy

shown="$build/demo"
rm -rf "$shown"
mkdir -p "$shown"
out=$(realpath "$shown")

# The demo's own file.
partials=(220 330 440 550)
markers=(intro=0 verse=22050 coda=66150)
interval=700
window=1024  # quavix.play~'s default window

make_file() {
  local path=$1
  sox -q -D -n -r 44100 -b 16 -c ${#partials[@]} "$path" synth 2 $(printf 'sine %s ' "${partials[@]}") gain -6
  "$python" "$here/demo/add_markers.py" "$path" "${markers[@]}"
  echo "demo: wrote $path: ${#partials[@]} channels of sines at ${partials[*]} Hz, 2 s, markers ${markers[*]}"
}

# The arguments as a shell would take them back, quoted only where needed.
quoted() {
  local a
  for a in "$@"; do
    [[ $a =~ ^[][A-Za-z0-9@%+=:,./_~-]+$ ]] && printf ' %s' "$a" || printf " '%s'" "$a"
  done
}

# Runs maxrun with the given arguments in the demo's folder, keeps what it
# printed in NAME.log (outlets) and NAME.console, and echoes the command.
run() {
  local name=$1
  shift
  echo "+ maxrun$(quoted "$@")"
  (cd "$out" && "$maxrun" "$@") >"$out/$name.log" 2>"$out/$name.console" || {
    cat "$out/$name.console" >&2
    echo "demo: maxrun failed for $name (its output is in $out/$name.log)" >&2
    exit 1
  }
}

# What an object sent, in order; an address that came with one number each
# time (progress, buffering) is one line with its first and last value.
summarise() {
  awk '
    NF == 3 && $3 ~ /^-?[0-9.e+-]+$/ {
      key = $1 " " $2
      if (!(key in count)) { line[++n] = key; first[key] = $3 }
      count[key]++; last[key] = $3
      next
    }
    { line[++n] = $0 }
    END {
      for (i = 1; i <= n; i++) {
        key = line[i]
        if (!(key in count)) print "  " key
        else if (count[key] == 1) print "  " key " " first[key]
        else if (first[key] == last[key]) print "  " key " " first[key] " (" count[key] " times)"
        else print "  " key " " first[key] " ... " last[key] " (" count[key] " times)"
      }
    }' "$1"
}

play() {
  local name=kelt5.dizavu~
  echo
  echo "$name plays the file; what it reports on its dump outlet:"
  run "$name" -r "$rate" -p "$(dirname "$file")" -m "0 /open $(basename "$file")" -m "0 /start" \
    -d "$duration" -o "$name.wav" "$name @channels $channels"
  summarise "$out/$name.log"
  "$python" "$here/demo/same_frames.py" "$file" "$out/$name.wav"
}

list_markers() {
  local name=cuedex~
  echo
  echo "$name lists the file's markers (count, then name and sample frame):"
  run "$name" --no-dsp -p "$(dirname "$file")" -m "0 open $(basename "$file")" "$name @format 1"
  sed 's/^/  /' "$out/$name.log"
  if [ -z "$own" ]; then
    echo "check left out: only the demo's own file has markers known to the demo"
    return 0
  fi
  local want
  want=$(printf '1 %s\n' ${#markers[@]}
         for m in "${markers[@]}"; do printf '0 list %s %s\n' "${m%%=*}" "${m#*=}"; done)
  if [ "$want" = "$(cat "$out/$name.log")" ]; then
    echo "check: $name found the ${#markers[@]} markers the demo wrote, at their frames"
  else
    echo "check FAILED: $name did not list the markers the demo wrote:"
    echo "$want" | sed 's/^/  /'
    return 1
  fi
}

transpose() {
  local name=quavix.play~
  echo
  echo "$name transposes the file a fifth up ($interval cents); what it sends out:"
  run "$name" -r "$rate" -b "snd=$file" -m "0 play" -d "$duration" -o "$name.wav" \
    "$name snd $channels @transpose $interval"
  sed 's/^/  /' "$out/$name.log"
  if [ -z "$own" ]; then
    echo "check left out: pitch and length, which need the known partials of the demo's own file"
    return 0
  fi
  "$python" "$here/demo/transposition.py" "$file" "$out/$name.wav" "$interval" "$window" "${partials[@]}"
}

own=""
if [ -z "$file" ]; then
  own=yes
  file="$shown/demo.wav"
  make_file "$file"
fi
[ -f "$file" ] || { echo "demo: no file $file" >&2; exit 1; }
file=$(realpath "$file")
channels=$(soxi -c "$file")
rate=$(soxi -r "$file")
# The file's length and a little more, so that the end of the file is reported.
duration=$(($(soxi -s "$file") * 1000 / rate + 200))

status=0
play || status=1
list_markers || status=1
transpose || status=1

echo
echo "demo: listen to the outputs in $shown:"
echo "  kelt5.dizavu~.wav (the file's channels, then the position in ms), quavix.play~.wav"
[ -z "$own" ] || echo "  and the file itself, demo.wav"
[ $status -eq 0 ] && echo "demo: every check made passed" || echo "demo: a check FAILED"
exit $status
