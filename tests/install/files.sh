#!/usr/bin/env bash
# The scratch install holds exactly the files of the package: the launcher, the program
# and its helpers (and links to these on PATH), the menu entry, the icons, the AppStream
# data, the man pages, the shipped profile and the documents.
source "$(dirname "$0")/lib.sh"
expected=(
  bin/zi-virizadered
  bin/zi-virizadered-modemsim
  bin/zi-virizadered-tkcheck
  lib/zi-virizadered/zi-virizadered
  lib/zi-virizadered/modemsim
  lib/zi-virizadered/tkcheck
  share/applications/zi-virizadered.desktop
  share/metainfo/de.virizadered.ZiVirizadered.metainfo.xml
  share/icons/hicolor/scalable/apps/zi-virizadered.svg
  share/man/man1/zi-virizadered.1.gz
  share/man/man1/zi-virizadered-modemsim.1.gz
  share/man/man1/zi-virizadered-tkcheck.1.gz
  share/zi-virizadered/profiles/Demo.TK
  share/doc/zi-virizadered/README.md
  share/doc/zi-virizadered/copyright
  share/doc/zi-virizadered/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/zi-virizadered.png")
done
for doc in "$src"/docs/*.md; do expected+=("share/doc/zi-virizadered/docs/${doc##*/}"); done

check "the install differs from the expected files (< missing, > extra)" \
  diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(tree_list "$inst")

for program in bin/zi-virizadered lib/zi-virizadered/zi-virizadered lib/zi-virizadered/modemsim; do
  check "$program is no executable" test -x "$inst/$program"
done
for size in 16 32 48 64 128 256; do
  png=$inst/share/icons/hicolor/${size}x${size}/apps/zi-virizadered.png
  check "the $size px icon is no $size x $size PNG" \
    grep -q "PNG image data, $size x $size," <(file -b "$png")
done
# The helpers on PATH: relative links, as Debian wants them within /usr, that reach them.
for tool in modemsim tkcheck; do
  check "bin/zi-virizadered-$tool is no relative link to the program folder's $tool" \
    test "$(readlink "$inst/bin/zi-virizadered-$tool")" = "../lib/zi-virizadered/$tool"
done
check "zi-virizadered-tkcheck does not run" \
  grep -q "^tkcheck " <(PATH="$inst/bin:$PATH" zi-virizadered-tkcheck --version)
check "zi-virizadered-modemsim does not run" \
  grep -q "^usage: modemsim " <(PATH="$inst/bin:$PATH" zi-virizadered-modemsim --help)
for tool in modemsim tkcheck; do
  answer=$(PATH="$inst/bin:$PATH" zi-virizadered-$tool --version 2>&1)
  code=$?
  check "zi-virizadered-$tool --version ended with $code: $answer" \
    test "$code" -eq 0 -a "$answer" = "$tool $(sed -n 's/^\.TH [^"]*"zi-virizadered \([^"]*\)".*/\1/p' \
      < <(gzip -dc "$inst/share/man/man1/zi-virizadered.1.gz"))"
done
# The examples are typed into a shell: a code with "*", "?" or "[" outside quotes is a
# pattern that a file of that name would replace.
for page in zi-virizadered zi-virizadered-modemsim zi-virizadered-tkcheck; do
  while IFS= read -r line; do
    unquoted=$(sed -e "s/'[^']*'//g" <<<"$line")
    check "an example of $page has a pattern outside quotes: $line" \
      test "$unquoted" = "${unquoted//[*?[]/}"
  done < <(gzip -dc "$inst/share/man/man1/$page.1.gz" | sed -n '/^\.SH EXAMPLES/,/^\.SH SEE/p' |
    grep -E '^(zi|ln)')
done
for page in zi-virizadered zi-virizadered-modemsim zi-virizadered-tkcheck; do
  check "the man page $page is not compressed" gzip -t "$inst/share/man/man1/$page.1.gz"
done
check "the man page does not name the installed program's path" \
  grep -q "^\\.I $prefix/lib/zi-virizadered/zi-virizadered\$" \
  <(gzip -dc "$inst/share/man/man1/zi-virizadered.1.gz")
# Debian's changelog ends with " -- NAME <ADDRESS>  DATE": the maintainer must be filled in
# at the first configure, not only at a second one.
check "the package changelog's trailer names no maintainer" \
  grep -Eq '^ -- [^ <][^<]* <[^>]+>  [A-Z][a-z]{2}, ' \
  <(gzip -dc "$inst/share/doc/zi-virizadered/changelog.gz" | tail -n 1)
finish
