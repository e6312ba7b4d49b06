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
echo "+0" >"$offset"
start_case "$name" 80 25 "LD_PRELOAD=$library" "FAKETIME_TIMESTAMP_FILE=$offset" \
  FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 -- "$TARVO"
dir=$(case_dir "$name")

to_time_prompt "$name"
event=$(clock_at "$E2E_EVENT_OFFSET")
enter_event "$name" "$event" "echo ran > out"
wait_for_waiting "$name"
[[ ! -e $dir/out ]] || fail "the command ran before its time"

# Set forward past the event: the clock line shows the later time, and the
# command waits for tomorrow.
echo "+$((E2E_EVENT_OFFSET + 60))" >"$offset"
ahead=$(clock_at "$((E2E_EVENT_OFFSET + 60))")
wait_for_text "$name" " Computer's Current Time Now: ${ahead:0:5}" 10 12
sleep 3
[[ ! -e $dir/out ]] || fail "the command ran when the clock jumped past it"
still_running "$name" || fail "the program ended when the clock jumped past the event"
pass "a clock set forward past $event leaves the command waiting"

# Set back before it: the command runs when the clock shows it.
echo "+0" >"$offset"
wait_for_exit "$name" $((E2E_EVENT_OFFSET + 20))
expect_status "$name" 0
[[ $(cat "$dir/out" 2>/dev/null) == ran ]] || fail "the command did not run after the clock was set back"
grep -q "Tarvo Executing: ECHO RAN > OUT  At: $event" <(screen "$name") ||
  fail "the status line does not name the event"
expect_restored "$name"
pass "set back before it, the command ran at $event the same day"

e2e_done
