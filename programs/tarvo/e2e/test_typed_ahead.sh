# Keys typed ahead of the program: the keyboard sees a key when it was
# typed, not when the program next gets round to reading the terminal.
#  - A key typed while the banner still grows came before the banner's pause
#    began, so it does not cut that pause short.
#  - An Esc typed before the program starts ends it before any window is
#    drawn.
#  - Keys typed while the launched command runs are left for the shell.
# The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# The Esc goes in while a shell still sleeps, before the program starts.
start_case esc-first 80 25 -- bash -c 'sleep 1; exec "$0"' "$TARVO"
# After the program, the shell reads the line typed during the command.
start_case during-command 80 25 -- bash -c \
  '"$0"; status=$?; IFS= read -r -t 10 line; printf "%s\n" "$line" >typed; exit $status' "$TARVO"

name=esc-first
sleep 0.3
send "$name" Escape
wait_for_exit "$name" 10
expect_status "$name" 0
screen "$name" | grep -q -e '╔' -e 'Tarvo' && fail "a window was drawn before the Esc ended the program"
expect_restored "$name"
pass "an Esc typed before the start ends the program before any window"

# The program is held still while the banner grows, so that the key surely
# comes before the last frame, however loaded the machine.
name=growing
start_case "$name" 80 25 -- "$TARVO"
deadline=$((SECONDS + E2E_TIMEOUT))
until ! blank_screen "$name"; do
  ((SECONDS >= deadline)) && fail "the banner did not start to grow"
  sleep 0.02
done
pid=$(program_pid "$name")
kill -STOP "$pid"
sleep 0.3
banner_shown "$name" && { kill -CONT "$pid"; fail "the banner was complete before the key could be typed"; }
send "$name" Space
kill -CONT "$pid"
wait_for_banner "$name"
# The pause lasts five seconds from the banner's last frame; well inside it
# the input window must not be there.
sleep 3
[[ $(screen "$name") != *"Your Time And Event Input Window"* ]] ||
  fail "a key typed while the banner grew cut the banner's pause short"
wait_for_text "$name" "Using The HH:MM:SS Time Format: " 10 9
pass "a key typed while the banner grows does not cut its pause short"
type_text "$name" "99"
send "$name" Enter
wait_for_exit "$name" 10
expect_restored "$name"

name=during-command
E2E_LAST_CASE=$name
to_time_prompt "$name"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "touch started; sleep 3"
dir=$(case_dir "$name")
deadline=$((SECONDS + E2E_EVENT_OFFSET + 15))
until [[ -e $dir/started ]]; do
  ((SECONDS >= deadline)) && fail "the command did not start"
  sleep "$E2E_POLL"
done
type_text "$name" "echo typed during the command"
send "$name" Enter
wait_for_exit "$name" 15
expect_status "$name" 0
[[ $(cat "$dir/typed" 2>/dev/null) == "echo typed during the command" ]] ||
  fail "the shell did not get the line typed during the command: '$(cat "$dir/typed" 2>/dev/null)'"
expect_restored "$name"
pass "a line typed while the command runs reaches the shell after the program"

e2e_done
