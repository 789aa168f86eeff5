#!/bin/sh
# The deepest stack of every public call of the library: gcc's call graph
# with frame sizes (-fcallgraph-info=su, the QOR_STACK_USAGE option) of the
# library's objects, walked from each QOR_ function down its deepest path.
# Calls into the C and mathematics libraries count 0 bytes and are listed.
#
#   bench/stack_usage.sh <build dir> [limit in bytes]
#
# Prints "<bytes> <public call>" per call, deepest first; with a limit, exits
# 1 when a call goes above it. A frame of dynamic size, a call through a
# pointer or a recursion also fail, since their depth is not known.
set -eu
BUILD=$1
LIMIT=${2:-0}
FILES=$(find "$BUILD/libqor" -name '*.ci' | sort)
[ -n "$FILES" ] || { echo "no .ci files under $BUILD/libqor: configure with -DQOR_STACK_USAGE=ON" >&2; exit 1; }
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
status=0
# shellcheck disable=SC2086
awk -v limit="$LIMIT" '
  /^node:/ {
    match($0, /title: "[^"]*"/)
    t = substr($0, RSTART + 8, RLENGTH - 9)
    if (match($0, /[0-9]+ bytes \([a-z,]+\)/)) {
      s = substr($0, RSTART, RLENGTH)
      split(s, w, " ")
      bytes[t] = w[1] + 0
      if (s ~ /dynamic/ && s !~ /bounded/) unknown[t] = "a frame of dynamic size"
    }
    next
  }
  /^edge:/ {
    match($0, /sourcename: "[^"]*"/)
    src = substr($0, RSTART + 13, RLENGTH - 14)
    match($0, /targetname: "[^"]*"/)
    dst = substr($0, RSTART + 13, RLENGTH - 14)
    calls[src] = calls[src] " " dst
    next
  }
  # Deepest stack below and including f; path[f] the chain that gives it.
  function depth(f,    m, i, out, d, best, via) {
    if (f in memo) return memo[f]
    if (!(f in bytes)) {
      if (f ~ /__indirect_call/) problem[f] = "a call through a pointer"
      else external[f] = 1
      memo[f] = 0
      path[f] = ""
      return 0
    }
    if (f in active) { problem[f] = "a recursion"; return 0 }
    if (f in unknown) problem[f] = unknown[f]
    active[f] = 1
    best = 0
    via = ""
    m = split(calls[f], out, " ")
    for (i = 1; i <= m; ++i) {
      d = depth(out[i])
      if (d > best || via == "") { if (d >= best) { best = d; via = out[i] } }
    }
    delete active[f]
    memo[f] = bytes[f] + best
    path[f] = (via != "" && (via in bytes)) ? via : ""
    return memo[f]
  }
  function name(f) { sub(/^.*:/, "", f); return f }
  END {
    bad = 0
    for (f in bytes) if (f ~ /^QOR_/) {
      d = depth(f)
      chain = ""
      for (g = path[f]; g != ""; g = path[g]) chain = chain " > " name(g)
      printf "%6d %s%s\n", d, f, chain
      if (limit > 0 && d > limit) { printf "# %s: %d bytes, above %d\n", f, d, limit; bad = 1 }
    }
    list = ""
    for (f in external) list = list " " f
    printf "# library calls counted as 0:%s\n", list
    for (f in problem) { printf "# not bounded: %s (%s)\n", name(f), problem[f]; bad = 1 }
    exit bad
  }' $FILES >"$OUT" || status=$?
grep -v '^#' "$OUT" | sort -k1,1nr -k2,2 | c++filt -p
grep '^#' "$OUT" | sed 's/^# //'
exit $status
