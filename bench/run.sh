#!/usr/bin/env bash
# Benchmarks on a generated tree (default 100,000 files in 5,000 folders, 5,000 of them junk)
# and on the prefix's registry with generated values (default 50,000, a tenth naming missing files).
#   bench/run.sh [walk|junk|registry|unattended|shortcuts|dupes|snapshot|browsers|all] [--files N] [--seed S] [--reps R] [--values N]
#     [--memfiles M]   (--memfiles 0: no memory measure, for quick rounds)
# Prints, besides notes, one line per measure: BENCH <name> <median seconds> <ratio to bare>
#   walk: bare, scanner13, permask13, find13
#   junk: bare (the listing and the in-use test's exclusive open and close of every file of a
#     checked type), junkscan (to bare); shellrecycle, junkremove, oldremove (to shellrecycle)
#   registry: bare, engine (to bare), bareareas, engineareas, regwindow (to bareareas)
#   unattended: bare, unattended (the whole "Kestrune.exe /CLEANJUNK" process, nothing to remove),
#     unattended4mb (the same with 4 MB of old logs beside the program), and their RATIO
#   shortcuts: bare, linkread (reading the 2,000 shortcuts alone), shortcutscan, scan-minus-read,
#   movedsearch (all broken rows at once); on a tree of its own, the same files plus the shortcuts
#   dupes: the duplicate finder's engine (size requirement only) against rmlint, jdupes -r,
#          fdupes -r and rdfind on their own tree (groups of copies, same-size files that differ
#          early or late, 20-100 MB files, empty files, hard links); ratios are to the fastest
#          peer; "bare" is the platform pass under Wine (listing, opening and reading the head
#          of every file whose size is shared, and reading in full the files whose size and
#          head are shared), with the engine's ratio to it. The groups
#          are checked against jdupes -r's (hard links counted as one file), and the peak memory
#          is measured on a second tree of M (1,000,000) files. Everything, peers included, runs
#          on one processor (see tests/wine-env.sh).
#   browsers: a browser's disk cache of 50,000 files (1 GB; --files N makes N files of the same
#     size) erased by the eraser against delete (each file), shelldelete and shellrecycle (the
#     shell's own delete and recycle of the same files in one call), ratios to shelldelete
#   snapshot: bare2, disksnapshot (two snapshots of the tree around a 1% change, and their
#   comparison), regbare2, regsnapshot (the same for the prefix's registry with 50,000 extra values)
# Runs in the private Wine prefix of the build folder (KESTRUNE_BUILD_DIR, default build/).
set -eu
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRUNE_BUILD_DIR:-$top/build}"

inner() {
  set -eu
  . "$top/tests/wine-env.sh" "$KES_BENCH_BUILD"
  "$top/tests/wine-session.sh" start "$KESTRUNE_BUILD_DIR" >/dev/null
  # The tree as drive T: (the junk scan walks drive roots), for this run only: the tests share
  # the prefix, and a first showing of the junk cleaner checks every fixed drive.
  ln -sfn "$KES_BENCH_TREE" "$WINEPREFIX/dosdevices/t:"
  trap 'rm -f "$WINEPREFIX/dosdevices/t:"; "$top/tests/wine-session.sh" stop "$KESTRUNE_BUILD_DIR"' EXIT
  exe="$KESTRUNE_BUILD_DIR/bench/kes_bench.exe"
  winroot="Z:$(echo "$KES_BENCH_TREE" | tr / '\\')"
  if [ "$KES_BENCH_MODE" = walk ] || [ "$KES_BENCH_MODE" = all ]; then
    out="$(wine "$exe" walk "$winroot" --reps "$KES_BENCH_REPS" </dev/null 2>/dev/null | tr -d '\r')"
    echo "$out"
    bare="$(echo "$out" | awk '$1=="BENCH" && $2=="bare" {print $3}')"
    times=()
    for _ in $(seq "$KES_BENCH_REPS"); do
      s=$(date +%s.%N)
      n=$(find "$KES_BENCH_TREE" -type f \( -iname '*.~*' -o -iname '~*.*' -o -iname '*.??~' -o -iname '*.---' \
          -o -iname '*.tmp' -o -iname '*._mp' -o -iname '*.old' -o -iname '*.bak' -o -iname '*.syd' \
          -o -iname '*.chk' -o -iname '*.gid' -o -iname 'mscreate.dir' -o -iname '0???????.nch' \) | wc -l)
      e=$(date +%s.%N)
      times+=("$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.4f", b - a }')")
    done
    med="$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
    echo "find13 found $n files"
    awk -v m="$med" -v b="$bare" 'BEGIN { printf "BENCH find13 %.3f %.2f\n", m, (b > 0 ? m / b : 0) }'
  fi
  if [ "$KES_BENCH_MODE" = junk ] || [ "$KES_BENCH_MODE" = all ]; then
    wine "$exe" junk 'T:\' --reps "$KES_BENCH_REPS" </dev/null 2>/dev/null | tr -d '\r'
    # What the removal measures sent to the trash of the build folder's home.
    find "$XDG_DATA_HOME/Trash" -name "kesrb-*" -delete 2>/dev/null || true
  fi
  if [ "$KES_BENCH_MODE" = registry ] || [ "$KES_BENCH_MODE" = all ]; then
    # The generated values go under a scratch key of the prefix's current user and are removed
    # by the program at its end.
    wine "$exe" registry --values "$KES_BENCH_VALUES" --reps "$KES_BENCH_REPS" </dev/null 2>/dev/null | tr -d '\r'
  fi
  if [ "$KES_BENCH_MODE" = unattended ] || [ "$KES_BENCH_MODE" = all ]; then
    wine "$exe" unattended 'T:\' --reps "$KES_BENCH_REPS" </dev/null 2>/dev/null | tr -d '\r'
  fi
  if [ "$KES_BENCH_MODE" = shortcuts ]; then
    wine "$exe" shortcuts 'T:\' --reps "$KES_BENCH_REPS" </dev/null 2>/dev/null | tr -d '\r'
  fi
  if [ "$KES_BENCH_MODE" = dupes ] || [ "$KES_BENCH_MODE" = all ]; then
    dupes_inner
  fi
  if [ "$KES_BENCH_MODE" = browsers ] || [ "$KES_BENCH_MODE" = all ]; then
    wine "$exe" browsers --files "$KES_BENCH_BROWSER_FILES" --reps "$KES_BENCH_REPS" </dev/null 2>/dev/null | tr -d '\r'
    find "$XDG_DATA_HOME/Trash" -name "kesrb-*" -delete 2>/dev/null || true
  fi
  if [ "$KES_BENCH_MODE" = snapshot ] || [ "$KES_BENCH_MODE" = all ]; then
    wine "$exe" snapshot 'T:\' --reps "$KES_BENCH_REPS" </dev/null 2>/dev/null | tr -d '\r'
  fi
}

