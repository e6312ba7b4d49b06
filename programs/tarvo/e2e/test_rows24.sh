# A whole run on an 80 x 24 terminal, the size most terminals open at: the
# PC's row 25 stays unused, so rows 1 to 24 show the banner, the input
# window with the cursor at its prompts, the waiting screen and the command's
# output, and the prompt follows that output. Started with the shell's
# cursor on the terminal's last row, it clears the rows it uses and nothing
# scrolls away.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

name=rows24
filled='for i in $(seq 1 24); do printf "\nfiller %02d" $i; done; printf "\e[24;1H"
exec "$0" "$@"'
start_case "$name" 80 24 -- bash -c "$filled" "$TARVO"
dir=$(case_dir "$name")

wait_for_banner "$name"
[[ $(text_at "$name" 1 10 26) == "[ Tarvo Active!  Ver 1.0 ]" ]] || fail "banner title not on row 1"
[[ $(text_at "$name" 6 8 1) == "╚" ]] || fail "banner's bottom frame not on row 6"
for r in 7 20 24; do
  [[ -z $(row "$name" "$r") ]] || fail "row $r is '$(row "$name" "$r")', not cleared"
done
pass "the banner on rows 1-6, the rows below it clear"

to_time_prompt "$name"
[[ $(text_at "$name" 3 8 36) == "[ Your Time And Event Input Window ]" ]] || fail "input title not on row 3"
[[ $(text_at "$name" 16 6 1) == "╘" ]] || fail "input window's bottom not on row 16"
cursor=$(e2e_tmux display-message -p -t "=$name:" '#{cursor_flag} #{cursor_y} #{cursor_x}')
[[ $cursor == "1 8 40" ]] || fail "the cursor is '$cursor', not shown on row 9 after the prompt"
event=$(clock_at "$E2E_EVENT_OFFSET")
enter_event "$name" "$event" "echo launched > out; seq 101 130"
wait_for_text "$name" " Tarvo Will Execute: ECHO LAUNCHED > OUT; SEQ 101 130  At: $event" 10 18
pass "the input window on rows 3-16, its prompts and the confirmation where they belong"

wait_for_waiting "$name"
[[ $(row "$name" 13) == " Tarvo Executing: ECHO LAUNCHED > OUT; SEQ 101 130  At: $event" ]] ||
  fail "executing line on row 13"
for r in 1 10 14 24; do
  [[ -z $(row "$name" "$r" | tr -d ' ') ]] || fail "row $r not blank while waiting"
done
pass "the waiting screen on rows 11-13"

wait_for_exit "$name" $((E2E_EVENT_OFFSET + 15))
expect_status "$name" 0
[[ $(cat "$dir/out" 2>/dev/null) == launched ]] || fail "the command did not run"
expect_restored "$name"
# The output began on row 12 and scrolled the terminal; the marker's line
# end scrolled it once more.
shown=$(screen "$name" | grep -n -x -E '1[0-9]{2}' | tr '\n' ' ')
expected=$(for i in $(seq 1 21); do printf '%d:%d ' "$i" $((109 + i)); done)
[[ $shown == "$expected" ]] || fail "the command's output is not on the screen in order: $shown"
[[ $(row "$name" 23) == "$E2E_MARKER"* ]] || fail "the prompt did not follow the output"
pass "the command ran, its output stays, the prompt below it"

e2e_done
