# Helpers shared by bench/run_bench.sh and bench/scale_bench.sh (sourced, not run).
#
# Every measurement goes through `measure`: it waits until the machine is quiet, runs the
# command under /usr/bin/time -v and records, as "key value" lines in $RESULTS, the wall
# seconds (KEY), CPU seconds (KEY_cpu), peak RSS (KEY_rss_kb), the load average when it
# started (KEY_load) and the other processes' CPU in the second before (KEY_busy, in cores).
#
# Settings (environment): MBS_BENCH_QUIET_CORES (0.3): the machine counts as quiet when
# other processes used less than this many cores over one second; MBS_BENCH_QUIET_WAIT
# (30): the most seconds to wait for a quiet second before measuring anyway (the busy
# figure is recorded either way, so a crowded measurement shows in the table).

QUIET_CORES=${MBS_BENCH_QUIET_CORES:-0.3}
QUIET_WAIT=${MBS_BENCH_QUIET_WAIT:-30}

say() { printf '%s\n' "$*" >&2; }
die() { say "$(basename "$0"): $*"; exit 1; }
now() { printf '%s\n' "$EPOCHREALTIME"; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.6f\n", b - a }'; }
record() { printf '%s %s\n' "$1" "$2" >> "$RESULTS"; }

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Cores busy over one second, from /proc/stat (user, nice, system, irq, softirq, steal;
# I/O wait is idle time). Called between measurements, so it counts other processes only.
busy_cores() {
  local a b
  a=$(awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat)
  sleep 1
  b=$(awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat)
  awk -v a="$a" -v b="$b" -v n="$(nproc)" 'BEGIN { split(a, x, " "); split(b, y, " ")
    total = y[2] - x[2]; printf "%.2f\n", (total > 0 ? n * (y[1] - x[1]) / total : 0) }'
}

# Waits (at most QUIET_WAIT seconds) for a second in which other processes used fewer than
# QUIET_CORES cores; prints the last second's figure.
wait_quiet() {
  local start busy
  start=$(now)
  while :; do
    busy=$(busy_cores)
    awk -v b="$busy" -v q="$QUIET_CORES" 'BEGIN { exit !(b < q) }' && break
    awk -v s="$(since "$start")" -v w="$QUIET_WAIT" 'BEGIN { exit !(s >= w) }' && break
  done
  printf '%s\n' "$busy"
}

# measure KEY COMMAND...: see the top of this file. The command's output is discarded
# unless MEASURE_STDOUT names a file for it; a failing command stops the bench.
measure() {
  local key=$1 busy load start status=0 out=${MEASURE_STDOUT:-/dev/null}
  shift
  busy=$(wait_quiet)
  load=$(cut -d' ' -f1 /proc/loadavg)
  start=$(now)
  /usr/bin/time -v -o "$TIME_FILE" "$@" > "$out" 2>> "$LOG" || status=$?
  local wall
  wall=$(since "$start")
  [ "$status" -eq 0 ] || die "$key: '$*' failed with status $status; see $LOG"
  record "$key" "$wall"
  record "${key}_busy" "$busy"
  record "${key}_load" "$load"
  awk -F': ' -v key="$key" '/User time|System time/ { cpu += $2 }
      /Maximum resident set size/ { printf "%s_rss_kb %s\n", key, $2 }
      END { printf "%s_cpu %s\n", key, cpu }' "$TIME_FILE" >> "$RESULTS"
}

# Drops the page cache (root only) so that the next read comes from the disk.
drop_caches() {
  sync
  if [ -w /proc/sys/vm/drop_caches ]; then
    echo 3 > /proc/sys/vm/drop_caches
  else
    sudo sh -c 'echo 3 > /proc/sys/vm/drop_caches'
  fi
}

# Program end lines: CPU seconds in columns 1-20, wall seconds in 23-42, the message from
# 49; recorded as KEY.<message> and KEY.<message>_cpu.
record_phases() {
  local key=$1 stdout=$2
  awk -v kind="$key" 'substr($0, 43, 6) == ")s  : " {
      message = substr($0, 49); gsub(/ +$/, "", message); gsub(/[^A-Za-z0-9]+/, "_", message)
      printf "%s.%s %s\n%s.%s_cpu %s\n", kind, message, substr($0, 23, 20) + 0, kind, message, substr($0, 1, 20) + 0
    }' "$stdout" >> "$RESULTS"
}

# Replaces the lines between <!-- NAME:begin --> and <!-- NAME:end --> of FILE by REPORT.
replace_section() {
  local file=$1 name=$2 report=$3
  grep -q "<!-- $name:begin -->" "$file" 2>/dev/null || { say "no $name markers in $file: section not written"; return; }
  awk -v report="$report" -v begin="<!-- $name:begin -->" -v end="<!-- $name:end -->" '
    $0 == begin { print; while ((getline line < report) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping' "$file" > "$file.new"
  mv "$file.new" "$file"
  say "section $name written into $file"
}

machine_line() {
  printf '%s cores (%s), %s memory, %s\n' "$(nproc)" "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)" \
    "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)" "$(uname -sr)"
}
