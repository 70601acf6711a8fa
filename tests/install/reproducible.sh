#!/usr/bin/env bash
# Two builds of one commit give the same package, byte for byte. The sources as they are
# now go into two folders at different depths, each committed alike (same files, author
# and times, so the same commit and version); the second copy's files get other times.
# scripts/package then builds each, as a release is built.
source "$(dirname "$0")/lib.sh"
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "no git checkout"; exit $skip_code; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
export GIT_AUTHOR_NAME=Build GIT_AUTHOR_EMAIL=build@localhost GIT_AUTHOR_DATE="@1700000000 +0000"
export GIT_COMMITTER_NAME=Build GIT_COMMITTER_EMAIL=build@localhost
export GIT_COMMITTER_DATE=$GIT_AUTHOR_DATE
export ZV_JOBS=${ZV_JOBS:-3}

copies=("$work/a/zi-virizadered" "$work/second/build/zi-virizadered")
debs=()
# Two release builds take minutes: each step says what it does, so that a run in a
# terminal shows it is under way.
step() { echo "reproducible: $*"; }
for i in "${!copies[@]}"; do
  copy=${copies[i]}
  step "copy $((i + 1)) of ${#copies[@]}: the sources into $copy, one commit"
  mkdir -p "$copy"
  (cd "$src" && git ls-files -z -co --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar --null -T - -cf -) | tar -xf - -C "$copy" || exit 1
  [ "$copy" = "${copies[0]}" ] || find "$copy" -exec touch -h -d @1600000000 {} +
  git -C "$copy" -c init.defaultBranch=main init -q &&
    git -C "$copy" add -A &&
    git -C "$copy" -c commit.gpgsign=false commit -qm "one commit" || exit 1
  step "copy $((i + 1)) of ${#copies[@]}: building its package (scripts/package, $ZV_JOBS jobs)"
  began=$SECONDS
  deb=$("$copy/scripts/package" 2>"$work/package.log") || { cat "$work/package.log" >&2; exit 1; }
  step "copy $((i + 1)) of ${#copies[@]}: $deb after $((SECONDS - began)) s"
  debs+=("$deb")
done
step "comparing the two packages byte for byte"

check "the two commits differ" test "$(git -C "${copies[0]}" rev-parse HEAD)" = \
  "$(git -C "${copies[1]}" rev-parse HEAD)"
if ! cmp -s "${debs[0]}" "${debs[1]}"; then
  fail "the two packages differ"
  for i in 0 1; do
    dpkg-deb -R "${debs[i]}" "$work/tree$i"
    (cd "$work/tree$i" && find . -type f -exec md5sum {} + | LC_ALL=C sort -k2) >"$work/sums$i"
    dpkg-deb -c "${debs[i]}" >"$work/list$i"
  done
  diff "$work/sums0" "$work/sums1" >&2
  diff "$work/list0" "$work/list1" >&2
fi
finish
