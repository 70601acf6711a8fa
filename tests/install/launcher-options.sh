#!/usr/bin/env bash
# The launcher's own options, end to end from the scratch install as a user, with two
# installations on two simulated modems whose logs say which one a start dialled through:
# --anlage in either form and at any place before "--" picks the installation, "--" passes
# what follows to the program, an unknown "--option" is refused before anything starts,
# help and version are answered without a start, and every message shows the bytes of a
# name or path escaped, never raw.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/user.sh"

installations=$home/.local/share/zi-virizadered
standard=$installations/Standard
keller=$installations/Keller
for name in Standard Keller; do
  run --anlage "$name" D 1
  quick_profile "$src/profiles/Demo.TK" | as_user sh -c "cat >'$installations/$name/Dralvent.INI'"
  simulate "$installations/$name"
done
logs() { cat "$standard/modemsim.log" "$keller/modemsim.log" 2>/dev/null; }

# ARGS... | FOLDER NUMBER: a start that must dial ATDT NUMBER through FOLDER's modem alone.
while IFS='|' read -r args folder number; do
  read -ra words <<<"$args"
  other=$keller
  [ "$folder" = Keller ] && other=$standard
  folder=$installations/$folder
  run "${words[@]}"
  check "\"$args\" ended with $code: $err" test "$code" -eq 0
  check "\"$args\" did not dial $number through ${folder##*/}" \
    grep -q -x -- "[0-9:.]* < ATDT$number;\?" "$folder/modemsim.log"
  check "\"$args\" dialled through ${other##*/}" \
    test -z "$(grep -- "< ATDT$number;\?\$" "$other/modemsim.log")"
done <<'CASES'
--anlage=Keller -W1 S 4711|Keller|4711
--anlage Keller -W1 S 4712|Keller|4712
-W1 --anlage=Keller S 4713|Keller|4713
-W1 S 4714 --anlage Keller|Keller|4714
-W1 S 4715|Standard|4715
-- -W1 S --4716|Standard|--4716
--anlage=Keller S -- --4717 --anlage=Standard|Keller|--4717--anlage=Standard
CASES

# An unknown option anywhere before "--" is refused: nothing starts, nothing is sent.
before=$(logs)
snapshot=$(tree_state "$home")
for args in "--anlagE=Keller -W1 S 4721" "--keller S 4722" "-W1 S 4723 --anlge Keller" \
  "--anlage= S 4724" "--anlage Keller S 4725 --anlage Standard" "--anlage -W1 S 4726" \
  "-anlage=Keller -W1 S 4727" "S 4728 /Anlage Keller"; do
  read -ra words <<<"$args"
  run "${words[@]}"
  check "\"$args\" was not refused: $code $out $err" \
    test "$code" -eq 1 -a -z "$out" -a -n "$(grep '^zi-virizadered: ' <<<"$err")"
done
run --anlagE=Keller S 4721
check "the refusal does not name the option: $err" grep -qF '"--anlagE=Keller"' <<<"$err"
check "the refusal does not say how to pass a program's \"--\" parameter: $err" \
  grep -qF 'nach "--"' <<<"$err"

# Help and version: answered at once, even after the command; nothing is made or sent.
installed_version=$(zcat "$inst/share/man/man1/zi-virizadered.1.gz" 2>/dev/null ||
  cat "$inst/share/man/man1/zi-virizadered.1")
installed_version=$(sed -n 's/^\.TH [^"]*"zi-virizadered \([^"]*\)".*/\1/p' <<<"$installed_version")
check "the installed man page names no version" test -n "$installed_version"
for args in --help -h "S 4731 --help" "--anlage=Neu -h"; do
  read -ra words <<<"$args"
  run XDG_DATA_HOME="$home/frisch" "${words[@]}"
  check "\"$args\" gave no usage: $code $out $err" \
    test "$code" -eq 0 -a -z "$err" -a -n "$(grep '^Aufruf: zi-virizadered \[--anlage NAME\]' <<<"$out")"
done
check "the usage does not name --" grep -q '^  -- ' <<<"$out"
for args in --version "--anlage=Neu --version D 1"; do
  read -ra words <<<"$args"
  run XDG_DATA_HOME="$home/frisch" "${words[@]}"
  check "\"$args\" did not name the package's version $installed_version: $code $out $err" \
    test "$code" -eq 0 -a -z "$err" -a "$out" = "zi-virizadered $installed_version"
done
check "a refusal, help or version made something" test ! -e "$home/frisch"
check "a refusal, help or version changed the installations" test "$snapshot" = "$(tree_state "$home")"
check "a refusal, help or version reached a modem" test "$before" = "$(logs)"

# Names and paths in messages: umlauts as they are, every other byte outside printable
# ASCII escaped as the line trace escapes it; the line stays valid UTF-8 without a
# control byte.
shown() {
  check "$1: not escaped: $err" grep -qF -- "$2" <<<"$err"
  check "$1: raw control bytes: $err" test -z "$(LC_ALL=C grep '[[:cntrl:]]' <<<"$err")"
  check "$1: no UTF-8: $err" iconv -f UTF-8 -t UTF-8 -o /dev/null <<<"$err"
}
run --anlage $'B\xc3\xbcro\e[2J/\xff'
check "a bad name with odd bytes was not refused: $code" test "$code" -eq 1
shown "a bad name" '"Büro\x1B[2J/\xFF"'
run --$'\e]0;x\a\x9b'
check "an option with odd bytes was not refused: $code" test "$code" -eq 1
shown "an unknown option" '"--\x1B]0;x\x07\x9B"'
odd=$home/$'B\xc3\xbcro\e[31m\xfe\xc2\x9b'
as_user touch "$odd"
run XDG_DATA_HOME="$odd" D 1
check "a data folder that is a file was not refused: $code" test "$code" -eq 1
shown "a path" "\"$home/Büro\\x1B[31m\\xFE\\xC2\\x9B"
finish
