# Attributes the blocks counted by the qemu plugin (bench/insn_count) to
# groups: the library's modules by the link map, the helpers by symbol.
#
#   awk -f arm_attribute.awk [-v top=N] SYMBOLS MAP COUNTS
#
# SYMBOLS: `nm -n --defined-only` of the static program; MAP: its link map;
# COUNTS: the plugin's output. Prints "<group> <instructions>" per group and
# "total <instructions>"; with top=N also "fn <name> <instructions>" for
# every function (the caller sorts and cuts).

function hex(s,    n, i) {
  n = 0
  s = tolower(s)
  sub(/^0x/, "", s)
  for (i = 1; i <= length(s); ++i) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
  return n
}

# The module of a library object, by its file name.
function module(obj) {
  if (obj ~ /\((tr_[a-z]*)\.cpp\.o\)/) return "tracking"
  if (obj ~ /\((pe_[a-z]*)\.cpp\.o\)/) return "property"
  if (obj ~ /\((fr_[a-z]*)\.cpp\.o\)/) return "recognition"
  return "core"
}

function helper(name) {
  if (name ~ /^(__aeabi_u?idiv|__aeabi_u?ldivmod|__u?divsi3|__u?modsi3|__u?divmoddi4|__u?divdi3|__u?moddi3)/)
    return "division"
  if (name ~ /(^|_)mem(cpy|move)/) return "memcpy"
  if (name ~ /(^|_)memset/) return "memset"
  if (name ~ /sqrt/) return "sqrt"
  return "other"
}

# The last symbol at or below address a (binary search over the sorted table).
function symbolAt(a,    lo, hi, mid) {
  lo = 1
  hi = nsym
  if (nsym == 0 || a < symAddr[1]) return "?"
  while (lo < hi) {
    mid = int((lo + hi + 1) / 2)
    if (symAddr[mid] <= a) lo = mid; else hi = mid - 1
  }
  return symName[lo]
}

FILENAME == ARGV[1] {
  # Code symbols only; local labels (.name) and mapping symbols ($a) are not functions.
  if (NF < 3 || $2 !~ /^[tTwWi]$/ || $3 ~ /^[.$]/) next
  a = hex($1)
  a -= a % 2
  if (nsym > 0 && symAddr[nsym] == a) {
    # Aliases: a strong name beats a weak one.
    if (symType[nsym] ~ /[wW]/ && $2 ~ /[tT]/) { symName[nsym] = $3; symType[nsym] = $2 }
    next
  }
  ++nsym
  symAddr[nsym] = a
  symName[nsym] = $3
  symType[nsym] = $2
  next
}

FILENAME == ARGV[2] {
  # Input sections of the library's objects: ".text[.name] ADDR SIZE archive(object)",
  # a long section name alone on its line with the rest on the next.
  if ($1 ~ /^\.text/ && NF == 1) { pending = 1; next }
  if (pending && NF == 3 && $1 ~ /^0x/) { line = ".text " $0; pending = 0 } else { line = $0; pending = 0 }
  n = split(line, f, " ")
  if (n == 4 && f[1] ~ /^\.text/ && f[2] ~ /^0x/ && f[4] ~ /libqor\.a\(/) {
    size = hex(f[3])
    if (size > 0) {
      ++nrange
      rangeLo[nrange] = hex(f[2])
      rangeHi[nrange] = hex(f[2]) + size
      rangeMod[nrange] = module(f[4])
    }
  }
  next
}

$1 == "total" { total = $2; next }

{
  a = hex($1)
  insns = $2 * $3
  g = ""
  for (r = 1; r <= nrange; ++r) {
    if (a >= rangeLo[r] && a < rangeHi[r]) { g = rangeMod[r]; break }
  }
  name = symbolAt(a)
  if (g == "") g = helper(name)
  sum[g] += insns
  if (top > 0) fn[name] += insns
}

END {
  for (g in sum) printf "%s %.0f\n", g, sum[g]
  printf "total %.0f\n", total
  if (top > 0) for (name in fn) printf "fn %s %.0f\n", name, fn[name]
}
