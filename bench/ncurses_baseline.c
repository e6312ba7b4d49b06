/* The first frame's fair anchor: a minimal ncurses program in C, linked
 * with ncursesw alone, so that what it pays before its first frame is the
 * dynamic linker for the C library and ncurses, ncurses' start, and the
 * frame. tarvo_pty_bench --first-frame runs it beside tarvo. */
#include <curses.h>

int main(void) {
  initscr();
  mvaddstr(0, 0, "Tarvo Timed Event Program");
  refresh();
  endwin();
  return 0;
}
