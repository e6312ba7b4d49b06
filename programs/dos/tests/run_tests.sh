#!/usr/bin/env bash
# TARVO.COM in DOSBox, headless: each case is one DOSBox run with its own
# folder and configuration, a hard time limit, all runs in parallel. In each
# run FEEDER.COM starts TARVO.COM as a child and plays a script to it (see
# feeder.cpp), then writes RESULT.TXT: the child's exit, the interrupt
# vectors, the free memory, the BREAK setting and the video state before and
# after, and any screen dumps. The loader and the result checks are in
# dosbox_lib.sh.
#
# Usage: run_tests.sh BUILD_DIR SIM_SCREEN
#   BUILD_DIR holds TARVO.COM and feeder/FEEDER.COM; SIM_SCREEN is the
#   banner screen of the simulated host (tarvo_sim_screen).
set -uo pipefail
build=$(realpath "$1")
sim_screen=$(realpath "$2")
work=$build/tests
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "$0")/dosbox_lib.sh"

# new_case NAME MACHINE [CYCLES]: a folder with the programs and a
# configuration; the autoexec lines come from add_line.
new_case() {
  mkdir -p "$work/$1/c"
  cp "$build/TARVO.COM" "$build/feeder/FEEDER.COM" "$build/feeder/WAITKEY.COM" \
    "$build/feeder/RESIDENT.COM" "$work/$1/c/"
  dosbox_config "$1" "$2" "${3:-}"
}

# The shared beginning (dosbox_lib.sh), on to the wait for the event.
to_wait=("${to_time_prompt[@]}" "typetime 600" "enter" "wait COMMAND:"
  "type echo never>NEVER.TXT" "enter" "wait Computer's Current Time Now")

# --- the file ------------------------------------------------------------

# State that starts zero belongs in the BSS, which the start-up code clears,
# not in the file: no long run of zero bytes in TARVO.COM.
zero_run=$(od -An -v -tu1 -w1 "$build/TARVO.COM" |
  awk '$1 == 0 {if (++n > m) m = n; next} {n = 0} END {print m + 0}')
echo "TARVO.COM: $(stat -c %s "$build/TARVO.COM") bytes, at most $zero_run zero bytes in a row"
((zero_run < 256)) || fail file "TARVO.COM holds $zero_run zero bytes in a row"

# --- the cases ----------------------------------------------------------

new_case launch vgaonly
script launch BANNER.TXT "run TARVO.COM" "wait [ Tarvo Active" \
  "mark shown" "wait Questions? Write" "mark full" "esc"
script launch LAUNCH.TXT "run TARVO.COM" "${to_time_prompt[@]}" "typetime 20" \
  "enter" "wait COMMAND:" "type echo hello>OUT.TXT" "enter" \
  "wait Tarvo Executing"

# The banner's explode, timed from the frame that first shows the title to
# the one that shows the whole window (the simulated host's banner, cell for
# cell), at three processor speeds: the explode is paced by nothing but the
# processor.
explode_cycles=(3000 20000 100000)
for c in "${explode_cycles[@]}"; do
  new_case "explode_$c" vgaonly "$c"
  cp "$sim_screen" "$work/explode_$c/c/BANNER.REF"
  script "explode_$c" EXPLODE.TXT "run TARVO.COM" "wait [ Tarvo Active" \
    "mark shown" "waitscreen BANNER.REF" "mark full" "esc"
done

new_case invalid vgaonly
script invalid INVALID.TXT "run TARVO.COM" "${to_time_prompt[@]}" \
  "type 25:00:00" "enter" "wait You Have Entered An Incorrect Time!" \
  "delay 3" "snap INVALID.BIN"

new_case esc vgaonly
script esc PAUSE.TXT "run TARVO.COM" "wait Tarvo Timed Event Program" "esc"
script esc WAITING.TXT "run TARVO.COM" "${to_wait[@]}" "delay 20" "esc"

new_case ctrlc vgaonly
script ctrlc ENTRY.TXT "run TARVO.COM" "${to_time_prompt[@]}" "type 12" \
  "ctrlc" "wait Hit any key to return to system" "delay 5" "key 2D78"

