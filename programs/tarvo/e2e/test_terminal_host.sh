# What the terminal host does beyond drawing: a resize repaints, a crash
# leaves the terminal as found, a pasted command line longer than the BIOS
# keyboard buffer arrives whole, and a paste far longer than an entry takes
# rings the terminal's bell at most once a frame. The cases run side by
# side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

for name in resize crash; do
  start_case "$name" 80 25 -- "$TARVO"
done
start_case paste 80 25 -- "$TARVO"
start_case scroll 80 25 -- "$TARVO"
start_case bell 80 25 -- "$TARVO"

# The launching cases go first: their launches come last.
name=paste
to_time_prompt "$name"
long="abcdefghij0123456789ABCDEFGHIJ0123456789abcdefghij"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "echo $long$long >out.txt"
name=scroll
to_time_prompt "$name"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "seq 101 130"

# Something else clears the terminal, then the size changes: the program
# must draw its screen again. This happens at the time prompt, where the
# screen stays as it is until a key comes (the banner's pause could end and
# repaint by itself).
name=resize
to_time_prompt "$name"
tty=$(e2e_tmux display-message -p -t "=$name:" '#{pane_tty}')
printf '\033[H\033[2J' >"$tty"
wait_for_gone "$name" "Using The HH:MM:SS" 5
kill -WINCH "$(program_pid "$name")"
deadline=$((SECONDS + 5))
until [[ $(screen "$name") == *"Using The HH:MM:SS Time Format: "* ]] && banner_shown "$name"; do
  ((SECONDS >= deadline)) && fail "the screen was not repainted after a resize"
  sleep 0.05
done
type_text "$name" "99"
send "$name" Enter
wait_for_exit "$name" 10
expect_status "$name" 0
expect_restored "$name"
pass "a resize repaints the screen"

# 20,000 characters at the time prompt: each one past the entry's 255 rings
# the BIOS bell, but the terminal's bell rings at most once a frame (frames
# come at most about 70 a second). What the program writes is recorded.
name=bell
E2E_LAST_CASE=$name
dir=$(case_dir "$name")
to_time_prompt "$name"
e2e_tmux pipe-pane -o -t "=$name:" "cat >>'$dir/output'"
head -c 20000 /dev/zero | tr '\0' 'x' >"$dir/paste"
e2e_tmux load-buffer -b paste "$dir/paste"
start=$(date +%s%N)
e2e_tmux paste-buffer -b paste -t "=$name:"
send "$name" Enter
wait_for_exit "$name" 60
elapsedMs=$((($(date +%s%N) - start) / 1000000))
wait_for_text "$name" "You Have Entered An Incorrect Time!" 5
e2e_tmux pipe-pane -t "=$name:"
bells=$(tr -cd '\a' <"$dir/output" | wc -c)
((bells >= 1)) || fail "the bell never rang"
((bells <= 80 * elapsedMs / 1000 + 2)) ||
  fail "the bell rang $bells times in ${elapsedMs} ms, more than once a frame"
expect_restored "$name"
pass "a 20,000-character paste rang the bell $bells times in ${elapsedMs} ms"

name=crash
wait_for_text "$name" "Tarvo Active!" 10 1
until banner_shown "$name"; do sleep 0.05; done
kill -SEGV "$(program_pid "$name")"
wait_for_exit "$name" 5
expect_status "$name" 139
expect_restored "$name"
pass "a crash (SIGSEGV) leaves the terminal as found"

name=paste
E2E_LAST_CASE=$name
wait_for_exit "$name" 40
expect_status "$name" 0
[[ $(cat "$(case_dir "$name")/out.txt" 2>/dev/null) == "$long$long" ]] ||
  fail "the pasted command did not arrive whole: '$(cat "$(case_dir "$name")/out.txt" 2>/dev/null)'"
expect_restored "$name"
pass "a pasted 114-character command line arrives whole"

# A command whose output scrolls the terminal: the output stays, in order,
# and the prompt follows it.
name=scroll
E2E_LAST_CASE=$name
wait_for_exit "$name" 40
expect_status "$name" 0
expect_restored "$name"
# The marker's own line end scrolls the pane once more: 109 to 130 fill rows
# 1 to 22, and the marker stands two rows below the last of them.
shown=$(screen "$name" | grep -n -x -E '1[0-9]{2}' | tr '\n' ' ')
expected=$(for i in $(seq 1 22); do printf '%d:%d ' "$i" $((108 + i)); done)
[[ $shown == "$expected" ]] ||
  fail "the command's output was not left on the screen in order: $shown"
[[ $(row "$name" 24) == "$E2E_MARKER"* ]] || fail "the prompt did not follow the output"
pass "a command's scrolling output stays on the screen, the prompt below it"

e2e_done
