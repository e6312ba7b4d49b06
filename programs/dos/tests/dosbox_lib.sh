# The DOSBox loader of the DOS program's tests, sourced by run_tests.sh and
# by the release's test of the DOS zip (tests/release/dos_zip_test.sh). Each
# case is one headless DOSBox run in its own folder $work/NAME: its C: drive
# is NAME/c, which holds TARVO.COM and FEEDER.COM (put there by the caller),
# its configuration NAME/dosbox.conf. In each run FEEDER.COM starts TARVO.COM
# as a child and plays a script to it (see feeder.cpp), then writes
# RESULT.TXT: the child's exit, the interrupt vectors and the free memory
# before and after, and any screen dumps.
#
# The caller sets work, the folder of the cases.

limit=90  # seconds per DOSBox run
cycles=20000

# dosbox_config NAME MACHINE [CYCLES]: the case's configuration, up to its
# autoexec lines, which add_line and script add.
dosbox_config() {
  local dir=$work/$1
  cat >"$dir/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=$2
memsize=16
[cpu]
core=normal
cputype=386
cycles=fixed ${3:-$cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
xms=true
ems=false
umb=false
[autoexec]
mount c "$dir/c"
c:
EOF
}
add_line() { printf '%s\r\n' "$2" >>"$work/$1/dosbox.conf"; }
# script CASE FILE LINES...: a feeder script, and the lines that run it and
# keep its result as FILE's stem + .RES.
script() {
  local name=$1 file=$2
  shift 2
  printf '%s\r\n' "$@" >"$work/$name/c/$file"
  [[ -e $work/$name/first ]] || echo "$file" >"$work/$name/first"
  add_line "$name" "FEEDER $file"
  add_line "$name" "copy RESULT.TXT ${file%.*}.RES"
}

# The beginning every case shares: the banner and input window pauses
# skipped with a shift key (a key-down that types nothing).
to_time_prompt=("wait Tarvo Timed Event Program" "delay 2" "shift"
  "wait Your Time And Event Input Window" "delay 2" "shift"
  "wait Using The HH:MM:SS Time Format:")

# Runs every case under $work at once, each within the time limit; each
# folder gets DOSBox's exit status in rc and its output in dosbox.log.
run_cases() {
  local dir
  for dir in "$work"/*/; do
    (
      cd "$dir" || exit 1
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$dir \
        timeout -k 5 $limit dosbox -conf dosbox.conf -noconsole >dosbox.log 2>&1
      echo $? >rc
    ) &
  done
  wait
}

failures=0
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}
field() { tr -d '\r' <"$1" | awk -v k="$2" '$1 == k {$1 = ""; sub(/^ /, ""); print}'; }

# The result of one feeder run: it ran, the child ended normally with
# status STATUS (hex, default 0), every step happened, no wait timed out,
# and the vectors and free memory are as before. VECTORS, when given, is a
# pattern (grep -E) the vectors changed by the child must match instead;
# after an "after" program, its free memory and vectors count, which must
# be as before.
check_result() {
  local name=$1 res=$work/$1/c/$2 status=${3:-0000} want_vectors=${4:-}
  if [[ ! -f $res ]]; then
    fail "$name" "$2 missing (DOSBox ended with $(cat "$work/$name/rc"))"
    return 1
  fi
  local steps exec exit vectors free timeouts
  exec=$(field "$res" exec)
  exit=$(field "$res" exit)
  steps=$(field "$res" steps)
  timeouts=$(field "$res" timeouts)
  vectors=$(field "$res" vectors)
  free=$(field "$res" free)
  [[ $exec == 0 ]] || fail "$name" "$2: EXEC failed with $exec"
  [[ $exit == "$status" ]] || fail "$name" "$2: exit $exit, expected $status"
  [[ ${timeouts%% *} == 0 ]] || fail "$name" "$2: a wait timed out ($timeouts)"
  read -r done total <<<"$steps"
  [[ $done == "$total" ]] || fail "$name" "$2: script stopped at step $done of $total"
  if [[ -n $want_vectors ]]; then
    grep -qE "$want_vectors" <<<"$vectors" ||
      fail "$name" "$2: vectors after the child: $vectors, expected $want_vectors"
  else
    [[ $vectors == same ]] || fail "$name" "$2: vectors changed: $vectors"
  fi
  if [[ -n $(field "$res" after-exec) ]]; then
    [[ $(field "$res" after-exec) == 0 ]] ||
      fail "$name" "$2: the after program failed: $(field "$res" after-exec)"
    vectors=$(field "$res" vectors-end)
    [[ $vectors == same ]] || fail "$name" "$2: vectors changed at the end: $vectors"
    free=$(field "$res" free-end)
  fi
  read -r before after <<<"$free"
  [[ $before == "$after" ]] || fail "$name" "$2: free memory $before before, $after after"
  read -r before after <<<"$(field "$res" break)"
  [[ -n $before && $before == "$after" ]] ||
    fail "$name" "$2: BREAK ${before:-?} before, ${after:-?} after"
}

# The video state a run left (rows - 1, cell height and VGA display data at
# 0040:0084, 0085 and 0089, CRT controller registers 0Ah and 0Bh, the mode
# and the cursor shape at 0040:0049 and 0060) must be the one it found;
# HEIGHT, when given, is the cell height it must have found.
check_video() {
  local name=$1 res=$work/$1/c/$2 height=${3:-}
  [[ -f $res ]] || return 0
  local before after
  before=$(field "$res" video-before)
  after=$(field "$res" video-after)
  echo "$name $2: video state before: $before, after: $after"
  [[ -n $before && $before == "$after" ]] ||
    fail "$name" "$2: video state $before before, $after after"
  [[ -z $height || $(awk '{print $2}' <<<"$before") == "$height" ]] ||
    fail "$name" "$2: cell height $(awk '{print $2}' <<<"$before") at the start, expected $height"
}
