#!/usr/bin/env bash
# A symbolic link to the program makes the link's folder its program directory: started
# by the link's path or found through PATH, the program reads that folder's profile and
# port and never writes the real file's folder, even where it could (as root).
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
sim=
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

program=$inst/lib/zi-virizadered/zi-virizadered
before=$(folder_state "${program%/*}")
folder=$work/Anlage
mkdir "$folder"
ln -s "$program" "$folder/zi-virizadered"
# Port 7, so only this folder's profile and its COM7 reach the simulator.
quick_profile "$src/profiles/Demo.TK" 7 >"$folder/Dralvent.INI"
"$inst/lib/zi-virizadered/modemsim" --link "$folder/COM7" --log "$folder/modemsim.log" >/dev/null &
sim=$!
check "modemsim did not start" wait_for "$folder/COM7"

out=$(cd / && timeout 30 "$folder/zi-virizadered" S '*21*0815#' 2>&1)
check "batch S by the link's path: $out" test $? -eq 0
check "the link folder's COM7 got no dial line" grep -q '< ATDT\*21\*0815#' "$folder/modemsim.log"

out=$(cd / && PATH="$folder:$PATH" timeout 30 zi-virizadered D 42 2>&1)
check "batch D found through PATH: $out" test $? -eq 0 -a -n "$(grep -x 42 <<<"$out")"

out=$(cd "$work" && timeout 30 ./Anlage/zi-virizadered D 43 2>&1)
check "batch D by a relative path: $out" test $? -eq 0 -a -n "$(grep -x 43 <<<"$out")"

check "the real file's folder was written" test "$before" = "$(folder_state "${program%/*}")"
finish
