#!/usr/bin/env bash
# The main job: play a sound file through the player object in the host stand-in.
set -euo pipefail
echo "the command-line runner is not built yet: nothing to play" >&2
exit 1
