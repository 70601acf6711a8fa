# Shared by the installation tests: checks that count failures, and the installed tree.
# Each test is called as: SCRIPT DESTDIR PREFIX SOURCE_DIR [BUILD_DIR].
set -uo pipefail
root=$1
prefix=$2
src=$3
build=${4:-}
inst=$root$prefix
failures=0
skip_code=77

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# check WHAT COMMAND...: runs the command, a failure names WHAT.
check() {
  local what=$1
  shift
  "$@" || fail "$what"
}
differ() { ! cmp -s "$1" "$2"; }
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
  exit 0
}
# Every file and link of the tree below DIR, relative to it, sorted.
tree_list() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}
# The demo profile with short waits, for batch runs: PROFILE_FILE [Com] prints it.
quick_profile() {
  sed -e 's/^WaitModemInit=.*/WaitModemInit=100/' -e 's/^WaitStart=.*/WaitStart=300/' \
    -e 's/^WaitNumber=.*/WaitNumber=10/' -e "s/^Com=.*/Com=${2:-1}/" "$1"
}
# Waits up to 20 s (a loaded machine, sanitizer builds) for PATH to exist.
wait_for() {
  for _ in $(seq 400); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}
# The real program's folder with names, sizes and times: a write there changes it.
folder_state() {
  # Not the blocks a file takes: a file system may count them anew when it writes a fresh
  # copy out, long after the copy's last change.
  (cd "$1" && find . -maxdepth 1 -printf '%p %y %m %u:%g %s %T@\n' | LC_ALL=C sort)
}
# Makes this build's Debian package in DIR/out and prints its path; stripping and xz only
# cost time here, the files and the dependencies are the same. Ends the test on failure.
quick_package() {
  if ! (cd "$1" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$1/out" \
    -D CPACK_STRIP_FILES=OFF -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >cpack.log 2>&1); then
    cat "$1/cpack.log" >&2
    exit 1
  fi
  local debs=("$1"/out/*.deb)
  echo "${debs[0]}"
}