# Median wall time of a command run KES_BENCH_REPS times (output discarded).
median_of() {
  local times=() s e
  for _ in $(seq "$KES_BENCH_REPS"); do
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    times+=("$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

dupes_inner() {
  local tree="$KES_DUPES_TREE" work="$KESTRUNE_BUILD_DIR/bench-tree/dupes-work"
  mkdir -p "$work"
  ln -sfn "$tree" "$WINEPREFIX/dosdevices/u:"
  local dexe="$KESTRUNE_BUILD_DIR/bench/kes_dupebench.exe"
  # The engine against the bare platform pass: listing the tree, opening and reading the head of
  # every file whose size another shares, and reading in full the files whose size and head
  # another shares (to prove them equal or tell them apart); under Wine this alone decides how
  # near the peers the engine can come. Each round runs both in the same process, in turns the
  # one or the other first, after one round that is not counted, so that both meet the machine
  # in the same state; the ratio is the median of the rounds' ratios (the ratio of the two
  # medians is printed beside it).
  local out; out="$(wine "$dexe" 'U:\' 'Z:'"$(echo "$work/engine.txt" | tr / '\\')" --reps "$KES_BENCH_REPS" --paired \
                 </dev/null 2>/dev/null | tr -d '\r')"
  echo "$out" | grep -v '^BENCH\|^MEM\|^PAIRED'
  local engine bare ratio
  engine="$(echo "$out" | awk '$1=="PAIRED" {print $3}')"
  bare="$(echo "$out" | awk '$1=="PAIRED" {print $5}')"
  ratio="$(echo "$out" | awk '$1=="PAIRED" {print $7}')"
  local t_rmlint t_jdupes t_fdupes t_rdfind
  t_rmlint="$(cd "$work" && median_of rmlint -T df -o fdupes:"$work/rmlint.txt" "$tree")"
  t_jdupes="$(median_of sh -c "jdupes -r -q '$tree' > '$work/jdupes.txt'")"
  t_fdupes="$(median_of sh -c "fdupes -r -n -q '$tree' > '$work/fdupes.txt'")"
  t_rdfind="$(cd "$work" && median_of rdfind -dryrun true -outputname "$work/rdfind.txt" "$tree")"
  local fastest; fastest="$(printf '%s\n' "$t_rmlint" "$t_jdupes" "$t_fdupes" "$t_rdfind" | sort -g | head -1)"
  for pair in "engine $engine" "bare $bare" "rmlint $t_rmlint" "jdupes $t_jdupes" "fdupes $t_fdupes" "rdfind $t_rdfind"; do
    set -- $pair
    awk -v n="$1" -v t="$2" -v f="$fastest" 'BEGIN { printf "BENCH dupes-%s %.3f %.2f\n", n, t, (f > 0 ? t / f : 0) }'
  done
  awk -v r="$ratio" -v e="$engine" -v b="$bare" \
    'BEGIN { printf "RATIO dupes engine to bare pass %.2f (median of the rounds; ratio of the medians %.2f)\n", r, (b > 0 ? e / b : 0) }'
  python3 "$top/bench/comparegroups.py" "$work/engine.txt" "$work/jdupes.txt" 'U:\' "$tree"
  rm -f "$WINEPREFIX/dosdevices/u:"
  [ "$KES_DUPES_MEMFILES" = 0 ] && return 0
  # Peak memory on the large tree of small files (distinct sizes: everything is collected).
  ln -sfn "$KES_DUPES_MEMTREE" "$WINEPREFIX/dosdevices/u:"
  out="$(wine "$dexe" 'U:\' 'Z:'"$(echo "$work/engine-mem.txt" | tr / '\\')" </dev/null 2>/dev/null | tr -d '\r')"
  echo "$out" | grep -v '^MEM'
  echo "$out" | awk '$1=="MEM" { printf "MEMORY dupes %s files: peak working set %s MB, peak private %s MB\n", ENVIRON["KES_DUPES_MEMFILES"], $2, $3 }'
  rm -f "$WINEPREFIX/dosdevices/u:"
}
if [ "${1:-}" = --inner ]; then inner; exit 0; fi

mode=walk files=100000 seed=1 reps=5 values=50000 memfiles=1000000 browserfiles=50000
while [ $# -gt 0 ]; do
  case "$1" in
    walk|junk|registry|unattended|shortcuts|dupes|snapshot|browsers|all) mode="$1" ;;
    --files) files="$2"; browserfiles="$2"; shift ;;
    --seed) seed="$2"; shift ;;
    --reps) reps="$2"; shift ;;
    --values) values="$2"; shift ;;
    --memfiles) memfiles="$2"; shift ;;
    *) echo "usage: $0 [walk|junk|registry|unattended|shortcuts|dupes|snapshot|browsers|all] [--files N] [--seed S] [--reps R] [--values N] [--memfiles M]" >&2; exit 2 ;;
  esac
  shift
