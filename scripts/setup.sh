#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent: apt runs only when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # windows toolkit and MP3 decoder sources, with what they link
  juce-modules-source-data libfreetype-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev fonts-dejavu-core
  fonts-liberation2
  # system audio-file layer, linear algebra
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev liblapack-dev libblas-dev
  # the Windows build and its test runs
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
  # test peers and fixture makers
  liblo-dev libsndfile1-dev libfftw3-dev libmpg123-dev sox ffmpeg lame
  # benchmark peer only: Pd's readsf~ beside the player object (maxrun_pd_bench)
  puredata-core
  # benchmark peer only: the offline time-stretcher beside transposition in the spectrum (qvx_peakshift_bench)
  librubberband-dev
  # benchmark peer only: the real-time stretcher's command line, whose memory is measured beside ours (maxqvx_memory_bench)
  rubberband-cli
  # benchmark peers only: the sample-rate converters beside the temporal resampler (qvx_synthesis_bench)
  libsamplerate0-dev libsoxr-dev
  # benchmark peer only: a spectral pitch tracker beside the F0 estimator (qvx_f0_bench)
  libaubio-dev
  # the numeric reference constants of the phase-vocoder tests are computed with these
  python3-numpy python3-scipy
  xvfb x11-utils x11-xserver-utils imagemagick libxtst-dev librsvg2-bin libxml2-utils texlive-latex-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
