# The ways out before the event: Esc at the banner, Esc typed ahead during the
# closing pauses, Esc in the wait loop, and SIGTERM, SIGHUP and SIGINT from
# outside while waiting. Nothing is launched, and the terminal is left as it
# was found. The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

waiting=(esc-wait TERM HUP INT)
for name in esc-banner esc-pause "${waiting[@]}"; do
  start_case "$name" 80 25 -- "$TARVO"
done

# Esc during the banner's pause ends the program at once; the banner stays on
# the terminal (no alternate screen).
name=esc-banner
wait_for_banner "$name"
send "$name" Escape
wait_for_exit "$name" 5
expect_status "$name" 0
[[ $(text_at "$name" 1 10 26) == "[ Tarvo Active!  Ver 1.0 ]" ]] || fail "banner gone after Esc"
[[ -z $(row "$name" 8 | tr -d ' ') ]] || fail "input window drawn after Esc"
expect_restored "$name"
pass "Esc at the banner"

# The event is well in the future for all the others.
for name in esc-pause "${waiting[@]}"; do
  E2E_LAST_CASE=$name
  to_time_prompt "$name"
  enter_event "$name" "$(clock_at 45)" "echo launched > out"
done

# Esc right after the command entry cuts a pause short or waits in the
# buffer; the windows still close, and the wait loop ends the program.
name=esc-pause
E2E_LAST_CASE=$name
send "$name" Escape
wait_for_exit "$name" 20
expect_status "$name" 0
[[ $(row "$name" 13) == " Tarvo Executing: ECHO LAUNCHED > OUT  At: "* ]] ||
  fail "status lines not shown before the end"
[[ ! -e $(case_dir "$name")/out ]] || fail "the command ran"
expect_restored "$name"
pass "Esc typed during the closing pauses"

name=esc-wait
E2E_LAST_CASE=$name
wait_for_waiting "$name"
send "$name" Space a Enter
sleep 0.3
still_running "$name" || fail "a key other than Esc ended the wait"
send "$name" Escape
wait_for_exit "$name" 5
expect_status "$name" 0
[[ ! -e $(case_dir "$name")/out ]] || fail "the command ran"
[[ $(row "$name" 12) == " Computer's Current Time Now: "* ]] || fail "clock line gone after Esc"
expect_restored "$name"
pass "Esc in the wait loop; other keys dropped"

for signal in TERM HUP INT; do
  name=$signal
  E2E_LAST_CASE=$name
  wait_for_waiting "$name"
  pid=$(program_pid "$name")
  [[ -n $pid ]] || fail "no program process"
  kill -s "$signal" "$pid"
  wait_for_exit "$name" 5
  [[ ! -e $(case_dir "$name")/out ]] || fail "the command ran"
  expect_restored "$name"
  # The shell's prompt comes at column 1 below the status lines, not at the
  # hidden cursor wherever the last refresh left it. The program ends by the
  # signal, so the shell may first say so on that line.
  line=$(screen "$name" | grep -n -F "$E2E_MARKER" | head -1 | cut -d: -f1)
  report=$(screen "$name" | sed -n "14,$((line - 1))p" | tr -d '\n')
  [[ $line -ge 14 && ($line == 14 || $report == *Terminated* || $report == *Hangup*) &&
     $(row "$name" "$line") == "$E2E_MARKER"* ]] ||
    fail "after SIG$signal the prompt came at row $line: '$(row "$name" "$line")'"
  pass "SIG$signal while waiting: ended with status $(cat "$(case_dir "$name")/status"), terminal restored"
done

e2e_done
