// A recorded run's frames, as tarvo_run_recorder writes them and
// tarvo_frame_replay reads them: video memory, which cells the program
// wrote, the cursor, and what kind of frame it is.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

enum class FrameKind : uint8_t {
  kExplode,     // a step of a window's opening animation
  kCollapse,    // a step of its closing one
  kTyped,       // a typed character's echo
  kClock,       // the clock line's second
  kStatus,      // the status lines of the wait
  kFullRedraw,  // the same screen again on a terminal that shows anything
  kOther,       // texts that come once (prompts, confirmations)
};
constexpr int kFrameKinds = 7;

inline const char* frameKindName(FrameKind kind) {
  constexpr const char* kNames[kFrameKinds] = {
      "explode", "collapse", "typed", "clock", "status", "redraw", "other"};
  return kNames[static_cast<int>(kind)];
}

struct RecordedFrame {
  FrameKind kind = FrameKind::kOther;
  uint8_t rows = 0;
  uint8_t cols = 0;
  bool mono = false;
  uint8_t cursorRow = 0;
  uint8_t cursorCol = 0;
  uint16_t cursorShape = 0;
  uint8_t charHeight = 0;
  std::vector<uint16_t> cells;   // rows × cols
  std::vector<uint8_t> touched;  // per cell: the program wrote it
};

// The file: "TRF1", then per frame eight header bytes (kind, rows, cols,
// mono, cursor row, cursor column, char height, 0), the cursor shape as two
// bytes (low first), the cells (two bytes each, low first) and the touched
// flags.
inline bool writeFrames(const char* path,
                        const std::vector<RecordedFrame>& frames) {
  FILE* file = fopen(path, "wb");
  if (file == nullptr) return false;
  std::string bytes = "TRF1";
  for (const RecordedFrame& f : frames) {
    const uint8_t head[10] = {static_cast<uint8_t>(f.kind),
                              f.rows,
                              f.cols,
                              static_cast<uint8_t>(f.mono),
                              f.cursorRow,
                              f.cursorCol,
                              f.charHeight,
                              0,
                              static_cast<uint8_t>(f.cursorShape),
                              static_cast<uint8_t>(f.cursorShape >> 8)};
    bytes.append(reinterpret_cast<const char*>(head), sizeof head);
    for (uint16_t cell : f.cells) {
      bytes += static_cast<char>(cell & 0xFF);
      bytes += static_cast<char>(cell >> 8);
    }
    bytes.append(reinterpret_cast<const char*>(f.touched.data()),
                 f.touched.size());
  }
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

inline bool readFrames(const char* path, std::vector<RecordedFrame>& frames) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  std::string bytes;
  char buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, got);
  }
  fclose(file);
  if (bytes.compare(0, 4, "TRF1") != 0) return false;
  size_t at = 4;
  auto byte = [&bytes, &at] { return static_cast<uint8_t>(bytes[at++]); };
  while (at + 10 <= bytes.size()) {
    RecordedFrame f;
    f.kind = static_cast<FrameKind>(byte());
    f.rows = byte();
    f.cols = byte();
    f.mono = byte() != 0;
    f.cursorRow = byte();
    f.cursorCol = byte();
    f.charHeight = byte();
    byte();
    f.cursorShape = byte();
    f.cursorShape = static_cast<uint16_t>(f.cursorShape | byte() << 8);
    const size_t count = static_cast<size_t>(f.rows) * f.cols;
    if (static_cast<int>(f.kind) >= kFrameKinds ||
        at + count * 3 > bytes.size()) {
      return false;
    }
    f.cells.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t low = byte();
      f.cells[i] = static_cast<uint16_t>(low | byte() << 8);
    }
    f.touched.assign(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(at + count));
    at += count;
    frames.push_back(std::move(f));
  }
  return at == bytes.size();
}
