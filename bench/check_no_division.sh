#!/bin/sh
# Fails when a software division (libgcc's __aeabi_idiv, __aeabi_uidiv, their
# divmod forms and 64-bit kin) can be reached from a per-frame entry point of
# a static armhf program: QOR_SetFrameResult, QOR_Execute, QOR_GetFaces,
# QOR_GetBodies and each module's SetDetect, Execute and GetResult.
#
#   bench/check_no_division.sh <static armhf program>
#
# Reachability follows the direct calls and branches of the disassembly; a
# reached function with an indirect call fails the check too, since its
# target is not known.
set -eu
BIN=$1
OBJDUMP=${QOR_OBJDUMP:-arm-linux-gnueabihf-objdump}
"$OBJDUMP" -d --no-show-raw-insn "$BIN" | awk '
  # "0001c0d4 <name>:" opens a function.
  /^[0-9a-f]+ <[^>]+>:$/ {
    fn = $2
    gsub(/[<>:]/, "", fn)
    seen[fn] = 1
    next
  }
  fn != "" && NF >= 2 {
    op = $2
    # Direct: b, bl, blx, b<cond>, cbz/cbnz with "<target>" or "<target+0x..>".
    if (op ~ /^(b|bl|blx|cbz|cbnz)(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?(\.w|\.n)?$/ &&
        match($0, /<[^>]+>$/)) {
      t = substr($0, RSTART + 1, RLENGTH - 2)
      sub(/\+0x[0-9a-f]+$/, "", t)
      if (t != fn) edges[fn] = edges[fn] " " t
      next
    }
    # Indirect calls: blx reg, or a jump through a register other than lr.
    if (op ~ /^blx/ || (op ~ /^bx/ && $3 != "lr") || op ~ /^mov/ && $3 ~ /^pc,/) indirect[fn] = 1
  }
  END {
    division = "^(__aeabi_u?idiv(mod)?|__aeabi_u?ldivmod|__u?divsi3|__u?modsi3|__u?divmoddi4|__u?divdi3|__u?moddi3)$"
    split("QOR_SetFrameResult QOR_Execute QOR_GetFaces QOR_GetBodies " \
          "QOR_Tr_SetDetect QOR_Tr_Execute QOR_Tr_GetResult " \
          "QOR_Pe_SetDetect QOR_Pe_Execute QOR_Pe_GetResult " \
          "QOR_Fr_SetDetect QOR_Fr_Execute QOR_Fr_GetResult", entries, " ")
    bad = 0
    for (e in entries) {
      root = entries[e]
      if (!(root in seen)) { printf "entry point %s not found\n", root; bad = 1; continue }
      delete reached
      delete via
      n = 1
      queue[1] = root
      reached[root] = 1
      for (i = 1; i <= n; ++i) {
        f = queue[i]
        if (f ~ division) {
          path = f
          for (g = f; g != root; g = via[g]) path = via[g] " > " path
          printf "%s reaches %s\n", root, path
          bad = 1
        }
        if (f in indirect) { printf "%s reaches %s, which calls through a register\n", root, f; bad = 1 }
        m = split(edges[f], out, " ")
        for (k = 1; k <= m; ++k) {
          if (!(out[k] in reached)) { reached[out[k]] = 1; via[out[k]] = f; queue[++n] = out[k] }
        }
      }
      count += n
    }
    if (!bad) printf "no software division reachable from the per-frame entry points (%d functions looked at)\n", count
    exit bad
  }'
