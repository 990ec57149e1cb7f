#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, each from its seeds.
set -uo pipefail
# Absolute folders: a target may change its working folder while it runs.
build=$(realpath "$1")
seconds=${2:-60}
list=$build/fuzz/targets.txt
[ -f "$list" ] || { echo "no fuzz targets yet"; exit 0; }
status=0
while read -r name seeds; do
  read -ra seedFolders <<< "$seeds"
  corpus=$build/fuzz/corpus/$name
  log=$build/fuzz/$name.log
  mkdir -p "$corpus"
  echo "== $name ($seconds s)"
  "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/$name-" "$corpus" "${seedFolders[@]}" >"$log" 2>&1
  rc=$?
  grep -E "stat::number_of_executed_units|ERROR|SUMMARY" "$log" || true
  if [ $rc -ne 0 ]; then echo "$name failed (log: $log)"; status=1; fi
done < "$list"
exit $status
