#!/bin/sh
# kelvorandum: starts the installed demo. It reads Data/ under its working directory, so it
# runs from the shared data folder; both are found beside this script, wherever it lives.
here=$(dirname "$(readlink -f "$0")")
cd "$here/../share/kelvorandum" || exit 1
exec "$here/../lib/kelvorandum/kelvorandum" "$@"
