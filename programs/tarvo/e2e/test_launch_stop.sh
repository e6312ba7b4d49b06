# Ctrl+Z at any moment of the launch is a stop of the job: the shell gets the
# terminal back, and `fg` goes on with the launch. A shim loaded into the
# program holds the command's child just before it runs the interpreter
# (after it took the terminal), until the test has typed Ctrl+Z there and
# seen the job stopped. The job
# is the whole job, whatever started the program: run from `sh -c` (a shell
# without job control, in the program's process group), Ctrl+Z while the
# command runs stops that shell too, so the interactive shell says Stopped,
# and `fg` continues all of them.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

shim=$E2E_TMP/slowexec.so
cat >"$E2E_TMP/slowexec.c" <<'SHIM'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
// execve of a shell leaves a mark for the test, then waits until the test
// lets it go (the mark's name with ".go") or a minute has passed.
int execve(const char* path, char* const argv[], char* const envp[]) {
  const char* mark = getenv("SLOWEXEC_MARK");
  const char* base = strrchr(path, '/');
  if (mark != NULL && strcmp(base ? base + 1 : path, "sh") == 0) {
    char go[4096];
    snprintf(go, sizeof go, "%s.go", mark);
    close(open(mark, O_WRONLY | O_CREAT, 0644));
    for (int i = 0; i < 6000 && access(go, F_OK) != 0; ++i) usleep(10000);
  }
  int (*real)(const char*, char* const[], char* const[]) =
      (int (*)(const char*, char* const[], char* const[]))dlsym(RTLD_NEXT, "execve");
  return real(path, argv, envp);
}
SHIM
cc -shared -fPIC -o "$shim" "$E2E_TMP/slowexec.c" -ldl || fail "cannot build the execve shim"

# An interactive shell with job control runs the program.
name=stop-at-launch
start_job_shell "$name"
dir=$(case_dir "$name")
type_text "$name" "SLOWEXEC_MARK=$dir/held LD_PRELOAD=$shim $TARVO"
send "$name" Enter
to_time_prompt "$name"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "echo ran >out"
wait_for_file "$dir/held" "the command's child never reached execve" $((E2E_EVENT_OFFSET + 15))
send "$name" C-z
wait_for_text "$name" "Stopped" 5
pid=$(pgrep -P "$(program_pid "$name")" -x tarvo)
[[ -n $pid && $(awk '{ print $3 }' "/proc/$pid/stat") == T ]] || fail "the program is not stopped"
[[ ! -e $dir/out ]] || fail "the command ran before fg"
pass "Ctrl+Z before the command's execve stops the job; the shell has the terminal"

touch "$dir/held.go"
type_text "$name" "fg"
send "$name" Enter
# The shell prompts again, with nothing typed after it, once the job ended.
job_shell_prompted "$name" "the program did not go on and end after fg"
type_text "$name" "echo \$? >tarvo.status"
send "$name" Enter
deadline=$((SECONDS + 5))
until [[ -e $dir/tarvo.status ]]; do
  ((SECONDS >= deadline)) && fail "the shell did not take a command after the job"
  sleep "$E2E_POLL"
done
[[ $(cat "$dir/tarvo.status") == 0 ]] || fail "the program ended with $(cat "$dir/tarvo.status")"
[[ $(cat "$dir/out" 2>/dev/null) == ran ]] || fail "the command did not run after fg"
type_text "$name" "exit"
send "$name" Enter
wait_for_exit "$name" 5
expect_restored "$name"
pass "after fg the command ran and the program ended normally"

name=stop-under-sh
start_job_shell "$name"
dir=$(case_dir "$name")
type_text "$name" "sh -c '$TARVO; echo after-\$?'"
send "$name" Enter
to_time_prompt "$name"
# The command runs until it is let go, however late the Ctrl+Z comes.
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" \
  "touch running; while [ ! -e go ]; do sleep 0.1; done; echo ran >out"
wait_for_file "$dir/running" "the command never ran" $((E2E_EVENT_OFFSET + 15))
send "$name" C-z
wait_for_text "$name" "Stopped" 5
job_shell_prompted "$name" "the interactive shell did not prompt after Ctrl+Z" 5
pid=$(pgrep -n -x tarvo -s "$(ps -o sid= -p "$(program_pid "$name")" | tr -d ' ')")
[[ -n $pid ]] || fail "no program found"
for who in "$pid" "$(awk '{ print $4 }' "/proc/$pid/stat")"; do
  [[ $(awk '{ print $3 }' "/proc/$who/stat") == T ]] || fail "process $who of the job is not stopped"
done
# Let go while stopped, a command that went on would end at once.
touch "$dir/go"
sleep 1
[[ ! -e $dir/out ]] || fail "the command went on while stopped"
pass "Ctrl+Z while the command runs under sh -c stops the job; the shell says Stopped and prompts"

type_text "$name" "fg"
send "$name" Enter
wait_for_text "$name" "after-0" 15
job_shell_prompted "$name" "the shell did not prompt after the job"
[[ $(cat "$dir/out" 2>/dev/null) == ran ]] || fail "the command did not finish after fg"
type_text "$name" "exit"
send "$name" Enter
wait_for_exit "$name" 5
expect_restored "$name"
pass "after fg the command, the program and the shell that started it went on and ended"

e2e_done
