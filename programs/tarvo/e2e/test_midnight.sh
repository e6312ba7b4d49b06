# "24:00:00" is the last half second before midnight: a run started under
# faketime at 23:59:35 shows that date and time, accepts 24:00:00 and
# launches the command then.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# The library itself, not the faketime command: the command gives up when a
# semaphore of an earlier run with its process id is still there (the
# library leaves them behind on exec), which a busy machine soon has.
library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -1)
[[ -n $library && -f $library ]] || fail "libfaketime is not installed (Debian package faketime)"

name=midnight
start_case "$name" 80 25 "LD_PRELOAD=$library" "FAKETIME=@2026-12-20 23:59:35" \
  FAKETIME_DONT_FAKE_MONOTONIC=1 -- "$TARVO"
dir=$(case_dir "$name")

to_time_prompt "$name"
[[ $(text_at "$name" 5 58 10) == "12-20-2026" ]] || fail "date '$(text_at "$name" 5 58 10)'"
[[ $(text_at "$name" 5 29 8) == 23:59:[34][0-9] ]] || fail "time '$(text_at "$name" 5 29 8)'"
pass "date and time of the clock shown"

enter_event "$name" "24:00:00" "echo launched > out"
wait_for_text "$name" " Tarvo Will Execute: ECHO LAUNCHED > OUT  At: 24:00:00" 10 18
wait_for_waiting "$name"
[[ $(text_at "$name" 12 31 6) == "23:59:" ]] || fail "clock line not just before midnight"
[[ ! -e $dir/out ]] || fail "the command ran too early"
pass "24:00:00 accepted"

wait_for_exit "$name" 30
expect_status "$name" 0
[[ $(cat "$dir/out" 2>/dev/null) == launched ]] || fail "the command did not run at 24:00:00"
expect_restored "$name"
pass "command launched at 24:00:00"

e2e_done