done
folders=$(( files / 20 > 0 ? files / 20 : 1 ))
junk=$(( files / 20 ))

"$top/scripts/deps.sh"
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build"
cmake --build "$build" --target kes_bench kes_dupebench Kestrune >/dev/null

if [ "$mode" = dupes ] || [ "$mode" = all ]; then
  # The peers, from Debian, when missing.
  missing=()
  for p in rmlint jdupes fdupes rdfind; do command -v "$p" >/dev/null || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
  dtree="$build/bench-tree/dupes-f$files-s$seed"
  if [ ! -f "$dtree/.ready" ]; then
    rm -rf "$dtree"
    python3 "$top/bench/gendupes.py" "$dtree/root" "$files" "$seed"
    touch "$dtree/.ready"
  fi
  mtree="$build/bench-tree/dupes-mem-f$memfiles"
  if [ "$memfiles" != 0 ] && [ ! -f "$mtree/.ready" ]; then
    rm -rf "$mtree"
    python3 "$top/bench/gendupes.py" "$mtree/root" "$memfiles" 1 --sparse
    touch "$mtree/.ready"
  fi
  mroot=""
  [ "$memfiles" != 0 ] && mroot="$(cd "$mtree/root" && pwd)"
  export KES_DUPES_TREE="$(cd "$dtree/root" && pwd)" KES_DUPES_MEMTREE="$mroot"
  export KES_DUPES_MEMFILES="$memfiles"
fi

tree="$build/bench-tree/f$files-s$seed"
# The shortcuts go into a tree of their own, so that the other measures keep theirs unchanged.
[ "$mode" = shortcuts ] && tree="$tree-links"
if [ "$mode" = dupes ]; then
  tree="$build/bench-tree/dupes-f$files-s$seed"   # T: is not used by this mode
elif [ "$mode" = registry ] || [ "$mode" = browsers ]; then
  mkdir -p "$tree/root"   # no tree needed; the drive link still has a target
elif [ ! -f "$tree/.ready" ]; then
  rm -rf "$tree"
  python3 "$top/bench/gentree.py" "$tree/root" "$files" "$folders" "$junk" "$seed"
  touch "$tree/.ready"
fi
build="$(cd "$build" && pwd)"
export KES_BENCH_TREE="$tree/root" KES_BENCH_MODE="$mode" KES_BENCH_REPS="$reps" KES_BENCH_BUILD="$build" \
       KES_BENCH_VALUES="$values" KES_BENCH_BROWSER_FILES="$browserfiles"

exec xvfb-run -a -s "-screen 0 1280x1024x24" "$top/bench/run.sh" --inner
