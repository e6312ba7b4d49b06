# The longest command line the entry takes, 124 characters, reaches the
# shell whole: its redirection names the file it writes in its last
# characters.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

name=long-command
start_case "$name" 80 25 -- "$TARVO"
dir=$(case_dir "$name")
command="echo $(printf 'a%.0s' {1..109})> l124.txt"
((${#command} == 124)) || fail "the test's command is ${#command} characters"

to_time_prompt "$name"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "$command"
wait_for_waiting "$name"
wait_for_exit "$name" $((E2E_EVENT_OFFSET + 15))
expect_status "$name" 0
[[ -e $dir/l124.txt ]] ||
  fail "no l124.txt; the command wrote: $(cd "$dir" && ls | grep -v -x -e stderr -e status -e 'stty.*')"
[[ $(cat "$dir/l124.txt") == "$(printf 'a%.0s' {1..109})" ]] || fail "l124.txt holds '$(cat "$dir/l124.txt")'"
expect_restored "$name"
pass "a 124-character command runs to its last character"

e2e_done
