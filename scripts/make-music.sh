#!/usr/bin/env bash
# Renders the demo's music from its score with kelvorandum-synth and encodes it to the music
# file DemoTracks.h names (44.1 kHz stereo, CBR 192 kbit/s). Same score, same bytes.
# Usage: scripts/make-music.sh BUILD_DIR   (builds the synthesiser there first)
# Fails, leaving the old MP3 in place, if a step fails or the decoded true peak is above -1 dBTP.
# Ends with scripts/music-report.sh's table of the decoded MP3: loudness, brightness and width.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "Usage: $0 BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
. "$root/scripts/production-facts.sh"
score="$root/content/pell00r-wirlow.score"
target="$root/$music_file"

[[ -f "$build/CMakeCache.txt" ]] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target kelvorandum-synth >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/kelvorandum-synth" "$score" "$work/music.wav"

# -q 0: lame's most careful (and still deterministic) search; joint stereo spends the bits
# where the channels differ. No ReplayGain: the level is set by the synthesiser's master.
lame --quiet --cbr -b 192 -q 0 -m j --resample 44.1 --noreplaygain \
  --tt "pell00r-wirlow" --ta "Morvane" --tl "Kelvorandum" \
  "$work/music.wav" "$work/music.mp3"

# Encoding moves peaks; check the decoded file, not the WAV, between samples as a player's
# reconstruction filter sees it (EBU R128 true peak).
lame --quiet --decode "$work/music.mp3" "$work/decoded.wav"
peak=$(ffmpeg -nostats -hide_banner -i "$work/decoded.wav" -af ebur128=peak=true -f null - 2>&1 |
  awk '/True peak:/ { found = 1 } found && $1 == "Peak:" { print $2; exit }')
if [[ -z "$peak" ]] || awk -v p="$peak" 'BEGIN { exit !(p > -1.0) }'; then
  echo "make-music: decoded true peak ${peak:-unknown} dBTP is above -1 dBTP; lower 'master peak' in the score" >&2
  exit 1
fi

mkdir -p "$(dirname "$target")"
mv "$work/music.mp3" "$target"
echo "make-music: wrote $music_file ($(stat -c %s "$target") bytes, decoded true peak $peak dBTP)"
"$root/scripts/music-report.sh" "$work/decoded.wav" "$music_file, decoded"
