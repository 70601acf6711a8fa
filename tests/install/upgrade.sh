#!/usr/bin/env bash
# A newer package installs over an older one: in a scratch root, dpkg takes this build's
# package over the 1.0.0-1 that every package was before versions came from git, puts
# each of its files in place of the older one's and removes what only the older had.
source "$(dirname "$0")/lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "needs root for dpkg in a scratch root"; exit $skip_code; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
new=$(quick_package "$work") || exit 1
version=$(dpkg-deb -f "$new" Version)
check "the version $version does not order above 1.0.0-1" dpkg --compare-versions "$version" gt 1.0.0-1

# The older package: the same one as 1.0.0-1, with another README and a file of its own.
dpkg-deb -R "$new" "$work/old"
sed -i 's/^Version: .*/Version: 1.0.0-1/' "$work/old/DEBIAN/control"
doc=$work/old$prefix/share/doc/zi-virizadered
echo "the older README" >"$doc/README.md"
echo "gone in the newer package" >"$doc/obsolete.md"
(cd "$work/old" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | xargs -0 md5sum) \
  >"$work/old/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zgzip -b "$work/old" "$work/old.deb" >/dev/null || exit 1

scratch=$work/root
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
touch "$scratch/var/lib/dpkg/status" "$scratch/var/lib/dpkg/available"
# The scratch root has none of the libraries the package depends on.
install_deb() {
  dpkg --root="$scratch" --log=/dev/null --force-depends \
    -i "$1" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; return 1; }
}
check "dpkg does not install the older package" install_deb "$work/old.deb"
check "the older README is not in place" grep -qx "the older README" "$scratch$prefix/share/doc/zi-virizadered/README.md"
check "dpkg does not install the newer package over it" install_deb "$new"

status=$(dpkg --root="$scratch" -s zi-virizadered 2>&1)
check "dpkg does not have $version installed: $status" grep -qx "Version: $version" <<<"$status"
dpkg-deb -x "$new" "$work/tree"
check "the installed files are not the newer package's (< package, > installed)" \
  diff <(tree_list "$work/tree$prefix") <(tree_list "$scratch$prefix")
while IFS= read -r file; do
  check "$file is not the newer package's" cmp -s "$work/tree$prefix/$file" "$scratch$prefix/$file"
done < <(tree_list "$work/tree$prefix")
finish
