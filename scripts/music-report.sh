#!/usr/bin/env bash
# Prints the loudness, brightness and width of a render of the demo's music, section by section,
# with ffmpeg's EBU R128 meter and sox's filters and stats. Reads AUDIO (any file ffmpeg can read),
# writes nothing lasting. Usage: scripts/music-report.sh AUDIO [NAME]   (NAME heads the report)
# Section times are the score's bars at the production's tempo; the ending is measured up to the
# demo's end (both read from DemoTracks.h). Fails if ffmpeg or sox fails.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "Usage: $0 AUDIO [NAME]" >&2
  exit 2
fi
audio=$1
name=${2:-$1}
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/production-facts.sh"

# sox reads an MP3 without dropping the encoder's delay that its header names (some 25 ms), so
# its times would run late against ffmpeg's and the score's: the window of a break before a drop
# would catch the end of the loud bar before it. Every file is decoded once by ffmpeg, which
# honours that header, and both tools read the same samples.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostats -hide_banner -loglevel error -i "$audio" -c:a pcm_s24le "$work/audio.wav"
audio=$work/audio.wav

bar=$(awk -v bpm="$beats_per_minute" 'BEGIN { printf "%.6f", 60 / bpm * 4 }')
ending=$(awk -v b="$bar" -v end="$end_seconds" 'BEGIN { printf "%.7f", end / b }')
sections=(intro:0:8 build:8:16 drop:16:24 breakdown:24:28 climax:28:36 "ending:36:$ending")
drops=(16 28 32) # bars before each drop's downbeat; the last eighth of the bar before is cut

# Columns: integrated loudness and loudness range of the section; RMS of the 2-6 kHz and the
# 100-500 Hz bands and their difference (how bright); RMS above 8 kHz against the whole (the hats);
# the channels' correlation, (M^2 - S^2) / (M^2 + S^2) with M and S the RMS of mid (L + R) / 2 and
# side (L - R) / 2 (1 mono, 0 unrelated, -1 opposed), and what the section loses folded to mono,
# 10 log10(M^2 / (M^2 + S^2)) dB (0 for mono, -3 for unrelated channels).

# Integrated loudness (LUFS), loudness range (LU) and true peak (dBTP) of START..START+LENGTH s.
ebur128() {
  ffmpeg -nostats -hide_banner -i "$audio" -af "atrim=start=$1:duration=$2,ebur128=peak=true" \
    -f null - 2>&1 | awk '
      /Integrated loudness:/ { section = "i" } /Loudness range:/ { section = "r" } /True peak:/ { section = "t" }
      section == "i" && $1 == "I:" { i = $2 }
      section == "r" && $1 == "LRA:" { r = $2 }
      section == "t" && $1 == "Peak:" { t = $2 }
      END { print i, r, t }'
}

# RMS level (dB) of START..START+LENGTH s after the sox effects that follow.
rms() {
  local start=$1 length=$2
  shift 2
  sox "$audio" -n trim "$start" "$length" "$@" stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'
}

printf 'music report: %s\n' "$name"
printf '  %-10s %7s %7s %8s %9s %9s %10s %9s %6s %8s\n' section start LUFS 'LRA LU' '2-6 kHz' '100-500' 'bright dB' 'hats dB' corr 'mono dB'
for entry in "${sections[@]}"; do
  IFS=: read -r section first last <<<"$entry"
  start=$(awk -v b="$bar" -v f="$first" 'BEGIN { printf "%.4f", b * f }')
  length=$(awk -v b="$bar" -v f="$first" -v l="$last" 'BEGIN { printf "%.4f", b * (l - f) }')
  read -r lufs lra _ < <(ebur128 "$start" "$length")
  high=$(rms "$start" "$length" remix - sinc 2000-6000)
  low=$(rms "$start" "$length" remix - sinc 100-500)
  # Hats and cymbals: what lies above 8 kHz against the whole mix.
  top=$(rms "$start" "$length" remix - sinc 8000-16000)
  all=$(rms "$start" "$length" remix -)
  mid=$(rms "$start" "$length" remix 1v0.5,2v0.5)
  side=$(rms "$start" "$length" remix 1v0.5,2v-0.5)
  read -r correlation fold < <(awk -v m="$mid" -v s="$side" 'BEGIN {
    mm = 10 ^ (m / 10); ss = 10 ^ (s / 10)
    printf "%.2f %.2f\n", (mm - ss) / (mm + ss), 10 * log(mm / (mm + ss)) / log(10) }')
  printf '  %-10s %7.2f %7s %8s %9.2f %9.2f %10.2f %9.2f %6s %8s\n' "$section" "$start" "$lufs" "$lra" "$high" "$low" \
    "$(awk -v h="$high" -v l="$low" 'BEGIN { print h - l }')" "$(awk -v t="$top" -v a="$all" 'BEGIN { print t - a }')" \
    "$correlation" "$fold"
done

read -r lufs lra truePeak < <(ebur128 0 100000)
mid=$(rms 0 "$end_seconds" remix 1v0.5,2v0.5)
side=$(rms 0 "$end_seconds" remix 1v0.5,2v-0.5)
after=$(rms "$end_seconds" 100000 remix - 2>/dev/null || true)
length=$(sox --i -D "$audio")
printf '  whole: integrated %s LUFS, range %s LU, true peak %s dBTP, side/mid %s dB, %.3f s long\n' \
  "$lufs" "$lra" "$truePeak" "$(awk -v s="$side" -v m="$mid" 'BEGIN { printf "%.2f", s - m }')" "$length"
printf '  after %g s: RMS %s dB\n' "$end_seconds" "${after:--inf}"
# The break before a drop, less 5 ms at each side where the mix closes and opens again.
printf '  breaks before the drops (RMS dB over the last eighth):'
for first in "${drops[@]}"; do
  start=$(awk -v b="$bar" -v f="$first" 'BEGIN { printf "%.4f", b * (f - 0.125) + 0.005 }')
  length=$(awk -v b="$bar" 'BEGIN { printf "%.4f", b * 0.125 - 0.01 }')
  printf ' %.2f s %s' "$(awk -v s="$start" 'BEGIN { print s - 0.005 }')" "$(rms "$start" "$length" remix -)"
done
printf '\n'