# /43 on every adapter, and every way out of it: Esc in the banner, Ctrl+C
# in an entry, Esc in the wait and the end after the launch. Each must leave
# the adapter as it found it (a VGA keeps the scan lines of the 43-row mode
# for its later mode sets unless they are put back).
rows_adapters=(ega vgaonly svga_s3 cga hercules)
for adapter in "${rows_adapters[@]}"; do
  new_case "rows43_$adapter" "$adapter"
  script "rows43_$adapter" ROWS.TXT "run TARVO.COM /43" \
    "wait Tarvo Timed Event Program" "delay 9" "snap BANNER.BIN" "esc" \
    "delay 9" "snap AFTER.BIN"
  script "rows43_$adapter" RENTRY.TXT "run TARVO.COM /43" "${to_time_prompt[@]}" \
    "type 12" "ctrlc" "wait Hit any key to return to system" "delay 5" "key 2D78"
  script "rows43_$adapter" RWAIT.TXT "run TARVO.COM /43" "${to_wait[@]}" "delay 20" \
    "esc"
  script "rows43_$adapter" RLAUNCH.TXT "run TARVO.COM /43" "${to_time_prompt[@]}" \
    "typetime 20" "enter" "wait COMMAND:" "type echo hello>OUT.TXT" "enter" \
    "wait Tarvo Executing"
done

# Other start-up screens, each with /43 and back: a VGA in 50 rows (its 8x8
# character set on 400 lines, and a block cursor) by every way out, in 28
# (8x14 on 400), in 43 already, and in modes 2 (black and white) and 1 (40
# columns). Each must come back as it was found: mode, rows, character
# set and cursor shape. (DOSBox's font load keeps the CRT controller's
# cursor lines of the mode before; a cursor shape set after it gives them
# for the new cell, as the end's does.)
# case | video lines (INT 10h AX BX CX) | cell height found
starts=(
  "start50|0003;1112;0100 0000 0007|08"
  "start28|0003;1111;0100 0000 0607|0E"
  "start43|1201 0030;0003;1112;0100 0000 0607|08"
  "startbw80|0002|10"
  "startmode1|0001|10"
)
for entry in "${starts[@]}"; do
  IFS='|' read -r name calls _ <<<"$entry"
  IFS=';' read -ra calls <<<"$calls"
  video=()
  for c in "${calls[@]}"; do video+=("video $c"); done
  new_case "$name" vgaonly
  script "$name" ROWS.TXT "${video[@]}" "run TARVO.COM /43" \
    "wait Tarvo Timed Event Program" "delay 9" "esc"
  [[ $name == start50 ]] || continue
  script "$name" PLAIN.TXT "${video[@]}" "run TARVO.COM" \
    "wait Tarvo Timed Event Program" "delay 9" "esc"
  script "$name" RENTRY.TXT "${video[@]}" "run TARVO.COM /43" \
    "${to_time_prompt[@]}" "type 12" "ctrlc" \
    "wait Hit any key to return to system" "delay 5" "key 2D78"
  script "$name" RWAIT.TXT "${video[@]}" "run TARVO.COM /43" "${to_wait[@]}" \
    "delay 20" "esc"
  script "$name" RLAUNCH.TXT "${video[@]}" "run TARVO.COM /43" \
    "${to_time_prompt[@]}" "typetime 20" "enter" "wait COMMAND:" \
    "type echo hello>OUT.TXT" "enter" "wait Tarvo Executing"
done

# The longest command line DOS's tail carries after "/C " (123 characters)
# runs whole; one more is refused like any longer line, and nothing runs.
a_run() { head -c "$1" /dev/zero | tr '\0' A; }
long_line() { printf 'echo %s>%s' "$(a_run "$1")" "$2"; }
# type steps of at most 40 characters for a text
type_steps() {
  local text=$1
  while [[ -n $text ]]; do
    echo "type ${text:0:40}"
    text=${text:40}
  done
}
mapfile -t line123 < <(type_steps "$(long_line 112 L.TXT)")
mapfile -t line124 < <(type_steps "$(long_line 113 M.TXT)")
new_case tail123 vgaonly
script tail123 LONG123.TXT "run TARVO.COM" "${to_time_prompt[@]}" "typetime 20" \
  "enter" "wait COMMAND:" "${line123[@]}" "enter" "wait Tarvo Executing"
