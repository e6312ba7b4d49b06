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

# The Esc goes in while a shell waits to be let go, before the program
# starts.
start_case esc-first 80 25 -- bash -c 'until [[ -e go ]]; do sleep 0.05; done; exec "$0"' "$TARVO"
# After the program, the shell reads the line typed during the command.
start_case during-command 80 25 -- bash -c \
  '"$0"; status=$?; IFS= read -r -t 10 line; printf "%s\n" "$line" >typed; exit $status' "$TARVO"

name=esc-first
E2E_LAST_CASE=$name
send "$name" Escape
# The terminal, still in its normal mode, echoes it.
wait_for_text "$name" "^[" 10
touch "$(case_dir "$name")/go"
wait_for_exit "$name" 10
expect_status "$name" 0
screen "$name" | grep -q -e '╔' -e 'Tarvo' && fail "a window was drawn before the Esc ended the program"
expect_restored "$name"
pass "an Esc typed before the start ends the program before any window"

# waiting_input TTY: the bytes typed to TTY that no one has read yet.
waiting_input() {
  python3 -c 'import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0])' "$1"
}
pid_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
wait_for_state() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [[ $(pid_state "$1") == "$2" ]]; do
    ((SECONDS >= deadline)) && fail "process $1 is not in state $2"
    sleep 0.01
  done
}
# Until two looks at the pane a while apart agree: what the stopped program
# wrote has all reached the screen.
wait_for_settled() {
  local before now deadline=$((SECONDS + E2E_TIMEOUT))
  now=$(screen "$1")
  while :; do
    before=$now
    sleep 0.3
    now=$(screen "$1")
    [[ $now == "$before" ]] && return 0
    ((SECONDS >= deadline)) && fail "the screen of $1 does not settle"
  done
}
# The program is held still while the banner grows, so that the key surely
# comes before the last frame, however loaded the machine. It starts held
# (a shell that stops itself, then becomes the program), so that it is
# stopped again the moment its first frame shows; a try in which the banner
# was whole even so shows nothing and is made again with a new case.
for try in 1 2 3 4 5; do
  name=growing-$try
  start_case "$name" 80 25 -- bash -c 'kill -STOP $$; exec "$0"' "$TARVO"
  pid=
  deadline=$((SECONDS + E2E_TIMEOUT))
  until [[ -n $pid ]]; do
    ((SECONDS >= deadline)) && fail "no program process"
    sleep 0.01
    pid=$(program_pid "$name")
  done
  wait_for_state "$pid" T
  kill -CONT "$pid"
  deadline=$((SECONDS + E2E_TIMEOUT))
  until ! blank_screen "$name"; do
    ((SECONDS >= deadline)) && { kill -CONT "$pid"; fail "the banner did not start to grow"; }
  done
  kill -STOP "$pid"
  wait_for_state "$pid" T
  wait_for_settled "$name"
  banner_shown "$name" || break
  kill -CONT "$pid"
  send "$name" Escape
  wait_for_exit "$name"
  ((try < 5)) || fail "the banner was whole before the key could be typed, $try times"
done
send "$name" Space
# The key waits in the terminal for the program to go on.
tty=$(e2e_tmux display-message -p -t "=$name:" '#{pane_tty}')
deadline=$((SECONDS + E2E_TIMEOUT))
until (($(waiting_input "$tty") > 0)); do
  ((SECONDS >= deadline)) && { kill -CONT "$pid"; fail "the key did not reach the terminal"; }
  sleep 0.01
done
kill -CONT "$pid"
went_on=${EPOCHREALTIME/./}
# The pause lasts five seconds from the banner's last frame, which comes
# after the program goes on: until then the input window must not show. A
# look counts from its end, so that a slow look on a loaded machine cannot
# blame the program.
while :; do
  shown=$(screen "$name")
  looked=${EPOCHREALTIME/./}
  ((looked - went_on < 4800000)) || break
  [[ $shown != *"Your Time And Event Input Window"* ]] ||
    fail "a key typed while the banner grew cut the banner's pause short"
  sleep "$E2E_POLL"
done
wait_for_banner "$name"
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
