#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR, as a package build does.
source "$(dirname "$0")/lib.sh"
rm -rf "$root"
DESTDIR=$root cmake --install "$build" >/dev/null || exit 1
[ -x "$inst/bin/zi-virizadered" ] || exit 1