new_case tail124 vgaonly
script tail124 LONG124.TXT "run TARVO.COM" "${to_time_prompt[@]}" "typetime 20" \
  "enter" "wait COMMAND:" "${line124[@]}" "enter" "wait Illegal function call" \
  "wait Hit any key to return to system" "delay 5" "key 2D78"

# DOS ending the program behind its back (as after an Abort answer to a
# critical error) with every vector hooked, in the banner's explode and as
# the time entry starts (the abort comes at the program's next video call):
# the vectors and the BREAK setting come back all the same, and so does the
# screen: the cursor the program hid, and after /43 the rows and character
# set, 25 or the 50 of a VGA found so.
new_case abort vgaonly
script abort ABORT.TXT "run TARVO.COM" "wait Tarvo Timed Event Program" "abort"
script abort ABORTBRK.TXT "dosbreak on" "run TARVO.COM" "${to_time_prompt[@]}" \
  "abort"
script abort ABORT43.TXT "run TARVO.COM /43" "${to_time_prompt[@]}" "abort"
script abort ABORT50.TXT "video 0003" "video 1112" "video 0100 0000 0607" \
  "run TARVO.COM /43" "wait Tarvo Timed Event Program" "abort"

new_case same vgaonly
script same SAME.TXT "run TARVO.COM" "wait Questions? Write" "delay 18" \
  "snap BANNER.BIN" "esc"

# Ctrl+Break and Ctrl+C at every stage. Each script ends the program from
# wherever the keys left it: a break in an entry ends it after "Hit any
# key"; elsewhere the keys are ignored or end a pause, and Esc in the wait
# (or an invalid time) ends it.
new_case breaks vgaonly
script breaks B1.TXT "run TARVO.COM" "wait [ Tarvo Active" "break" "ctrlc" \
  "wait Hit any key to return to system" "delay 5" "key 2D78"
script breaks B2.TXT "run TARVO.COM" "wait Tarvo Timed Event Program" \
  "delay 4" "ctrlc" "break" "wait Hit any key to return to system" \
  "delay 5" "key 2D78"
script breaks B3.TXT "run TARVO.COM" "wait Your Time And Event Input Window" \
  "break" "ctrlc" "wait Hit any key to return to system" "delay 5" "key 2D78"
script breaks B4.TXT "run TARVO.COM" "${to_time_prompt[@]}" "type 1" "break" \
  "wait Hit any key to return to system" "break" "ctrlc" "delay 5" "key 2D78"
script breaks B5.TXT "run TARVO.COM" "${to_time_prompt[@]}" "typetime 600" \
  "enter" "wait COMMAND:" "type echo" "break" \
  "wait Hit any key to return to system" "delay 5" "key 2D78"
script breaks B6.TXT "run TARVO.COM" "${to_time_prompt[@]}" "typetime 600" \
  "enter" "wait COMMAND:" "type echo never>NEVER.TXT" "enter" "break" \
  "ctrlc" "wait Computer's Current Time Now" "break" "ctrlc" "delay 20" "esc"

new_case comspec vgaonly
add_line comspec 'set COMSPEC=C:\NOPE.COM'
script comspec COMSPEC.TXT "run TARVO.COM" "${to_time_prompt[@]}" \
  "typetime 20" "enter" "wait COMMAND:" "type echo hello>OUT.TXT" "enter" \
  "wait Illegal function call" "wait Hit any key to return to system" \
  "delay 5" "key 2D78"

new_case memory vgaonly
script memory SMALL.TXT "memory 0E00" "run TARVO.COM"
script memory HEAP.TXT "memory 1040" "run TARVO.COM" \
  "wait Error: insufficient memory"

