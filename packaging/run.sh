#!/bin/sh
# Starts Kelvorandum from this folder, whatever the current directory: the demo reads Data/ here.
cd "$(dirname "$(readlink -f "$0")")" || exit 1
exec ./kelvorandum "$@"
