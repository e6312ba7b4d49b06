// Shared pieces of the window table, text and VWSQ tests: a fresh machine
// with the window system's globals reset, the z-order invariant, and looks
// into DOS memory and window buffers.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "machine/machine.h"
#include "test_support/dos_memory.h"
#include "test_support/program_start.h"
#include "vw/vw_check.h"
#include "vw/vw_internal.h"

// The window system's tests look into its internals.
using namespace vwInternal;

// The z-order invariant (VwCheckOrder) as a test assertion.
inline ::testing::AssertionResult ZOrderIsSound() {
  const char* fault = VwCheckOrder();
  if (fault == nullptr) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "z-order list: " << fault;
}

// The drawing order up to the first terminator.
inline std::vector<int> ZOrder() {
  std::vector<int> order;
  for (int i = 0; i < kRecordCount && vw.zOrder[i] != kEndOfList; ++i) {
    order.push_back(vw.zOrder[i]);
  }
  return order;
}

inline uint16_t CellAt(int16_t handle, int row, int col) {
  const WindowRecord& w = vw.windows[handle];
  return BlockCell(w.buffer, static_cast<uint32_t>(row * w.cols + col));
}

// One buffer row's characters, 0-based row.
inline std::string BufferRowText(int16_t handle, int row) {
  const WindowRecord& w = vw.windows[handle];
  std::string text;
  for (int col = 0; col < w.cols; ++col) {
    text.push_back(static_cast<char>(CellAt(handle, row, col) & 0xFF));
  }
  return text;
}

// Every cell of a window's buffer equals `cell`.
inline bool BufferIsAll(int16_t handle, uint16_t cell) {
  const WindowRecord& w = vw.windows[handle];
  for (int i = 0; i < w.rows * w.cols; ++i) {
    if (BlockCell(w.buffer, static_cast<uint32_t>(i)) != cell) return false;
  }
  return true;
}

// A fresh machine without the console: DOS keeps all its free memory, so the
// window system can be started with VwInit directly.
class BareMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { PowerOn(SimConfig{}); }

  static void PowerOn(const SimConfig& config) { loadProgram(config); }

  static void Start(int16_t rows = 25, int16_t cols = 80) {
    int16_t status = -99;
    VwInit(rows, cols, status);
    ASSERT_EQ(status, 0);
  }

  static int16_t Create(int16_t rows, int16_t cols, int16_t top = 2,
                        int16_t left = 2, int16_t bottom = 5,
                        int16_t right = 20) {
    int16_t handle = -99;
    int16_t status = -99;
    VwCreate(rows, cols, top, left, bottom, right, handle, status);
    EXPECT_EQ(status, 0);
    return status == 0 ? handle : -1;
  }
};
