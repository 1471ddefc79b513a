#!/usr/bin/env bash
# Makes the party archive: the demo binary (stripped), Data/, run.sh and an info file in one
# folder, packed as a .tar.gz. The runtime packages in the info file are computed from the
# binary by dpkg-shlibdeps, so they stay true as the code changes. The archive is written
# under a temporary name and moved into place, so a failed run leaves no finished-looking file.
# Usage: packaging/make-dist.sh DEMO_BINARY OUT.tar.gz
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "Usage: $0 DEMO_BINARY OUT.tar.gz" >&2
  exit 2
fi
binary=$(readlink -f "$1")
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(Kelvorandum VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/kelvorandum"
mkdir -p "$folder"
cp -r "$root/Data" "$folder/Data"
install -m 755 "$binary" "$folder/kelvorandum"
strip --strip-unneeded "$folder/kelvorandum"
install -m 755 "$root/packaging/run.sh" "$folder/run.sh"

# dpkg-shlibdeps wants a package tree to stand in; an empty control file is enough.
mkdir -p "$work/shlibs/debian"
touch "$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$folder/kelvorandum" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[[ -n "$depends" ]] || { echo "make-dist: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# SDL loads the GL context's libraries itself: GLX (libgl1) for a window on X11, EGL (libegl1)
# headless or on Wayland. The binary's own links are the rest.
packages=$(echo "$depends" | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | grep -v -x -e libc6 -e libgcc-s1 -e 'libstdc++6')
packages=$(printf '%s\n' $packages libgl1 libegl1 | sort -u | tr '\n' ' ')

cat >"$folder/README.txt" <<INFO
Kelvorandum $version - a real-time audiovisual demo for Linux by Morvane

One executable opens a 1024 x 768 full-screen OpenGL window, plays its own music and for
65 seconds draws a ray-marched scene in step with it, then ends by itself.

Start it with ./run.sh (from any directory; it changes into this folder, whose Data/ it reads).

Keys: Escape ends the demo early; closing the window does too.

Runtime packages (Debian 12): SDL2, libmpg123, OpenGL with GLU and what these bring along
(such as the X11 client library), and the C and C++ runtimes.
  apt-get install ${packages% }
The binary links (computed by dpkg-shlibdeps):
  $(echo "$depends" | sed 's/, /\n  /g')
SDL loads libGL (libgl1) for a window on X11 and libEGL (libegl1) headless or on Wayland.
A compatibility-profile OpenGL 3.0 driver is needed (Mesa works, llvmpipe included).

Headless (no display), for example on a build machine:
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./run.sh

Exit code: 0 after a normal end or Escape, 1 after an error (also shown in a "Fatal Error" dialog).
INFO

mkdir -p "$(dirname "$out")"
partial="$out.partial"
tar -C "$work" --owner=0 --group=0 --sort=name -czf "$partial" kelvorandum
mv "$partial" "$out"
echo "make-dist: wrote $out ($(stat -c %s "$out") bytes)"
