#!/usr/bin/env bash
# End to end from the scratch install, as a user who cannot write the program's folder:
# the launcher makes the default installation and batch D runs there; --anlage reaches a
# second installation with its own profile and COM1 link to modemsim, and batch S sends
# through it; the launcher becomes the program, mends a stale link and refuses bad names.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/user.sh"

check "the program's folder is writable by the user" \
  test "$(as_user sh -c "test -w '${program%/*}' && echo writable")" != writable
before=$(folder_state "${program%/*}")

# The default installation, in ~/.local/share when XDG_DATA_HOME is unset.
standard=$home/.local/share/zi-virizadered/Standard
run D 1234
check "a first start without a profile did not end for want of a display: $code $err" \
  test "$code" -eq 1 -a -n "$(grep 'Keine grafische Oberfl' <<<"$err")"
check "no default installation folder" test -d "$standard"
check "the installation folder is not private" test "$(stat -c %a "$standard")" = 700
check "no link to the program" test "$(readlink "$standard/zi-virizadered")" = "$program"
check "no link to the shipped profiles" test -f "$standard/Profile/Demo.TK"
as_user cp "$standard/Profile/Demo.TK" "$standard/Dralvent.INI"
run D 1234
check "batch D in the default installation: $code $out $err" \
  test "$code" -eq 0 -a -n "$(grep -x '1234' <<<"$out")"
run XDG_DATA_HOME=relative/path D 55
check "a relative XDG_DATA_HOME was not ignored: $code $err" \
  test "$code" -eq 0 -a -n "$(grep -x 55 <<<"$out")"

# A second installation under XDG_DATA_HOME, with its own profile and port.
data=$home/xdg
keller=$data/zi-virizadered/Keller
run XDG_DATA_HOME="$data" --anlage Keller D 1
check "--anlage made no folder" test -L "$keller/zi-virizadered"
check "--anlage made the default installation too" test ! -e "$data/zi-virizadered/Standard"
quick_profile "$src/profiles/Demo.TK" | as_user sh -c "cat >'$keller/Dralvent.INI'"
simulate "$keller"
run XDG_DATA_HOME="$data" --anlage Keller S '**1234*44*1#'
check "batch S through --anlage: $code $err" test "$code" -eq 0
check "modemsim did not receive the dial line" grep -q '< ATDT\*\*1234\*44\*1#' "$keller/modemsim.log"
check "the default installation got a port" test ! -e "$standard/COM1"
check "the installations share a profile" differ "$standard/Dralvent.INI" "$keller/Dralvent.INI"
run XDG_DATA_HOME="$data" QT_LOGGING_RULES=zv.line=true --anlage Keller S 5
check "the trace does not name the installation's port link: $err" \
  grep -qxF "zv.line: open $keller/COM1" <<<"$err"

# The launcher becomes the program: same process, the program's signal and exit status.
(cd / && exec "${user[@]}" XDG_DATA_HOME="$data" zi-virizadered --anlage Keller -W10 S 4711 \
  >/dev/null 2>&1) &
pid=$!
for _ in $(seq 600); do grep -q '< ATDT4711' "$keller/modemsim.log" && break; sleep 0.05; done
check "the launcher's process is not the program" test "$(readlink /proc/$pid/exe)" = "$program"
kill -TERM "$pid"
wait "$pid"
status=$?
check "SIGTERM did not end the program by that signal: $status" test "$status" -eq 143

# A link left by an older package location is pointed at the installed program again.
as_user ln -sfn /opt/old-place/zi-virizadered "$keller/zi-virizadered"
run XDG_DATA_HOME="$data" --anlage Keller D 7
check "a stale link was not mended: $code $err" \
  test "$code" -eq 0 -a "$(readlink "$keller/zi-virizadered")" = "$program"

# Names that would leave the installations folder, or name none, are refused.
snapshot=$(find "$home" | LC_ALL=C sort)
for name in "" . .. a/b /tmp ../x; do
  run XDG_DATA_HOME="$data" --anlage "$name" D 1
  check "the name \"$name\" was not refused: $code $err" \
    test "$code" -eq 1 -a -n "$(grep -F 'Ungültiger Name der Anlage' <<<"$err")"
done
run XDG_DATA_HOME="$data" --anlage
check "a missing name was not refused: $code $err" \
  test "$code" -eq 1 -a -n "$(grep -F 'Der Name der Anlage fehlt' <<<"$err")"
check "a refused name left something behind" test "$snapshot" = "$(find "$home" | LC_ALL=C sort)"
run XDG_DATA_HOME="$data" --anlage "Büro 2 (alt)" D 1
check "a name with blanks and umlauts was refused" test -L "$data/zi-virizadered/Büro 2 (alt)/zi-virizadered"

check "the program's folder was written" test "$before" = "$(folder_state "${program%/*}")"
finish
