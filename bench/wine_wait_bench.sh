#!/usr/bin/env bash
# tarvo.exe's wait under wine, beside two console programs in the same wine
# prefix at the same time: "sleeper", waiting on its console input with no
# timeout, and "ticker", waking 18.2 times a second from the same wait (the
# Linux benchmark's anchor). Each runs in a pseudo console of its own
# (bench/windows/wait_bench.cpp sets them up); over SECONDS this reads from
# Linux each one's processor time (the scheduler's nanoseconds,
# /proc/PID/task/*/schedstat, and utime + stime in clock ticks,
# /proc/PID/stat) and wake-ups (voluntary context switches, every thread's
# /proc/PID/task/*/status), and the same for each one's conhost.exe, which
# draws its console. The wineserver serves them all and cannot be shared
# out among them: it is shown apart, as are wine's own processes.
#
#   bash bench/wine_wait_bench.sh [--seconds N] [--build DIR] NAME=TARVO.EXE...
#
# With no NAME=TARVO.EXE, tarvo=DIR/programs/tarvo/tarvo.exe. DIR is
# build/windows (cmake --preset windows && cmake --build --preset windows
# --target tarvo_wine_wait_bench), whose wine prefix it uses.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
build=build/windows
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) break ;;
  esac
done
subjects=("$@")
((${#subjects[@]})) || subjects=("tarvo=$build/programs/tarvo/tarvo.exe")
bench=$build/bench/windows/tarvo_wine_wait_bench.exe
[[ -f $bench ]] || { echo "no $bench: build the target tarvo_wine_wait_bench" >&2; exit 2; }

export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -d $WINEPREFIX ]] || { wineboot -i >/dev/null 2>&1; wineserver -w; }

# The programs' paths as wine takes them: absolute ones on its drive Z:.
args=()
for subject in "${subjects[@]}"; do
  name=${subject%%=*} path=${subject#*=}
  [[ -f $path ]] || { echo "no program $path" >&2; exit 2; }
  path=$(realpath "$path")
  args+=("$name=Z:${path//\//\\}")
done

uid=$(id -u)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The processes of this prefix, one "PID COMMAND-LINE" a line.
prefix_processes() {
  local pid
  for pid in $(pgrep -u "$uid" .); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
}

# "NS VOLUNTARY INVOLUNTARY TICKS" of a process: every thread's.
sample() {
  local pid=$1 ns=0 vol=0 invol=0 task
  for task in /proc/"$pid"/task/*; do
    { read -r t _ <"$task/schedstat"; } 2>/dev/null || continue
    ns=$((ns + t))
    vol=$((vol + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null || echo 0)))
    invol=$((invol + $(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null || echo 0)))
  done
  local ticks
  ticks=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{print $12 + $13}') || ticks=0
  echo "$ns $vol $invol ${ticks:-0}"
}

declare -A pid_of=() assigned=()
order=()
coproc BENCH { exec wine "$bench" "$seconds" "${args[@]}" 2>&1; }
bench_pid=$BENCH_PID
exec {from_bench}<&"${BENCH[0]}"
started=0
while IFS= read -r -u "$from_bench" line; do
  line=${line%$'\r'}
  echo "bench: $line"
  case $line in
    "ready "*)
      name=${line#ready }
      listing=$(prefix_processes)
      [[ -z ${TARVO_BENCH_DEBUG:-} ]] || echo "$listing" >&2
      pid=$(grep -iE "[\\\\]$name\.exe( |\$)" <<<"$listing" | awk '{print $1}' | head -n 1)
      # Its console's conhost.exe: the oldest not yet taken, as the bench
      # makes the next console only after this one's program waits.
      console=""
      for p in $(grep -i 'conhost\.exe' <<<"$listing" | awk '{print $1}'); do
        [[ -n ${assigned[$p]:-} ]] && continue
        echo "$(sed 's/.*) //' "/proc/$p/stat" | awk '{print $20}') $p"
      done >"$work/consoles"
      console=$(sort -n "$work/consoles" | awk 'NR == 1 {print $2}')
      [[ -n $pid && -n $console ]] || { echo "no process or console found for $name" >&2; exit 1; }
      pid_of[$name]=$pid pid_of[$name.console]=$console
      assigned[$pid]=1 assigned[$console]=1
      order+=("$name")
      ;;
    measuring)
      started=1
      break
      ;;
  esac
done
((started)) || { echo "the bench did not reach its measurement" >&2; exit 1; }

# Everything else of the prefix: the wineserver, wine's own services, the
# bench's own process.
server=$(pgrep -u "$uid" -f wineserver | while read -r p; do
  { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"; done | head -n 1)
others=$(prefix_processes | awk '{print $1}' | while read -r p; do
  [[ -n ${assigned[$p]:-} || $p == "$server" ]] || echo "$p"; done)

declare -A before=()
for key in "${!pid_of[@]}"; do before[$key]=$(sample "${pid_of[$key]}"); done
before[wineserver]=$(sample "$server")
for p in $others; do before[other.$p]=$(sample "$p"); done
begin=$(date +%s.%N)
sleep "$seconds"
end=$(date +%s.%N)
declare -A after=()
for key in "${!pid_of[@]}"; do after[$key]=$(sample "${pid_of[$key]}"); done
after[wineserver]=$(sample "$server")
other_before="0 0 0 0" other_after="0 0 0 0"
for p in $others; do
  after[other.$p]=$(sample "$p")
  other_before=$(awk -v a="$other_before" -v b="${before[other.$p]}" \
    'BEGIN {split(a, x); split(b, y); print x[1]+y[1], x[2]+y[2], x[3]+y[3], x[4]+y[4]}')
  other_after=$(awk -v a="$other_after" -v b="${after[other.$p]}" \
    'BEGIN {split(a, x); split(b, y); print x[1]+y[1], x[2]+y[2], x[3]+y[3], x[4]+y[4]}')
done
wait "$bench_pid" || true

# One line a row: NAME, then the differences.
rows=()
for name in "${order[@]}"; do
  rows+=("$name ${before[$name]} ${after[$name]}")
  rows+=("$name.console ${before[$name.console]} ${after[$name.console]}")
done
rows+=("wineserver ${before[wineserver]} ${after[wineserver]}")
rows+=("wine's-others $other_before $other_after")

printf '%s\n' "${rows[@]}" | awk -v secs="$(awk -v a="$begin" -v b="$end" 'BEGIN {print b - a}')" '
  {
    name[NR] = $1; ns[$1] = $6 - $2; vol[$1] = $7 - $3; invol[$1] = $8 - $4; ticks[$1] = $9 - $5
  }
  function row(label, n, v, i, t) {
    printf "%-26s %9.3f ms %8.4f%% %5d ticks %8.2f wake-ups/s %6d involuntary\n",
           label, n / 1e6, n / 1e7 / secs, t, v / secs, i
  }
  function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
  END {
    printf "over %.1f s (processor time, %% of one core, utime+stime, voluntary and involuntary context switches):\n", secs
    for (k = 1; k <= NR; ++k) { n = name[k]; row(n, ns[n], vol[n], invol[n], ticks[n]) }
    print ""
    for (k = 1; k <= NR; ++k) {
      n = name[k]
      if (n ~ /\.console$/ || n == "wineserver" || n == "wine'"'"'s-others") continue
      c = n ".console"
      both[n] = ns[n] + ns[c]; wakes[n] = vol[n] + vol[c]
      row(n " + its conhost", both[n], wakes[n], invol[n] + invol[c], ticks[n] + ticks[c])
    }
    print ""
    for (k = 1; k <= NR; ++k) {
      n = name[k]
      if (n ~ /\.console$/ || n == "wineserver" || n ~ /others$/ || n == "sleeper" || n == "ticker") continue
      printf "%s: processor time %s x sleeper, %s x ticker; with the conhosts %s x, %s x\n", n,
             ratio(ns[n], ns["sleeper"]), ratio(ns[n], ns["ticker"]),
             ratio(both[n], both["sleeper"]), ratio(both[n], both["ticker"])
      printf "%s: wake-ups %s x sleeper, %s x ticker; with the conhosts %s x, %s x\n", n,
             ratio(vol[n], vol["sleeper"]), ratio(vol[n], vol["ticker"]),
             ratio(wakes[n], wakes["sleeper"]), ratio(wakes[n], wakes["ticker"])
    }
  }'
