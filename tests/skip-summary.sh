#!/usr/bin/env bash
# Reads a CTest log (Testing/Temporary/LastTest.log) and prints one line on the tests that
# were skipped: how many, why, and how to include them; nothing when none was skipped.
# A test's reason is the text GoogleTest's skip gave, or a shell test's last line.
set -euo pipefail
log=${1:-Testing/Temporary/LastTest.log}
[ -r "$log" ] || exit 0

awk '
  function reason_of(text) {
    if (text ~ /^needs root/) return "root"
    if (text ~ /^needs a user other than root/) return "user"
    return text
  }
  /^[0-9]+\/[0-9]+ Testing: / { inOutput = 0; reason = ""; last = ""; afterMark = 0; next }
  /^Output:$/ { inOutput = 1; next }
  /^<end of output>$/ { inOutput = 0; next }
  inOutput {
    if (afterMark) { reason = $0; afterMark = 0 }
    else if ($0 ~ /: Skipped$/) afterMark = 1
    else if ($0 ~ /[^[:space:]]/ && $0 !~ /^\[/) last = $0
    next
  }
  /^Skip regular expression found in output|^Test Skipped|SKIP_RETURN_CODE/ {
    why = reason != "" ? reason : last
    if (why == "") why = "ohne Grund"
    count[reason_of(why)]++
    total++
  }
  END {
    if (total == 0) exit
    n = 0
    for (k in count) keys[++n] = k
    line = ""
    for (i = 1; i <= n; i++) {
      k = keys[i]
      c = count[k]
      if (k == "root") text = (c == 1 ? "braucht" : "brauchen") " root (sudo scripts/test)"
      else if (k == "user") text = (c == 1 ? "braucht" : "brauchen") \
        " einen Benutzer ohne root (scripts/test als normaler Benutzer)"
      else text = "„" k "“"
      line = line (i > 1 ? "; " : "") (n > 1 ? c " " : "") text
    }
    printf "%d %s übersprungen: %s\n", total, total == 1 ? "Test" : "Tests", line
  }
' "$log"
