#!/usr/bin/env bash
# The Debian package that CPack makes from this build holds the same files as the
# scratch install, its dependencies come from dpkg-shlibdeps plus the fonts and the
# libraries opened when first needed (udev's, libacl), and it
# recommends Qt's German texts and its Wayland platform.
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deb=$(quick_package "$work") || exit 1
check "no package made" test -f "$deb"
dpkg-deb -x "$deb" "$work/tree"
check "the package's files differ from the install (< package, > install)" \
  diff <(tree_list "$work/tree$prefix") <(tree_list "$inst")
depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-liberation2 libudev1 libacl1 libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  check "Depends lacks $package: $depends" grep -qE "(^|, )$package( |,|$)" <<<"$depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in qt6-translations-l10n qt6-wayland; do
  check "Recommends lacks $package: $recommends" grep -qE "(^|, )$package( |,|$)" <<<"$recommends"
done
check "the package has no Section" test -n "$(dpkg-deb -f "$deb" Section)"
finish
