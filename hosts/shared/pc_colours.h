// The sixteen PC colours as a host shows them: the PC's own values for a
// palette or direct colour, the ANSI numbers of a terminal's own palette,
// and the nearest entries of the standard 256-colour palette.
#pragma once

namespace sharedHost {

// PC colour number (blue is 1, red 4) to ANSI colour number (red is 1, blue 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// ANSI colours 8–15 are the bright versions of 0–7.
constexpr int kAnsiBright = 8;

// The sixteen PC colours as a VGA shows them, 0xRRGGBB.
constexpr int kRgbOfPc[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The same colours as the nearest entries (by distance in RGB) of the
// 256-colour palette's cube (16–231, levels 00 5F 87 AF D7 FF) and grey
// ramp (232–255, 08 to EE in steps of 10). Entries 0–15 are left out: they
// are the terminal's own palette again.
//
//   PC      000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
//   entry       16     19     34     37    124    127    130    248
//   shows   000000 0000AF 00AF00 00AFAF AF0000 AF00AF AF5F00 A8A8A8
//   PC      555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF
//   entry      240     63     83     87    203    207    227    231
//   shows   585858 5F5FFF 5FFF5F 5FFFFF FF5F5F FF5FFF FFFF5F FFFFFF
//
// The largest distance is 14.1 (of 441 from black to white): light blue,
// light green and light red, two channels 5F for 55.
constexpr int kCubeOfPc[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                               240, 63, 83, 87, 203, 207, 227, 231};
// The cube and the ramp need this many colours.
constexpr int kCubeColours = 256;

}  // namespace sharedHost
