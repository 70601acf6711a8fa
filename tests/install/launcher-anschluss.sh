#!/usr/bin/env bash
# --anschluss end to end from the scratch install, as a user: modemsim's pseudo-terminal
# bound as COM1 and dialled through; binding alone starts nothing; each refusal ends with
# exit 1 and a message and writes no link, also when only one of several bindings is
# wrong; a port whose device a process holds is not bound anew; a file or a folder at
# COMn stays; a device the user may not open is said with its group and bound all the
# same; batch S on a port without a device names the option.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/user.sh"

installations=$home/.local/share/zi-virizadered
keller=$installations/Keller
run --anlage Keller D 1
quick_profile "$src/profiles/Demo.TK" | as_user sh -c "cat >'$keller/Dralvent.INI'"
(exec "${user[@]}" "$inst/lib/zi-virizadered/modemsim" --link "$home/geraet" \
  --log "$home/modemsim.log" >/dev/null) &
sims+=($!)
check "modemsim did not start" wait_for "$home/geraet"
pts=$(readlink "$home/geraet")
links() { find "$keller" -maxdepth 1 -name 'COM*' -printf '%f %y %l\n' | LC_ALL=C sort; }

run --anlage Keller --anschluss 1="$home/geraet"
check "binding ended with $code: $err" test "$code" -eq 0
check "COM1 does not lead to the terminal: $(links)" test "$(readlink "$keller/COM1")" = "$pts"
check "the binding was not told: $out" grep -qxF "COM1 zeigt jetzt auf \"$pts\"" <<<"$out"
check "the user's own terminal was said to be out of reach: $err" test -z "$err"
sleep 0.3
check "binding alone sent something" test -z "$(grep '<' "$home/modemsim.log")"
run --anlage Keller -W1 S 4711
check "batch S did not dial through the bound port: $code $err" \
  grep -q '< ATDT4711' "$home/modemsim.log"
run --anlage=Keller --anschluss=1="$pts" -W1 S 4712
check "binding with the program's parameters did not start it: $code $err" \
  grep -q '< ATDT4712' "$home/modemsim.log"

# A port link's temporary name left by a killed process goes at the next start; one of a
# process that still runs stays.
as_user ln -s /dev/null "$keller/COM7.neu-999999999"
as_user ln -s /dev/null "$keller/COM7.neu-$$"
run --anlage Keller D 1
check "a port link's leftover stayed" test ! -L "$keller/COM7.neu-999999999"
check "a running process's temporary link went" test -L "$keller/COM7.neu-$$"
as_user rm "$keller/COM7.neu-$$"

