#!/bin/sh
# Light and colour of every section, today's shaders against the baseline ones in
# bench/baseline/: frames every 0.53 s through each section are captured with both, and each is
# measured on ffmpeg's 8-bit limited-range luma (BT.601, as signalstats and a video encoder see
# it): the median luma of all the section's pixels, the share of near-black pixels (luma 31 or
# less: within 7% of black), the darkest tenth of each frame (YLOW; the median, lowest and highest
# over the frames) and the mean saturation. Prints a table.
# Usage, from the repository root: bench/picture_stats.sh [BUILD_DIR]   (default: build)
set -eu

build=${1:-build}
capture=$(cd "$build" && pwd)/kelvorandum-capture
root=$(pwd)
[ -x "$capture" ] || { echo "picture_stats: no $capture; build kelvorandum-capture first" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "picture_stats: needs ffmpeg" >&2; exit 2; }
[ -d Data ] && [ -d bench/baseline ] || { echo "picture_stats: run from the repository root" >&2; exit 2; }
. scripts/production-facts.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The baseline sees every asset of today's Data/ but the shaders kept in bench/baseline/.
mkdir -p "$scratch/baseline/Data"
for file in "$root"/Data/*; do ln -s "$file" "$scratch/baseline/Data/"; done
for file in bench/baseline/*; do
    rm -f "$scratch/baseline/Data/$(basename "$file")"
    cp "$file" "$scratch/baseline/Data/"
done

# Sections as bar ranges, a bar four beats at the production's tempo; the last one runs to the
# demo's end. Frames every 0.53 s, a step that does not fit the beat, so the frames fall on every
# phase of it: kicks, claps and the gaps between.
sections="intro:1:9 build:9:17 drop:17:25 breakdown:25:29 second-drop:29:37 ending:37:end"

moments() {
    awk -v first="$1" -v last="$2" -v bpm="$beats_per_minute" -v end="$end_seconds" 'BEGIN {
        bar = 60.0 / bpm * 4.0
        stop = last == "end" ? end : (last - 1) * bar
        for (t = (first - 1) * bar + 0.1; t < stop - 0.1; t += 0.53) printf " --at %.3f", t
    }'
}

# Prints "median-luma near-black-% median-YLOW min-YLOW max-YLOW mean-SATAVG" for the frames in a
# folder. The luma histogram is taken on a half-size copy (area average), which keeps the
# distribution of a frame whose detail is larger than two pixels.
measure() {
    stats=$(ffmpeg -loglevel error -i "$1/%06d.png" -vf signalstats,metadata=print:file=- -f null - |
        awk -F= '/YLOW=/ { low[n++] = $2 } /SATAVG=/ { sat += $2; m++ }
                 END {
                     for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (low[j] < low[i]) { x = low[i]; low[i] = low[j]; low[j] = x }
                     printf "%5.0f %5.0f %5.0f %6.1f", low[int(n / 2)], low[0], low[n - 1], sat / m
                 }')
    light=$(ffmpeg -loglevel error -i "$1/%06d.png" -vf scale=640:360:flags=area,format=yuv420p,extractplanes=y \
                -f rawvideo - | od -An -v -tu1 -w64 |
        awk '{ for (i = 1; i <= NF; i++) count[$i]++; total += NF }
             END {
                 for (v = 0; v < 256; v++) { seen += count[v]; if (v <= 31) dark = seen; if (median == "" && seen * 2 >= total) median = v }
                 printf "%5d %5.1f", median, 100 * dark / total
             }')
    printf '%s %s' "$light" "$stats"
}

printf '%-12s %6s | %-39s | %-39s\n' "" "" "baseline shaders" "today's shaders"
printf '%-12s %6s | %5s %5s %5s %5s %5s %6s  | %5s %5s %5s %5s %5s %6s\n' section frames \
    median black% p10 p10min p10max sat median black% p10 p10min p10max sat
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
echo "median: median luma of the section's pixels; black%: pixels at luma 31 or less; p10: 10th percentile"
echo "of luma per frame (median, lowest, highest over the frames); sat: mean saturation. 8-bit limited range."
