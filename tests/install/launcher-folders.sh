#!/usr/bin/env bash
# The installation folders, end to end from the scratch install: a start never makes
# anything in a home that belongs to another user (root with the user's HOME); every start
# mends what a first start makes and removes its own leftovers; a Profile link of the
# user's own stays; a folder link that dangles or loops is named as what it is.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/user.sh"

installations=$home/.local/share/zi-virizadered
standard=$installations/Standard
profiles=$inst/share/zi-virizadered/profiles
as_user mkdir "$home/meine-Profile"

# Root with the user's HOME, as "sudo -E" starts it, and with the user's XDG_DATA_HOME:
# refused, naming the home and its owner, before anything is made.
as_root=(env -i PATH="$inst/bin:/usr/bin:/bin" HOME="$home" QT_QPA_PLATFORM=offscreen
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="suppressions=$work/lsan.supp")
snapshot=$(tree_state "$home")
for data in "" "$home/.local/share"; do
  err=$(cd / && "${as_root[@]}" ${data:+XDG_DATA_HOME="$data"} timeout 30 zi-virizadered D 1 2>&1)
  code=$?
  check "root in the user's home ($data) was not refused: $code $err" test "$code" -eq 1
  check "the refusal does not name the home and its owner: $err" \
    grep -qF "\"$home\" gehört dem Benutzer \"nobody\", gestartet als \"root\"" <<<"$err"
done
check "root made something in the user's home" test "$snapshot" = "$(tree_state "$home")"
# Root in a home of its own is no other user's.
roothome=$work/roothome
mkdir -m 700 "$roothome"
err=$(cd / && "${as_root[@]}" HOME="$roothome" timeout 30 zi-virizadered D 1 2>&1)
check "root was refused its own home: $err" test -L "$roothome/.local/share/zi-virizadered/Standard/zi-virizadered"
# What such a start used to leave: a root-owned ~/.local. The user is told whose it is.
mkdir -m 700 "$home/.local"
run D 1
check "a root-owned ~/.local was not named: $code $err" test "$code" -eq 1 -a \
  -n "$(grep -F "\"$home/.local\" gehört dem Benutzer \"root\", gestartet als \"nobody\"" <<<"$err")"
rmdir "$home/.local"
# A shared folder such as /tmp is no one's: a data home is made in it.
mkdir -m 1777 "$work/shared"
run XDG_DATA_HOME="$work/shared/daten" D 1
check "a data home in a shared folder was refused: $err" \
  test -L "$work/shared/daten/zi-virizadered/Standard/zi-virizadered"

# A folder that a kill left half-made gets the links of a first start, and leftovers of
# ended starts go; those of a running start, and what is not the launcher's, stay.
as_user mkdir -p "$standard"
as_user true &
wait $!
ended=$!
sleep 600 &
running=$!
sims+=($running)
for name in zi-virizadered.neu-$ended Profile.neu-$ended Profile.neu-2147483646 \
  zi-virizadered.neu-9999999999 Profile.neu-$running zi-virizadered.neu-12x Kopie.neu-$ended; do
  as_user ln -s "$program" "$standard/$name"
done
as_user touch "$standard/Profile.neu-2147483645"
run D 1
check "a half-made folder got no link to the program: $err" \
  test "$(readlink "$standard/zi-virizadered")" = "$program"
check "a half-made folder got no Profile link: $err" test "$(readlink "$standard/Profile")" = "$profiles"
kept=$(printf '%s\n' Kopie.neu-$ended Profile.neu-2147483645 Profile.neu-$running \
  zi-virizadered.neu-12x | LC_ALL=C sort)
check "leftovers were not removed, or too much was: $(ls "$standard")" \
  test "$(ls "$standard" | grep neu- | LC_ALL=C sort)" = "$kept"
# One of the start's own number is an earlier process's: the shell's number stays the
# launcher's across exec.
own=$(as_user sh -c "ln -s '$program' \"$standard/zi-virizadered.neu-\$\$\" && echo \$\$ &&
  cd / && exec zi-virizadered D 1 >/dev/null 2>&1")
check "a leftover of the start's own number $own stayed" \
  test -n "$own" -a ! -L "$standard/zi-virizadered.neu-$own"
# A removed Profile link is made again, a dangling one is pointed at the shipped profiles,
# the user's own link to their profiles and a folder of theirs stay.
while IFS='|' read -r make expected; do
  as_user rm -rf "$standard/Profile"
  [ -n "$make" ] && as_user sh -c "$make"
  run D 1
  state=$(readlink "$standard/Profile" || { test -d "$standard/Profile" && echo folder; })
  check "Profile after \"$make\": $state, not $expected ($err)" test "$state" = "$expected"
done <<CASES
|$profiles
ln -s '$home/weg' '$standard/Profile'|$profiles
ln -s Profile '$standard/Profile'|$profiles
ln -s '$home/meine-Profile' '$standard/Profile'|$home/meine-Profile
mkdir '$standard/Profile'|folder
CASES

# The installation folder or its parent as a dangling or looping link, or as a file: the
# message says which ("@" stands for the name in quotes).
while IFS='|' read -r at make expected; do
  at=${at/#~/$home}
  expected=${expected//@/\"$at\"}
  as_user rm -rf "$installations"
  as_user mkdir -p "${at%/*}"
  as_user sh -c "$make '$at'"
  run D 1
  check "\"$make\" at $at: $code $err" test "$code" -eq 1 -a "$err" = "zi-virizadered: $expected"
done <<'CASES'
~/.local/share/zi-virizadered/Standard|ln -s ../weg|Verweis ins Leere: @ zeigt auf "../weg", das es nicht gibt
~/.local/share/zi-virizadered/Standard|ln -s Standard|Verweis im Kreis: @ (Too many levels of symbolic links)
~/.local/share/zi-virizadered|ln -s /nirgends/Anlagen|Verweis ins Leere: @ zeigt auf "/nirgends/Anlagen", das es nicht gibt
~/.local/share/zi-virizadered|ln -s zi-virizadered|Verweis im Kreis: @ (Too many levels of symbolic links)
~/.local/share/zi-virizadered/Standard|touch|Kein Ordner: @
CASES
finish
