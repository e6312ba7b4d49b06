# Ctrl+Z at any moment of the launch is a stop of the job: the shell gets the
# terminal back, and `fg` goes on with the launch. A shim loaded into the
# program holds the command's child just before it runs the interpreter
# (after it took the terminal), long enough to type Ctrl+Z there.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

shim=$E2E_TMP/slowexec.so
cat >"$E2E_TMP/slowexec.c" <<'SHIM'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
// execve of a shell waits two seconds, after leaving a mark for the test.
int execve(const char* path, char* const argv[], char* const envp[]) {
  const char* mark = getenv("SLOWEXEC_MARK");
  const char* base = strrchr(path, '/');
  if (mark != NULL && strcmp(base ? base + 1 : path, "sh") == 0) {
    close(open(mark, O_WRONLY | O_CREAT, 0644));
    sleep(2);
  }
  int (*real)(const char*, char* const[], char* const[]) =
      (int (*)(const char*, char* const[], char* const[]))dlsym(RTLD_NEXT, "execve");
  return real(path, argv, envp);
}
SHIM
cc -shared -fPIC -o "$shim" "$E2E_TMP/slowexec.c" -ldl || fail "cannot build the execve shim"

# An interactive shell with job control runs the program.
name=stop-at-launch
echo 'PS1="job-shell$ "' >"$E2E_TMP/bashrc"
start_case "$name" 80 25 -- bash -c 'exec 2>/dev/tty; exec bash --rcfile "$0" -i' "$E2E_TMP/bashrc"
dir=$(case_dir "$name")
wait_for_text "$name" 'job-shell$' 10
type_text "$name" "SLOWEXEC_MARK=$dir/held LD_PRELOAD=$shim $TARVO"
send "$name" Enter
to_time_prompt "$name"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "echo ran >out"
deadline=$((SECONDS + E2E_EVENT_OFFSET + 15))
until [[ -e $dir/held ]]; do
  ((SECONDS >= deadline)) && fail "the command's child never reached execve"
  sleep 0.05
done
sleep 0.3
send "$name" C-z
wait_for_text "$name" "Stopped" 5
pid=$(pgrep -P "$(program_pid "$name")" -x tarvo)
[[ -n $pid && $(awk '{ print $3 }' "/proc/$pid/stat") == T ]] || fail "the program is not stopped"
[[ ! -e $dir/out ]] || fail "the command ran before fg"
pass "Ctrl+Z before the command's execve stops the job; the shell has the terminal"

type_text "$name" "fg"
send "$name" Enter
# The shell prompts again, with nothing typed after it, once the job ended.
deadline=$((SECONDS + 10))
until screen "$name" | grep -q -x 'job-shell\$ *'; do
  ((SECONDS >= deadline)) && fail "the program did not go on and end after fg"
  sleep "$E2E_POLL"
done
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

e2e_done
