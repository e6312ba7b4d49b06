#!/usr/bin/python3
"""Checks that a replay's bytes (tarvo_frame_replay --out) reproduce every
recorded frame on a terminal model (pyte, Debian's python3-pyte): after each
frame's bytes, every cell the program wrote shows its code page 437
character, its background, and for a glyph its foreground and blink, in the
palette given; a shown cursor stands at the BIOS cursor.

    bench/frame_check.py FRAMES BYTES terminal|cube
"""
import struct
import sys

import pyte

# PC colour number (blue 1, red 4) to ANSI (red 1, blue 4), and the nearest
# entries of the 256-colour palette (hosts/terminal/pc_colours.h).
ANSI_OF_PC = [0, 4, 2, 6, 1, 5, 3, 7]
CUBE_OF_PC = [16, 19, 34, 37, 124, 127, 130, 248,
              240, 63, 83, 87, 203, 207, 227, 231]
# Code page 437's pictures for 01h-1Fh and 7Fh.
LOW = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(ch):
    if ch in (0x00, 0x20, 0xFF):
        return " "
    if ch < 0x20:
        return LOW[ch - 1]
    if ch == 0x7F:
        return "⌂"
    return bytes([ch]).decode("cp437")


class Model(pyte.Screen):
    """pyte with REP, the colours as numbers (pyte names bright colours as
    the plain ones), blink (which pyte does not keep), an erase below the
    cursor that reaches every cell, DCH that fills with the background in
    force, and DECSCUSR ignored."""

    def __init__(self, cols, rows):
        super().__init__(cols, rows)
        self.last = None
        self.fg = None
        self.bg = None
        self.blink = False

    def draw(self, data):
        super().draw(data)
        if data:
            self.last = data[-1]

    def repeat_last(self, count=1, *args, **kwargs):
        if self.last is not None and ord(self.last) < 0x80:
            super().draw(self.last * max(count, 1))

    def cursor_style(self, *args, **kwargs):
        pass

    def erase_in_display(self, how=0, *args, **kwargs):
        # pyte's own erases only the cells of the rows below that were ever
        # written.
        if how == 0:
            for y in range(self.cursor.y + 1, self.lines):
                line = self.buffer[y]
                for x in range(self.columns):
                    line[x] = self.cursor.attrs
            self.erase_in_line(0)
        else:
            super().erase_in_display(how, *args, **kwargs)

    def delete_characters(self, count=None):
        # The cells that come in at the right edge are blanks in the
        # background in force (bce), not pyte's defaults.
        count = max(count or 1, 1)
        line = self.buffer[self.cursor.y]
        for x in range(self.cursor.x, self.columns):
            line[x] = line[x + count] if x + count < self.columns \
                else self.cursor.attrs

    def select_graphic_rendition(self, *attrs, **kwargs):
        params = list(attrs) or [0]
        others = []  # bold, blink and the rest, for pyte
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                self.fg = self.bg = None
                self.blink = False
                others.append(0)
            elif p in (5, 25):
                self.blink = p == 5
            elif 30 <= p <= 37:
                self.fg = p - 30
            elif 90 <= p <= 97:
                self.fg = p - 90 + 8
            elif 40 <= p <= 47:
                self.bg = p - 40
            elif 100 <= p <= 107:
                self.bg = p - 100 + 8
            elif p == 39:
                self.fg = None
            elif p == 49:
                self.bg = None
            elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                if p == 38:
                    self.fg = params[i + 2]
                else:
                    self.bg = params[i + 2]
                i += 2
            elif p in (38, 48) and i + 4 < len(params) and params[i + 1] == 2:
                value = "rgb%02x%02x%02x" % tuple(params[i + 2:i + 5])
                if p == 38:
                    self.fg = value
                else:
                    self.bg = value
                i += 4
            else:
                others.append(p)
            i += 1
        if others:
            super().select_graphic_rendition(*others)
        # pyte keeps no blink: it goes with the foreground.
        self.cursor.attrs = self.cursor.attrs._replace(
            fg=str(self.fg) + ("*" if self.blink else ""), bg=str(self.bg))


class Stream(pyte.Stream):
    csi = dict(pyte.Stream.csi, b="repeat_last", q="cursor_style")
    events = pyte.Stream.events | {"repeat_last", "cursor_style"}


def read_frames(path):
    data = open(path, "rb").read()
    assert data[:4] == b"TRF1"
    at = 4
    frames = []
    while at < len(data):
        kind, rows, cols, mono, crow, ccol, height, _ = data[at:at + 8]
        shape = data[at + 8] | data[at + 9] << 8
        at += 10
        n = rows * cols
        cells = struct.unpack("<%dH" % n, data[at:at + 2 * n])
        at += 2 * n
        touched = data[at:at + n]
        at += n
        frames.append((kind, rows, cols, crow, ccol, shape, cells, touched))
    return frames


def main():
    frames_path, bytes_path, palette = sys.argv[1:4]
    frames = read_frames(frames_path)
    sent = open(bytes_path, "rb").read()
    ends = [int(line) for line in open(bytes_path + ".frames")]
    assert len(ends) == len(frames)
    rows, cols = frames[0][1], frames[0][2]
    screen = Model(cols, rows)
    stream = Stream(screen)
    decoder = __import__("codecs").getincrementaldecoder("utf-8")()
    start = 0
    wrong = 0
    for number, (kind, rows, cols, crow, ccol, shape, cells, touched) in \
            enumerate(frames):
        stream.feed(decoder.decode(sent[start:ends[number]]))
        start = ends[number]
        for r in range(rows):
            line = screen.buffer[r]
            for c in range(cols):
                i = r * cols + c
                if not touched[i]:
                    continue
                ch = cells[i] & 0xFF
                attr = cells[i] >> 8
                want = glyph(ch)
                fore, back = attr & 0x0F, attr >> 4 & 7
                if palette == "cube":
                    want_fg, want_bg = CUBE_OF_PC[fore], CUBE_OF_PC[back]
                else:
                    want_fg = ANSI_OF_PC[fore & 7] + (fore & 8)
                    want_bg = ANSI_OF_PC[back]
                got = line[c]
                got_fg, got_bg = got.fg, got.bg
                if palette == "terminal":
                    # ncurses takes the terminal's default colours for
                    # white on black, as terminals have them.
                    got_fg = got_fg.replace("None", "7").replace("default", "7")
                    got_bg = got_bg.replace("None", "0").replace("default", "0")
                ok = got.data == want and got_bg == str(want_bg)
                if want != " ":
                    ok = ok and got_fg == str(want_fg) + \
                        ("*" if attr & 0x80 else "")
                if not ok and wrong < 10:
                    print("frame %d (kind %d) at %d,%d: want %r fg %s bg %s "
                          "blink %d, got %r fg %s bg %s" %
                          (number, kind, r, c, want, want_fg, want_bg,
                           attr >> 7, got.data, got.fg, got.bg))
                if not ok:
                    wrong += 1
        if not shape & 0x2000 and not screen.cursor.hidden and \
                (screen.cursor.y, screen.cursor.x) != (crow, ccol):
            print("frame %d: cursor at %d,%d, want %d,%d" %
                  (number, screen.cursor.y, screen.cursor.x, crow, ccol))
            wrong += 1
    print("%s: %d frames, %d cells wrong" % (bytes_path, len(frames), wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