# After /43 the switch back to 25 rows clears the screen, but the message
# that tells why the program ends comes back on it: too little memory for
# the window system, for the banner, for the input window, and an
# incorrect time. (The screen is cleared between the runs: a message the
# run before left must not be taken for this one's.)
new_case message43 vgaonly
script message43 HEAP43.TXT "memory 1040" "run TARVO.COM /43" \
  "wait Error: insufficient memory" "delay 9" "snap HEAP43.BIN"
add_line message43 cls
script message43 BANNER43.TXT "memory 13A0" "run TARVO.COM /43" \
  "wait Not Enough Memory" "delay 9" "snap BANNER43.BIN"
add_line message43 cls
script message43 INPUT43.TXT "memory 1440" "run TARVO.COM /43" \
  "wait Tarvo Timed Event Program" "wait Not Enough Memory" "delay 9" \
  "snap INPUT43.BIN"
add_line message43 cls
script message43 INVAL43.TXT "run TARVO.COM /43" "${to_time_prompt[@]}" \
  "type 25:00:00" "enter" "wait You Have Entered An Incorrect Time!" \
  "delay 9" "snap INVAL43.BIN"
add_line message43 cls

# Too little memory left for the command interpreter: a COMMAND.COM the size
# of MS-DOS 6.22's cannot be loaded into the ~16 KiB the program gives back.
new_case oom vgaonly
head -c 54645 /dev/zero >"$work/oom/c/COMMAND.COM"
printf '\xcd\x20' | dd of="$work/oom/c/COMMAND.COM" conv=notrunc status=none
add_line oom 'set COMSPEC=C:\COMMAND.COM'
script oom OOM.TXT "memory 1400" "run TARVO.COM" "${to_time_prompt[@]}" \
  "typetime 20" "enter" "wait COMMAND:" "type echo hello>OUT.TXT" "enter" \
  "wait Out of memory in module TARVO" "wait Hit any key to return to system" \
  "delay 5" "key 2D78"

# Ctrl+C while the launched command runs (WAITKEY.COM, under DOS's own
# handlers): the command goes on, a q ends it, and the program ends after it
# with every vector back. (A Ctrl+Break into WAITKEY.COM hangs DOSBox even
# when FEEDER.COM runs it itself, so it has no case here.)
for key in ctrlc; do
  new_case "command_$key" vgaonly
  script "command_$key" KEY.TXT "run TARVO.COM" "${to_time_prompt[@]}" \
    "typetime 20" "enter" "wait COMMAND:" "type WAITKEY" "enter" \
    "wait WAITKEY: waiting for q" "delay 5" "$key" "wait WAITKEY: going on" \
    "snap SCREEN.BIN" "key 1071"
done

# A resident program as the command (RESIDENT.COM hooks the timer, keyboard
# and Ctrl+Break vectors and stays): the program chains to its hooks
# afterwards and leaves them in place at its end. RESIDENT /U, run by the
# feeder once the program has ended, tells which hooks it still found and
# takes them out again. And a vector that leads elsewhere by the end (1Bh,
# taken over while the program waits) is left as it is, with the entry it
# may chain into kept resident.
new_case resident vgaonly
script resident KEEP.TXT "run TARVO.COM" "${to_time_prompt[@]}" "typetime 20" \
  "enter" "wait COMMAND:" "type RESIDENT" "enter" "wait Tarvo Executing" \
  "ended" "delay 18" "after RESIDENT.COM /U"
add_line resident "copy RESIDENT.TXT KEEP.REP"
script resident STEAL.TXT "run TARVO.COM" "wait Tarvo Timed Event Program" \
  "steal" "esc"

new_case flood vgaonly
script flood FLOOD.TXT "run TARVO.COM" "wait [ Tarvo Active" "flood 200" \
  "wait [ Your Time And Event" "flood 200" \
  "wait Using The HH:MM:SS Time Format:" "enter" \
  "wait You Have Entered An Incorrect Time!"

