# The wait is for the clock to show the entered second, whatever the day: a
# clock that jumps past it (set forward) and is then set back before it
# runs the command that same day, when it shows it. The clock is faked
# through a file libfaketime reads at every look, as an offset from the
# real time; the monotonic clock stays real.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -1)
[[ -n $library && -f $library ]] || fail "libfaketime is not installed (Debian package faketime)"

name=jump-back
mkdir -p "$(case_dir "$name")"
offset=$(case_dir "$name")/offset
# set_offset SECONDS: the faked clock is the real one plus SECONDS from now
# on; the file is replaced whole, so that no look finds it half written.
set_offset() {
  printf '%+d\n' "$1" >"$offset.new" && mv "$offset.new" "$offset"
}
set_offset 0
start_case "$name" 80 25 "LD_PRELOAD=$library" "FAKETIME_TIMESTAMP_FILE=$offset" \
  FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 -- "$TARVO"
dir=$(case_dir "$name")

to_time_prompt "$name"
event_at=$((${EPOCHREALTIME%.*} + E2E_EVENT_OFFSET))
event=$(date -d "@$event_at" +%H:%M:%S)
enter_event "$name" "$event" "echo ran > out"
wait_for_waiting "$name"
[[ ! -e $dir/out ]] || fail "the command ran before its time"

# Set forward past the event: the clock line shows the later time, and the
# command waits for tomorrow.
ahead_by=$((event_at + 60 - ${EPOCHREALTIME%.*}))
set_offset "$ahead_by"
# day_seconds HH:MM:SS
day_seconds() {
  [[ $1 =~ ^([0-2][0-9]):([0-5][0-9]):([0-5][0-9])$ ]] || { echo -1; return; }
  echo $((10#${BASH_REMATCH[1]} * 3600 + 10#${BASH_REMATCH[2]} * 60 + 10#${BASH_REMATCH[3]}))
}
# Until the clock line shows the clock set forward: within two seconds of
# the real time plus the offset (it is rounded, and redrawn once a second).
deadline=$((SECONDS + 10))
while :; do
  shown=$(day_seconds "$(text_at "$name" 12 31 8)")
  want=$(day_seconds "$(clock_at "$ahead_by")")
  off=$(((shown - want + 86400) % 86400))
  ((shown >= 0 && (off <= 2 || off >= 86400 - 2))) && break
  ((SECONDS >= deadline)) && fail "the clock line shows '$(text_at "$name" 12 31 8)', not the time set forward ($(clock_at "$ahead_by"))"
  sleep "$E2E_POLL"
done
sleep 3
[[ ! -e $dir/out ]] || fail "the command ran when the clock jumped past it"
still_running "$name" || fail "the program ended when the clock jumped past the event"
pass "a clock set forward past $event leaves the command waiting"

# Set back before it: the command runs when the clock shows it. The clock
# goes back to a few seconds before the event, however long the steps
# before took on a loaded machine (the real time may be past it by now).
set_offset $((event_at - 5 - ${EPOCHREALTIME%.*}))
wait_for_exit "$name" 25
expect_status "$name" 0
[[ $(cat "$dir/out" 2>/dev/null) == ran ]] || fail "the command did not run after the clock was set back"
grep -q "Tarvo Executing: ECHO RAN > OUT  At: $event" <(screen "$name") ||
  fail "the status line does not name the event"
expect_restored "$name"
pass "set back before it, the command ran at $event the same day"

e2e_done
