# `bg` after Ctrl+Z while the command runs: the program, now in the
# background, takes the terminal from no one. The shell keeps it and goes on
# taking commands; the program and its command wait stopped, as a
# background job that needs the terminal does, and `fg` lets the command
# finish and the program end, the terminal's settings as they were. Run
# from the interactive shell itself and from `sh -c` under it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# shell_runs NAME COMMAND FILE: types COMMAND at the shell, which writes
# FILE; true once FILE is there.
shell_runs() {
  type_text "$1" "$2"
  send "$1" Enter
  local deadline=$((SECONDS + 5))
  until [[ -e $(case_dir "$1")/$3 ]]; do
    ((SECONDS >= deadline)) && fail "$1: the shell did not take '$2'"
    sleep "$E2E_POLL"
  done
}

# case name|how the shell starts the program
cases=(
  "bg-from-shell|$TARVO"
  "bg-under-sh|sh -c '$TARVO; echo after-\$?'"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name start <<<"$entry"
  start_job_shell "$name"
  dir=$(case_dir "$name")
  shell_runs "$name" "stty -g >stty.shell-before" stty.shell-before
  type_text "$name" "$start"
  send "$name" Enter
  to_time_prompt "$name"
  enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "touch running; sleep 3; echo ran > out"
  wait_for_file "$dir/running" "$name: the command never ran" $((E2E_EVENT_OFFSET + 15))
  send "$name" C-z
  wait_for_text "$name" "Stopped" 5
  job_shell_prompted "$name" "$name: the shell did not prompt after Ctrl+Z" 5
  type_text "$name" "bg"
  send "$name" Enter
  sleep 0.5
  shell_runs "$name" "echo alive >alive" alive
  wait_for_text "$name" "job-shell$ echo alive >alive" 2
  pid=$(pgrep -n -x tarvo -s "$(ps -o sid= -p "$(program_pid "$name")" | tr -d ' ')")
  [[ -n $pid ]] || fail "$name: the program is gone after bg"
  deadline=$((SECONDS + 5))
  until [[ $(awk '{ print $3 }' "/proc/$pid/stat") == T ]]; do
    ((SECONDS >= deadline)) && fail "$name: the program in the background is not stopped"
    sleep "$E2E_POLL"
  done
  sleep 4  # the command, had it gone on, would have ended by now
  [[ ! -e $dir/out ]] || fail "$name: the command went on without the terminal"
  shell_runs "$name" "echo still >still" still
  pass "$name: after bg the shell keeps the terminal and takes commands; the job waits stopped"

  type_text "$name" "fg"
  send "$name" Enter
  [[ $start == sh* ]] && wait_for_text "$name" "after-0" 15
  job_shell_prompted "$name" "$name: the shell did not prompt after fg" 15
  [[ $(cat "$dir/out" 2>/dev/null) == ran ]] || fail "$name: the command did not finish after fg"
  shell_runs "$name" "stty -g >stty.shell-after" stty.shell-after
  cmp -s "$dir/stty.shell-before" "$dir/stty.shell-after" ||
    fail "$name: the terminal's settings changed: $(cat "$dir/stty.shell-before") -> $(cat "$dir/stty.shell-after")"
  type_text "$name" "exit"
  send "$name" Enter
  wait_for_exit "$name" 5
  expect_status "$name" 0
  expect_restored "$name"
  pass "$name: after fg the command finished, the program ended and the shell went on"
done

e2e_done
