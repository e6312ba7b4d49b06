# A command's output stays when the terminal does not say where its cursor
# is after the command: a terminal without a cursor report (TERM=rxvt), and
# one whose report comes later than the program waits for it (a slow link,
# played by a relay that holds the terminal's reports back). The late
# report is dropped as the program ends, never left for the shell.
# The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# delayed.py SECONDS COMMAND...: runs COMMAND on a pseudo-terminal of its
# own, the size of this one, relaying both ways; cursor reports typed back
# by the terminal reach COMMAND SECONDS late.
cat >"$E2E_TMP/delayed.py" <<'PY'
import fcntl, os, pty, re, select, sys, termios, time, tty
delay = float(sys.argv[1])
size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, size)
    os.execvp(sys.argv[2], sys.argv[2:])
saved = termios.tcgetattr(0)
tty.setraw(0)
report = re.compile(rb"\x1b\[[0-9]+;[0-9]+R")
held = []  # (due, bytes)
try:
    while True:
        now = time.monotonic()
        while held and held[0][0] <= now:
            os.write(fd, held.pop(0)[1])
        timeout = max(held[0][0] - now, 0) if held else None
        ready, _, _ = select.select([0, fd], [], [], timeout)
        if 0 in ready:
            data = os.read(0, 4096)
            at = 0
            for m in report.finditer(data):
                os.write(fd, data[at:m.start()])
                held.append((time.monotonic() + delay, m.group()))
                at = m.end()
            os.write(fd, data[at:])
        if fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            os.write(1, data)
finally:
    termios.tcsetattr(0, termios.TCSAFLUSH, saved)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
PY

# After the program the shell reads for a second whatever is left for it.
after='t=$(stty -g); "$0"; s=$?; stty -icanon -echo min 0 time 10; cat -v >leftover; stty "$t"; exit $s'
start_case no-report 80 25 TERM=rxvt -- sh -c "$after" "$TARVO"
start_case late-report 80 25 -- python3 "$E2E_TMP/delayed.py" 0.3 sh -c "$after" "$TARVO"

cases=(no-report late-report)
for name in "${cases[@]}"; do
  E2E_LAST_CASE=$name
  to_time_prompt "$name"
  enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "seq 1 3; echo hello-42"
done

for name in "${cases[@]}"; do
  E2E_LAST_CASE=$name
  dir=$(case_dir "$name")
  wait_for_exit "$name" $((E2E_EVENT_OFFSET + 20))
  expect_status "$name" 0
  # The output starts at the console cursor, row 12, over the clock line;
  # the status lines stay where they were.
  [[ $(row "$name" 11) == " Tarvo Started This Event At: "* ]] || fail "$name: the start line left row 11"
  for r in 12 13 14; do
    [[ $(text_at "$name" "$r" 1 1) == $((r - 11)) ]] || fail "$name: the command's output is gone from row $r"
  done
  [[ $(row "$name" 15) == hello-42 ]] || fail "$name: 'hello-42' is not on row 15"
  [[ $(text_at "$name" 13 2 16) == "Tarvo Executing:" ]] || fail "$name: the executing line left row 13"
  [[ ! -s $dir/leftover ]] || fail "$name: the shell read '$(cat "$dir/leftover")' after the program"
  expect_restored "$name"
  pass "$name: the command's output stays, nothing left for the shell"
done

e2e_done
