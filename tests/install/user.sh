# Shared by the tests that run the installed launcher as a user, after lib.sh. The user
# nobody may not pass a private folder above the build tree (a home of mode 0700, a clone
# under /root): the tests run a copy of the installed tree, with the leak suppressions
# beside it, from a scratch folder that every user can pass. Sets work, inst, home (the
# user's, empty), program, user, sims (modemsim processes to end) and the helpers below.
[ "$(id -u)" -eq 0 ] || { echo "needs root to run as nobody"; exit $skip_code; }

work=$(mktemp -d -p /tmp)
chmod 755 "$work"
cp -a "$root" "$work/root" || exit 1
inst=$work/root$prefix
cp "$src/tests/lsan.supp" "$work/lsan.supp" || exit 1
home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
chown nobody:nogroup "$home" "$work/run"
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

program=$inst/lib/zi-virizadered/zi-virizadered
# "${user[@]}" [VAR=value...] COMMAND...: runs as nobody with a clean environment.
user=(setpriv --reuid=nobody --regid=nogroup --clear-groups
  env -i PATH="$inst/bin:/usr/bin:/bin" HOME="$home" XDG_RUNTIME_DIR="$work/run"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="suppressions=$work/lsan.supp")
as_user() { "${user[@]}" "$@"; }
# run [VAR=value...] ARGS...: the launcher as the user; sets out, err and code. Only a
# leading NAME=value is a variable: "--anlage=Keller" is a parameter.
run() {
  local vars=()
  while [[ ${1:-} =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do vars+=("$1"); shift; done
  out=$(cd / && as_user "${vars[@]}" timeout 30 zi-virizadered "$@" 2>"$work/err")
  code=$?
  err=$(cat "$work/err")
}
# simulate FOLDER: modemsim as the user on FOLDER/COM1, logging to FOLDER/modemsim.log.
simulate() {
  (exec "${user[@]}" "$inst/lib/zi-virizadered/modemsim" --link "$1/COM1" \
    --log "$1/modemsim.log" >/dev/null) &
  sims+=($!)
  check "modemsim did not start in $1" wait_for "$1/COM1"
}
# Every name below DIR with its kind, link target and owner: what a start made or changed.
tree_state() {
  find "$1" -printf '%p %y %l %u %m\n' | LC_ALL=C sort
}
