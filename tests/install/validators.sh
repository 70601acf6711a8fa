#!/usr/bin/env bash
# The installed menu entry, AppStream data and man pages pass the tools that read them.
source "$(dirname "$0")/lib.sh"
desktop=$inst/share/applications/zi-virizadered.desktop
check "desktop-file-validate" desktop-file-validate "$desktop"
for key in 'Exec=zi-virizadered' 'Icon=zi-virizadered' 'Terminal=false' 'Name\[de\]=' 'Comment\[de\]='; do
  check "the menu entry lacks $key" grep -q "^$key" "$desktop"
done
check "appstreamcli validate" \
  appstreamcli validate --no-net --no-color "$inst/share/metainfo/de.virizadered.ZiVirizadered.metainfo.xml"
man=$inst/share/man/man1/zi-virizadered.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
check "man warns: $warnings" test -z "$warnings"
page=$(MANWIDTH=80 man -l "$man" 2>/dev/null)
for section in SYNOPSIS OPTIONS 'SERIAL PORTS' 'EXIT STATUS' ENVIRONMENT FILES; do
  check "the man page lacks $section" grep -q "^$section" <<<"$page"
done
for word in --anlage XDG_DATA_HOME QT_QPA_PLATFORM qt6-wayland QT_ENABLE_HIGHDPI_SCALING \
  QT_LOGGING_RULES Dralvent.INI /dev/ttyS; do
  check "the man page does not mention $word" grep -q -- "$word" <<<"$page"
done
# The helpers' pages, and the main page names the helpers by their names on PATH.
for tool in modemsim tkcheck; do
  helper=$inst/share/man/man1/zi-virizadered-$tool.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$helper" 2>&1 >/dev/null)
  check "man warns about zi-virizadered-$tool: $warnings" test -z "$warnings"
  helper_page=$(MANWIDTH=80 man -l "$helper" 2>/dev/null)
  for section in NAME SYNOPSIS OPTIONS 'EXIT STATUS'; do
    check "the man page of zi-virizadered-$tool lacks $section" grep -q "^$section" <<<"$helper_page"
  done
  check "the man page does not name zi-virizadered-$tool" \
    grep -qF -- "zi\\-virizadered\\-$tool" <(gzip -dc "$man")
done
finish
