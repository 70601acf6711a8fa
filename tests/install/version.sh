#!/usr/bin/env bash
# The package's version follows the history: packaging/Version.cmake, configured in a
# scratch repository as the history grows (commits, tags, git archive tarballs, no git at
# all), gives the expected version at each step, and dpkg orders the steps as they came,
# above the 1.0.0-1 that every package had before.
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=$(sed -n 's/^project(zi-virizadered VERSION \([^ ]*\) .*/\1/p' "$src/CMakeLists.txt")
check "no project version in CMakeLists.txt" test -n "$base"
repo=$work/repo
mkdir -p "$repo/packaging"
cp "$src/packaging/Version.cmake" "$src/packaging/ArchiveVersion" "$repo/packaging/"
cp "$src/.gitattributes" "$repo/"
cat >"$repo/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(zi-virizadered VERSION $base LANGUAGES NONE)
include(packaging/Version.cmake)
file(WRITE \${CMAKE_BINARY_DIR}/version "\${ZV_VERSION} \${ZV_SOURCE_DATE_EPOCH}")
EOF
export GIT_AUTHOR_NAME=Test GIT_AUTHOR_EMAIL=test@localhost
export GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@localhost
unset SOURCE_DATE_EPOCH
git_() { git -C "$repo" -c init.defaultBranch=main -c commit.gpgsign=false -c tag.gpgsign=false "$@"; }
commit() { # commit SECONDS: a commit at that time
  git_ add -A && GIT_AUTHOR_DATE="@$1 +0000" GIT_COMMITTER_DATE="@$1 +0000" \
    git_ commit -q --allow-empty -m "at $1"
}
short() { git_ rev-parse HEAD | cut -c1-10; }
# version_of DIR: "VERSION TIME" as a configure of DIR gives them.
version_of() {
  rm -rf "$work/build"
  cmake -S "$1" -B "$work/build" >/dev/null 2>"$work/cmake.err" || { cat "$work/cmake.err" >&2; return; }
  cat "$work/build/version"
}
versions=("1.0.0-1")
# expect WHAT WANTED GOT
expect() {
  check "$1: version and time '$3', wanted '$2'" test "$2" = "$3"
  versions+=("${3% *}")
}
# unpack NAME: git archive of HEAD, unpacked into the scratch folder
unpack() {
  mkdir -p "$work/$1"
  git_ archive HEAD | tar -x -C "$work/$1"
  echo "$work/$1"
}

touch -d @1000000000 "$repo/CMakeLists.txt"
check "without git the version is the project's: $(version_of "$repo")" \
  test "$(version_of "$repo")" = "$base 1000000000"
git_ init -q
commit 1700000000
expect "first commit" "$base+git1.$(short) 1700000000" "$(version_of "$repo")"
commit 1700000100
expect "second commit" "$base+git2.$(short) 1700000100" "$(version_of "$repo")"
dir=$(unpack untagged)
check "a tarball without a tag has the project's version" \
  test "$(version_of "$dir")" = "$base 1700000100"
git_ tag -a -m release 1.1.0
expect "tagged 1.1.0" "1.1.0 1700000100" "$(version_of "$repo")"
mv "$dir" "$repo/unpacked"
check "a tarball unpacked inside another checkout does not take that one's version" \
  test "$(version_of "$repo/unpacked")" = "$base 1700000100"
rm -rf "$repo/unpacked"
commit 1700000200
expect "a commit after 1.1.0" "1.1.0+git1.$(short) 1700000200" "$(version_of "$repo")"
dir=$(unpack after-tag)
check "its tarball has its version" test "$(version_of "$dir")" = "1.1.0+git1.$(short) 1700000200"
commit 1700000300
git_ tag v1.2.0
expect "tagged v1.2.0" "1.2.0 1700000300" "$(version_of "$repo")"
dir=$(unpack tagged)
check "its tarball has its version" test "$(version_of "$dir")" = "1.2.0 1700000300"
for _ in 1 2 3 4 5 6 7 8 9 10; do commit 1700000400; done
expect "ten commits after v1.2.0" "1.2.0+git10.$(short) 1700000400" "$(version_of "$repo")"
check "SOURCE_DATE_EPOCH sets the time" \
  test "$(SOURCE_DATE_EPOCH=1234 version_of "$repo")" = "1.2.0+git10.$(short) 1234"

for ((i = 1; i < ${#versions[@]}; ++i)); do
  check "${versions[i - 1]} does not order below ${versions[i]}" \
    dpkg --compare-versions "${versions[i - 1]}" lt "${versions[i]}"
done
finish
