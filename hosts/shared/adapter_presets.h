// The video adapters a host can present to the emulated PC, each as the
// answers its BIOS and data area give at power-on. One table, so that the
// terminal host and the simulated host of the tests mean the same PC by the
// same name.
#pragma once

#include <stdint.h>

#include "machine/emulated/host.h"

namespace sharedHost {

enum class AdapterKind : uint8_t { kVga, kEga, kMcga, kCga, kHercules, kMda };

const AdapterAnswers& adapterPreset(AdapterKind kind);

}  // namespace sharedHost
