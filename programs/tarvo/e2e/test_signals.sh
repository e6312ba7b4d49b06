# Signals and the launched command.
#  - Every signal whose default action ends a process, sent from outside
#    during the banner, leaves the terminal as found, and the program ends
#    by that very signal (its parent sees the signal, not an exit status).
#  - The command runs as a job of its own: its own process group, the
#    terminal's foreground group while it runs. SIGTERM to the program
#    reaches the command's whole group; Ctrl+C typed goes to the command and
#    the program carries on; SIGINT from outside while the command runs is
#    ignored, SIGQUIT goes to the command and then ends the program.
#  - SIGPIPE from outside during the wait ends the program by that signal.
# The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# Runs the program and writes how it ended to the case's file "ended":
# "signal N" or "exit N".
cat >"$E2E_TMP/ended.pl" <<'EOF'
my $pid = fork;
if ($pid == 0) { exec @ARGV or exit 127 }
waitpid($pid, 0);
my $s = $?;
open my $f, '>', 'ended' or die;
print $f (($s & 127) ? "signal " . ($s & 127) : "exit " . ($s >> 8)), "\n";
close $f;
exit(($s & 127) ? 128 + ($s & 127) : $s >> 8);
EOF

# The pid of the program run through ended.pl in a case's pane.
tarvo_pid() {
  local parent pid ppid stat
  parent=$(program_pid "$1")
  for stat in /proc/[0-9]*/stat; do
    { read -r pid _ _ ppid _ <"$stat"; } 2>/dev/null || continue
    [[ $ppid == "$parent" ]] && { echo "$pid"; return; }
  done
}

signals=(USR1 USR2 ALRM VTALRM PROF XCPU XFSZ PWR IO STKFLT RTMIN RTMAX TERM HUP INT QUIT PIPE)
for signal in "${signals[@]}"; do
  start_case "sig-$signal" 80 25 -- perl "$E2E_TMP/ended.pl" "$TARVO"
done
jobs=(group ctrl-c outside-int outside-quit wait-pipe)
for name in "${jobs[@]}"; do
  start_case "$name" 80 25 -- perl "$E2E_TMP/ended.pl" "$TARVO"
done

for signal in "${signals[@]}"; do
  name=sig-$signal
  E2E_LAST_CASE=$name
  wait_for_banner "$name"
  pid=$(tarvo_pid "$name")
  [[ -n $pid ]] || fail "no program process"
  kill -s "$signal" "$pid"
  wait_for_exit "$name" 5
  expect_restored "$name"
  number=$(kill -l "$signal")
  [[ $(cat "$(case_dir "$name")/ended") == "signal $number" ]] ||
    fail "SIG$signal: the program ended with '$(cat "$(case_dir "$name")/ended")', not by signal $number"
done
pass "${#signals[@]} terminating signals: terminal restored, ended by the signal itself"

# Each command notes its process group and the terminal's foreground group,
# then starts a child that outlives it unless its group is ended.
for name in "${jobs[@]}"; do
  E2E_LAST_CASE=$name
  to_time_prompt "$name"
done
enter_event group "$(clock_at "$E2E_EVENT_OFFSET")" \
  'ps -o pgid=,tpgid= -p $$ >groups; sleep 60 & echo $! >child.tmp; mv child.tmp child; wait'
enter_event ctrl-c "$(clock_at "$E2E_EVENT_OFFSET")" \
  "trap 'echo interrupted >int; exit 3' INT; touch started; sleep 60; echo slept >slept"
enter_event outside-int "$(clock_at "$E2E_EVENT_OFFSET")" \
  "touch started; sleep 3; echo slept >slept"
enter_event outside-quit "$(clock_at "$E2E_EVENT_OFFSET")" \
  'touch started; sleep 60; echo waited >waited'
# Never launched: the signal comes during the wait.
enter_event wait-pipe "23:59:59" "echo ran >ran"

