// Small helpers for the console tests: a quick configuration, keys typed one
// tick apart, and looking for texts on the screen.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/services.h"
#include "hosts/sim/sim_host.h"
#include "machine/machine.h"

// A fresh machine on the simulated host with the console services started,
// as the program's loader leaves them.
inline void startConsole(const SimConfig& config) {
  simPowerOn(config);
  consoleStart();
}

namespace consoletest {

// A VGA on 25 rows at noon, with a short limit so that a program waiting
// for a key that never comes stops soon.
inline SimConfig quickConfig() {
  SimConfig config;
  config.limitSeconds = 120;
  return config;
}

// Keys one tick apart, starting at `firstTick`.
inline std::vector<SimKey> typed(const std::vector<uint16_t>& keys,
                                 uint32_t firstTick = 1) {
  std::vector<SimKey> out;
  uint32_t tick = firstTick;
  for (uint16_t key : keys) out.push_back({tick++, key});
  return out;
}

// Keys for the characters of a string.
inline std::vector<uint16_t> chars(const std::string& s) {
  std::vector<uint16_t> out;
  for (char ch : s) out.push_back(static_cast<uint8_t>(ch));
  return out;
}

inline std::vector<uint16_t> join(
    std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline std::string str(const String255& s) {
  return std::string(reinterpret_cast<const char*>(s.chars), s.length);
}

// The first screen row (1-based) that contains `wanted`, 0 when none.
inline int rowWith(const std::string& wanted) {
  for (int row = 1; row <= pcScreen().rows; ++row) {
    if (simRowText(row).find(wanted) != std::string::npos) return row;
  }
  return 0;
}

// A row's text without its trailing blanks.
inline std::string trimmedRow(int row) {
  std::string text = simRowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace consoletest