# Every case runs its scripts twice over in one DOSBox, as one more check
# that the first run put everything back: the vectors and free memory of
# the second run's start must equal the first's.
for dir in "$work"/*/; do
  name=$(basename "$dir")
  add_line "$name" "FEEDER $(cat "$dir/first")"
  add_line "$name" "copy RESULT.TXT AGAIN.RES"
  add_line "$name" "exit"
done

# --- run them -------------------------------------------------------------

run_cases

# --- checks ---------------------------------------------------------------

# Row ROW (1-based) of a dump, characters only.
snap_row() {
  local file=$1 row=$2
  od -An -v -tu1 -w1 "$file" | awk -v row="$row" '
    NR == 1 {rows = $1} NR == 2 {cols = $1}
    NR > 3 && (NR - 4) % 2 == 0 {
      cell = (NR - 4) / 2
      if (int(cell / cols) == row - 1) {
        c = $1 + 0
        line = line (c >= 32 && c < 127 ? sprintf("%c", c) : "?")
      }
    }
    END {print line}'
}
snap_byte() { od -An -v -tu1 -j "$2" -N1 "$1" | tr -d ' '; }

check_again() {
  local name=$1 first=$2
  check_result "$name" AGAIN.RES "${3:-0000}" "${4:-}"
  local a b
  a=$(field "$work/$name/c/$first" free)
  b=$(field "$work/$name/c/AGAIN.RES" free)
  [[ ${a%% *} == "${b%% *}" ]] ||
    fail "$name" "free memory at the second start ${b%% *}, at the first ${a%% *}"
}

check_result launch BANNER.RES
check_result launch LAUNCH.RES
check_again launch BANNER.RES
[[ $(tr -d '\r' <"$work/launch/c/OUT.TXT" 2>/dev/null) == hello ]] ||
  fail launch "the command did not write OUT.TXT"

# A mark's line: NAME ticks bios TICKS timer COUNTS feeder COUNTS frames N,
# counts of the timer's 1.193182 MHz clock.
mark_field() { field "$1" mark | awk -v m="$2" -v k="$3" '$1 == m {for (i = 2; i < NF; i++) if ($i == k) print $(i + 1)}'; }
for c in "${explode_cycles[@]}"; do
  res=$work/explode_$c/c/EXPLODE.RES
  check_result "explode_$c" EXPLODE.RES
  check_again "explode_$c" EXPLODE.RES
  t0=$(mark_field "$res" shown timer) t1=$(mark_field "$res" full timer)
  f0=$(mark_field "$res" shown feeder) f1=$(mark_field "$res" full feeder)
  n0=$(mark_field "$res" shown frames) n1=$(mark_field "$res" full frames)
  [[ -n $t0 && -n $t1 && -n $f0 && -n $f1 ]] || continue
  # The feeder's own time in its handlers (looking at the screen at every
  # frame) is taken out.
  awk -v c="$c" -v t=$((t1 - t0)) -v f=$((f1 - f0)) -v n=$((n1 - n0)) 'BEGIN {
    printf "banner explode at cycles=fixed %s: %.3f ms over %d frames from its first frame with the title to the whole window (%.3f ms a frame; the feeder took %.3f ms more)\n",
      c, (t - f) / 1193.182, n, (n > 0 ? (t - f) / 1193.182 / n : 0), f / 1193.182 }'
done

check_result invalid INVALID.RES
check_again invalid INVALID.RES
grep -q "You Have Entered An Incorrect Time!" <(for r in $(seq 1 25); do snap_row "$work/invalid/c/INVALID.BIN" "$r"; done) ||
  fail invalid "the message is not on the screen the program left"

check_result esc PAUSE.RES
check_result esc WAITING.RES
check_again esc PAUSE.RES
[[ ! -e $work/esc/c/NEVER.TXT ]] || fail esc "Esc in the wait still ran the command"

check_result ctrlc ENTRY.RES
check_again ctrlc ENTRY.RES

for adapter in "${rows_adapters[@]}"; do
  name=rows43_$adapter
  case $adapter in
    vgaonly | svga_s3) height=10 ;;
    ega) height=0E ;;
    *) height= ;;
  esac
  for res in ROWS.RES RENTRY.RES RWAIT.RES RLAUNCH.RES AGAIN.RES; do
    [[ $res == AGAIN.RES ]] || check_result "$name" "$res"
    check_video "$name" "$res" "$height"
  done
  check_again "$name" ROWS.RES
  [[ $(tr -d '\r' <"$work/$name/c/OUT.TXT" 2>/dev/null) == hello ]] ||
    fail "$name" "the command did not write OUT.TXT"
  rows=$(snap_byte "$work/$name/c/BANNER.BIN" 0)
  after=$(snap_byte "$work/$name/c/AFTER.BIN" 0)
  mode=$(snap_byte "$work/$name/c/BANNER.BIN" 2)
  case $adapter in
    ega | vgaonly | svga_s3) want=43 ;;
    *) want=25 ;;
  esac
  [[ $rows == "$want" ]] || fail "$name" "/43 gave $rows rows, expected $want"
  [[ $after == 25 ]] || fail "$name" "the program left $after rows, expected 25"
  if [[ $adapter == hercules ]]; then
    [[ $mode == 7 ]] || fail "$name" "monochrome adapter in mode $mode"
  else
    [[ $mode == 3 ]] || fail "$name" "colour adapter in mode $mode"
  fi
  banner=$(for r in $(seq 1 "${rows:-25}"); do snap_row "$work/$name/c/BANNER.BIN" "$r"; done)
  grep -q "Tarvo Timed Event Program" <<<"$banner" || fail "$name" "no banner on the screen"
done

for entry in "${starts[@]}"; do
  IFS='|' read -r name _ height <<<"$entry"
  for res in "$work/$name/c/"*.RES; do
    res=$(basename "$res")
    [[ $res == AGAIN.RES ]] || check_result "$name" "$res"
    check_video "$name" "$res" "$height"
  done
  check_again "$name" ROWS.RES
done
[[ $(tr -d '\r' <"$work/start50/c/OUT.TXT" 2>/dev/null) == hello ]] ||
  fail start50 "the command did not write OUT.TXT"

check_result same SAME.RES
check_again same SAME.RES
if ! cmp -s "$work/same/c/BANNER.BIN" "$sim_screen"; then
  fail same "the banner differs from the simulated host's: $(cmp "$work/same/c/BANNER.BIN" "$sim_screen" 2>&1 | head -1)"
fi

for n in 1 2 3 4 5 6; do check_result breaks "B$n.RES"; done
check_again breaks B1.RES
[[ ! -e $work/breaks/c/NEVER.TXT ]] || fail breaks "a broken run still ran the command"

check_result comspec COMSPEC.RES
check_again comspec COMSPEC.RES
[[ ! -e $work/comspec/c/OUT.TXT ]] || fail comspec "something ran the command"

check_result memory SMALL.RES 0001
check_result memory HEAP.RES
check_again memory SMALL.RES 0001

# message43: which message, on row 1 of the 25-row screen left
messages=("HEAP43|Error: insufficient memory" "BANNER43|Not Enough Memory"
  "INPUT43|Not Enough Memory" "INVAL43|You Have Entered An Incorrect Time!")
for entry in "${messages[@]}"; do
  IFS='|' read -r stem message <<<"$entry"
  check_result message43 "$stem.RES"
  check_video message43 "$stem.RES"
  snap=$work/message43/c/$stem.BIN
  rows=$(snap_byte "$snap" 0 2>/dev/null)
  [[ $rows == 25 ]] || fail message43 "$stem: the program left ${rows:-no} rows, expected 25"
  [[ $(snap_row "$snap" 1 2>/dev/null) == "$message"* ]] ||
    fail message43 "$stem: row 1 after the switch back is '$(snap_row "$snap" 1 2>/dev/null)', not '$message'"
done
check_again message43 HEAP43.RES

check_result oom OOM.RES
check_again oom OOM.RES
[[ ! -e $work/oom/c/OUT.TXT ]] || fail oom "something ran the command"

for key in ctrlc; do
  name=command_$key
  check_result "$name" KEY.RES
  check_again "$name" KEY.RES
  [[ -e $work/$name/c/QUIT.TXT ]] ||
    fail "$name" "the command did not go on to its end after $key"
  grep -q "WAITKEY: going on" <(for r in $(seq 1 25); do snap_row "$work/$name/c/SCREEN.BIN" "$r"; done) ||
    fail "$name" "the command never saw the $key"
done

check_result tail123 LONG123.RES
check_again tail123 LONG123.RES
[[ $(tr -d '\r' <"$work/tail123/c/L.TXT" 2>/dev/null) == "$(a_run 112)" ]] ||
  fail tail123 "the 123-character line did not run whole: $(ls "$work/tail123/c" | grep -i '^L\.' | tr '\n' ' ')"
check_result tail124 LONG124.RES
check_again tail124 LONG124.RES
ls "$work/tail124/c" | grep -qi '^M\.' &&
  fail tail124 "the 124-character line ran: $(ls "$work/tail124/c" | grep -i '^M\.' | tr '\n' ' ')"

for res in ABORT.RES ABORTBRK.RES ABORT43.RES ABORT50.RES AGAIN.RES; do
  [[ $res == AGAIN.RES ]] || check_result abort "$res" 00AB
  check_video abort "$res"
done
check_again abort ABORT.RES 00AB
[[ $(field "$work/abort/c/ABORTBRK.RES" break) == "1 1" ]] ||
  fail abort "ABORTBRK.RES: BREAK was not on for the program: $(field "$work/abort/c/ABORTBRK.RES" break)"

# The hooks the resident program left: 08h, 09h and 1Bh into its segment.
for pair in KEEP.RES:KEEP.REP AGAIN.RES:RESIDENT.TXT; do
  res=${pair%:*} report=$work/resident/c/${pair#*:}
  segment=$(tr -d '\r' <"$report" 2>/dev/null | awk '$1 == "segment" {print $2}')
  hooks=$(tr -d '\r' <"$report" 2>/dev/null | grep '^08 ')
  [[ $hooks == "08 kept 09 kept 1B kept" ]] ||
    fail resident "${pair#*:}: the resident program's hooks at the end: ${hooks:-no report}"
  # Its timer handler still runs in the second the feeder waits afterwards.
  ticks=$(tr -d '\r' <"$report" 2>/dev/null | awk '$1 == "ticks" {print $2}')
  ((16#${ticks:-0} >= 16)) ||
    fail resident "${pair#*:}: the resident program saw ${ticks:-no} ticks (hex), expected 10h or more"
  kept="^08:[0-9A-F]{8}>${segment:-none}[0-9A-F]{4} 09:[0-9A-F]{8}>${segment:-none}[0-9A-F]{4} 1B:[0-9A-F]{8}>${segment:-none}[0-9A-F]{4}\$"
  if [[ $res == AGAIN.RES ]]; then
    check_again resident KEEP.RES 0000 "$kept"
  else
    check_result resident "$res" 0000 "$kept"
  fi
done
stolen=$(field "$work/resident/c/STEAL.RES" stolen)
# The vector taken over may chain into the program's entry: the entries
# stay resident (exit 03h, "kept resident"; a few paragraphs, freed by the
# feeder afterwards).
check_result resident STEAL.RES 0300 "^1B:[0-9A-F]{8}>${stolen:-none}\$"
left=$(field "$work/resident/c/STEAL.RES" left)
((16#${left:-0} > 0 && 16#${left:-0} <= 16#20)) ||
  fail resident "STEAL.RES: the program left ${left:-no} paragraphs (hex) resident for the vector taken over, expected 1 to 20h"

check_result flood FLOOD.RES
check_again flood FLOOD.RES
dropped=$(field "$work/flood/c/FLOOD.RES" keys)
echo "keyboard flood: keys sent and dropped by a full BIOS buffer: $dropped"

cases=$(ls -d "$work"/*/ | wc -l)
if ((failures > 0)); then
  echo "DOSBox tests: $failures failures in $cases runs (folders in $work)"
  exit 1
fi
echo "DOSBox tests: $cases runs passed"
