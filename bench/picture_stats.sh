#!/bin/sh
# Darkness and colour of the loud sections, today's shaders against the baseline ones in
# bench/baseline/: frames of the build (bars 9-16), the drop (17-24) and the second drop (29-36)
# are captured with both, and ffmpeg's signalstats gives each frame's 10th percentile of luma
# (YLOW) and mean saturation (SATAVG), on its 8-bit limited-range scale. Prints a table.
# Usage, from the repository root: bench/picture_stats.sh [BUILD_DIR]   (default: build)
set -eu

build=${1:-build}
capture=$(cd "$build" && pwd)/kelvorandum-capture
root=$(pwd)
[ -x "$capture" ] || { echo "picture_stats: no $capture; build kelvorandum-capture first" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "picture_stats: needs ffmpeg" >&2; exit 2; }
[ -d Data ] && [ -d bench/baseline ] || { echo "picture_stats: run from the repository root" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The baseline sees every asset of today's Data/ but the shaders kept in bench/baseline/.
mkdir -p "$scratch/baseline/Data"
for file in "$root"/Data/*; do ln -s "$file" "$scratch/baseline/Data/"; done
for file in bench/baseline/*; do
    rm -f "$scratch/baseline/Data/$(basename "$file")"
    cp "$file" "$scratch/baseline/Data/"
done

# Sections as bar ranges; a bar is 1.714 s (140 BPM). Frames every 0.53 s, a step that does not
# fit the beat, so the frames fall on every phase of it: kicks, claps and the gaps between.
sections="build:9:17 drop:17:25 second-drop:29:37"

moments() {
    awk -v first="$1" -v last="$2" 'BEGIN {
        bar = 60.0 / 140.0 * 4.0
        for (t = (first - 1) * bar + 0.1; t < (last - 1) * bar - 0.1; t += 0.53) printf " --at %.3f", t
    }'
}

# Prints "median-YLOW min-YLOW max-YLOW mean-SATAVG" for the frames in a folder.
measure() {
    ffmpeg -loglevel error -i "$1/%06d.png" -vf signalstats,metadata=print:file=- -f null - |
        awk -F= '/YLOW=/ { low[n++] = $2 } /SATAVG=/ { sat += $2; m++ }
                 END {
                     for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (low[j] < low[i]) { x = low[i]; low[i] = low[j]; low[j] = x }
                     printf "%5.0f %5.0f %5.0f %6.1f", low[int(n / 2)], low[0], low[n - 1], sat / m
                 }'
}

printf '%-12s %6s | %-25s | %-25s\n' "" "" "baseline shaders" "today's shaders"
printf '%-12s %6s | %5s %5s %5s %6s  | %5s %5s %5s %6s\n' section frames p10med p10min p10max sat p10med p10min p10max sat
for section in $sections; do
    name=${section%%:*}
    range=${section#*:}
    at=$(moments "${range%%:*}" "${range#*:}")
    count=$(echo "$at" | wc -w)
    (cd "$scratch/baseline" && "$capture" $at --out "$scratch/$name-baseline" >/dev/null 2>"$scratch/log") ||
        { cat "$scratch/log" >&2; exit 1; }
    "$capture" $at --out "$scratch/$name-today" >/dev/null 2>"$scratch/log" || { cat "$scratch/log" >&2; exit 1; }
    printf '%-12s %6d | %s  | %s\n' "$name" $((count / 2)) "$(measure "$scratch/$name-baseline")" "$(measure "$scratch/$name-today")"
done
echo "p10: 10th percentile of luma per frame (median, lowest, highest over the frames); sat: mean saturation"