# Refusals: exit 1, one line that says why, and not one link written or changed.
as_user touch "$keller/COM4"
as_user mkdir "$keller/COM5"
before=$(links)
while IFS='|' read -r args message; do
  read -ra words <<<"${args//HOME/$home}"
  message=${message//HOME/$home}
  run --anlage Keller "${words[@]}"
  check "\"$args\" was not refused: $code $out $err" test "$code" -eq 1 -a -z "$out"
  check "\"$args\" did not say: $message; but: $err" grep -qxF "zi-virizadered: $message" <<<"$err"
  check "\"$args\" changed the links: $(links)" test "$before" = "$(links)"
done <<'CASES'
--anschluss 2=HOME/nichts|Gerät "HOME/nichts" nicht gefunden (No such file or directory)
--anschluss 2=HOME|"HOME" ist keine Gerätedatei und kann keine serielle Schnittstelle sein
--anschluss 0=HOME/geraet|Ungültige Anschlussnummer "0": erlaubt sind 1 bis 255
--anschluss 256=HOME/geraet|Ungültige Anschlussnummer "256": erlaubt sind 1 bis 255
--anschluss=eins=HOME/geraet|Ungültige Anschlussnummer "eins": erlaubt sind 1 bis 255
--anschluss 2=HOME/geraet --anschluss 3=HOME/nichts S 1|Gerät "HOME/nichts" nicht gefunden (No such file or directory)
--anschluss 4=HOME/geraet|COM4 bleibt, wie es ist: "HOME/.local/share/zi-virizadered/Keller/COM4" ist eine Datei und wird nicht ersetzt
--anschluss 5=HOME/geraet|COM5 bleibt, wie es ist: "HOME/.local/share/zi-virizadered/Keller/COM5" ist ein Ordner und wird nicht ersetzt
--anschluss 2|--anschluss erwartet N=GERÄT, etwa 1=/dev/ttyUSB0, nicht "2"
--anschluss|Nach --anschluss fehlt N=GERÄT, etwa: zi-virizadered --anlage Keller --anschluss 1=/dev/serial/by-id/…
CASES
check "the modem was reached by a refused start" test -z "$(grep -F '< ATDT1' "$home/modemsim.log")"

# A port whose device a running exchange holds locked is not bound anew under it: the
# run's hang-up would go to the new device. Binding it to the device it reaches passes.
(exec "${user[@]}" bash -c 'exec 9<>"$1" && flock 9 && exec sleep 20' holder "$pts") &
holder=$!
for _ in $(seq 200); do flock -n "$pts" true || break; sleep 0.05; done
before=$(links)
run --anlage Keller --anschluss 1=/dev/null
check "a held port was bound anew: $code $out $err" test "$code" -eq 1 -a -z "$out"
check "the holder was not named: $err" grep -qxE \
  "zi-virizadered: COM1 wird gerade von Prozess [0-9]+ benutzt: erst nach dessen Ende neu binden" <<<"$err"
check "a refused binding changed the links: $(links)" test "$before" = "$(links)"
run --anlage Keller --anschluss 1="$pts"
check "binding a held port to its own device was refused: $code $err" test "$code" -eq 0
kill "$holder"
wait "$holder" 2>/dev/null

# A device of the group dialout, which the user is not in: said, with the remedy; bound.
if getent group dialout >/dev/null; then
  (exec "$inst/lib/zi-virizadered/modemsim" --link "$work/fremd" >/dev/null) &
  sims+=($!)
  check "root's modemsim did not start" wait_for "$work/fremd"
  foreign=$(readlink "$work/fremd")
  chgrp dialout "$foreign" && chmod 660 "$foreign"
  run --anlage Keller --anschluss 6="$work/fremd"
  check "a device out of reach was not bound: $code $err" \
    test "$code" -eq 0 -a "$(readlink "$keller/COM6")" = "$foreign"
  check "the group and its remedy were not said: $err" grep -qxF \
    "zi-virizadered: Kein Zugriff auf \"$foreign\": lesen und schreiben darf die Gruppe dialout. Abhilfe: sudo usermod -aG dialout nobody, danach neu anmelden" <<<"$err"
fi

# Batch mode never asks for a device: it names the option on standard error, for the
# installation it runs for; following the hint binds that installation's port, not one of
# the installation Standard.
as_user ln -s "$home/weg" "$keller/COM9"
quick_profile "$src/profiles/Demo.TK" 9 | as_user sh -c "cat >'$keller/Dralvent.INI'"
run --anlage Keller -W1 S 4713
check "batch S without a device did not end with 0: $code $err" test "$code" -eq 0
hint="zi-virizadered --anlage Keller --anschluss 9=GERÄT"
check "batch S without a device did not name the option for Keller: $err" grep -qxF \
  "COM9 hat kein Gerät ($keller/COM9 zeigt ins Leere); binden Sie eines mit: $hint" <<<"$err"
read -ra words <<<"${hint/GERÄT/$home/geraet}"
run "${words[@]:1}"
check "the hint did not bind Keller's COM9: $code $err $(links)" \
  test "$code" -eq 0 -a "$(readlink "$keller/COM9")" = "$pts"
check "the hint made the installation Standard" test ! -e "$installations/Standard"
run --anlage Keller -W1 S 4715
check "batch S did not dial through the port the hint bound: $code $err" \
  grep -q '< ATDT4715' "$home/modemsim.log"

# A network address is bound as it is written, and batch S dials through ser2net, run by
# the user on a port where nothing listened before.
for tcp in $(seq 47011 47099); do (exec 3<>"/dev/tcp/127.0.0.1/$tcp") 2>/dev/null || break; done
printf 'connection: &modem\n  accepter: tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
  "$tcp" "$home/geraet" | as_user sh -c "cat >'$home/ser2net.yaml'"
(exec "${user[@]}" /usr/sbin/ser2net -n -u -c "$home/ser2net.yaml" -P "$home/ser2net.pid" \
  >/dev/null 2>&1) &
sims+=($!)
listening() { grep -q ":$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp; }
for _ in $(seq 100); do listening "$tcp" && break; sleep 0.05; done
check "ser2net did not listen on $tcp" listening "$tcp"
run --anlage Keller --anschluss 9="tcp://127.0.0.1:$tcp"
check "the address was not bound: $code $err" test "$code" -eq 0 -a -z "$err"
check "COM9 does not name the address: $(links)" \
  test "$(readlink "$keller/COM9")" = "tcp://127.0.0.1:$tcp"
check "the binding was not told: $out" grep -qxF "COM9 zeigt jetzt auf \"tcp://127.0.0.1:$tcp\"" <<<"$out"
run --anlage Keller -W1 S 4714
check "batch S did not dial through ser2net: $code $err" grep -q '< ATDT4714' "$home/modemsim.log"
finish
