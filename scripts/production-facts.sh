# Sourced by the scripts that need the production's facts, with $root set to the repository's
# root: reads them from DemoTracks.h, where they are written once, into beats_per_minute,
# end_seconds and music_file (a path under the root). Stops the script, naming the fact, when one
# cannot be read.
production_fact() {
    sed -n "s/^ *inline constexpr [a-z* ]* $1 = \"\{0,1\}\([^\";]*\)\"\{0,1\};.*/\1/p" "$root/DemoTracks.h"
}
beats_per_minute=$(production_fact beatsPerMinute)
end_seconds=$(production_fact endSeconds)
music_file=$(production_fact musicFile)
for fact in beats_per_minute end_seconds music_file; do
    eval "[ -n \"\$$fact\" ]" || { echo "$0: cannot read $fact from $root/DemoTracks.h" >&2; exit 2; }
done
unset fact