# Waits until the command of case $1 has written file $2.
wait_for_file() {
  local deadline=$((SECONDS + E2E_EVENT_OFFSET + 15))
  until [[ -e $(case_dir "$1")/$2 ]]; do
    ((SECONDS >= deadline)) && fail "the command did not write $2"
    sleep "$E2E_POLL"
  done
}

name=group
E2E_LAST_CASE=$name
dir=$(case_dir "$name")
wait_for_file "$name" child
pid=$(tarvo_pid "$name")
read -r group foreground <"$dir/groups"
[[ $group == "$foreground" ]] || fail "the command is not the terminal's foreground group ($group, $foreground)"
[[ $group != "$(ps -o pgid= -p "$pid" | tr -d ' ')" ]] || fail "the command runs in the program's own process group"
kill -TERM "$pid"
wait_for_exit "$name" 5
child=$(cat "$dir/child")
# Ended means gone, or a zombie that nobody reaps.
alive() { local state; state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null); [[ -n $state && $state != Z ]]; }
deadline=$((SECONDS + 5))
while alive "$child"; do
  ((SECONDS >= deadline)) && { kill "$child"; fail "the command's child outlived SIGTERM to the program"; }
  sleep "$E2E_POLL"
done
[[ $(cat "$dir/ended") == "signal $(kill -l TERM)" ]] || fail "not ended by SIGTERM: $(cat "$dir/ended")"
expect_restored "$name"
pass "the command runs as its own foreground job; SIGTERM ends its whole group"

name=ctrl-c
E2E_LAST_CASE=$name
dir=$(case_dir "$name")
wait_for_file "$name" started
sleep 0.3
send "$name" C-c
wait_for_exit "$name" 10
[[ $(cat "$dir/int" 2>/dev/null) == interrupted && ! -e $dir/slept ]] || fail "Ctrl+C did not reach the command"
[[ $(cat "$dir/ended") == "exit 0" ]] || fail "the program did not carry on after the command: $(cat "$dir/ended")"
expect_restored "$name"
pass "Ctrl+C typed during the command goes to the command"

name=outside-int
E2E_LAST_CASE=$name
dir=$(case_dir "$name")
wait_for_file "$name" started
kill -INT "$(tarvo_pid "$name")"
wait_for_exit "$name" 15
[[ $(cat "$dir/slept" 2>/dev/null) == slept ]] || fail "the command did not run to its end"
[[ $(cat "$dir/ended") == "exit 0" ]] || fail "SIGINT from outside ended the program: $(cat "$dir/ended")"
expect_restored "$name"
pass "SIGINT from outside while the command runs is ignored"

# SIGQUIT from outside while the command runs is not ignored: it goes to the
# command's group, and the program ends by it once the command has.
name=outside-quit
E2E_LAST_CASE=$name
dir=$(case_dir "$name")
wait_for_file "$name" started
sleep 0.3
kill -QUIT "$(tarvo_pid "$name")"
# The command's sleep of a minute ends by the signal too.
wait_for_exit "$name" 10
[[ ! -e $dir/waited ]] || fail "the command's shell did not get SIGQUIT"
[[ $(cat "$dir/ended") == "signal $(kill -l QUIT)" ]] || fail "not ended by SIGQUIT: $(cat "$dir/ended")"
expect_restored "$name"
pass "SIGQUIT from outside while the command runs goes to the command, then ends the program"

# SIGPIPE from outside during the wait ends the program like every other
# ending signal.
name=wait-pipe
E2E_LAST_CASE=$name
dir=$(case_dir "$name")
wait_for_waiting "$name"
kill -PIPE "$(tarvo_pid "$name")"
wait_for_exit "$name" 5
[[ $(cat "$dir/ended") == "signal $(kill -l PIPE)" ]] || fail "not ended by SIGPIPE: $(cat "$dir/ended")"
[[ ! -e $dir/ran ]] || fail "the command ran"
expect_restored "$name"
pass "SIGPIPE from outside during the wait ends the program by that signal"

e2e_done
