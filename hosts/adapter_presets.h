// The video adapters a host can present to the emulated PC, each as the
// answers its BIOS and data area give at power-on. One table, so that the
// terminal host and the simulated host of the tests mean the same PC by the
// same name.
#pragma once

#include <stdint.h>

struct HostSetup;

enum class AdapterKind : uint8_t { kVga, kEga, kMcga, kCga, kHercules, kMda };

// The adapter fields of HostSetup (machine/emulated/host.h).
struct AdapterPreset {
  bool displayCombination;  // INT 10h AX=1A00h answers AL = 1Ah
  uint8_t combinationCode;  // BL: active display combination code
  bool egaBios;             // INT 10h AH=12h BL=10h changes BL
  uint8_t egaMemory;        // BL it answers with (memory size code)
  uint8_t egaMonochrome;    // BH: 0 colour, 1 monochrome
  uint16_t crtcPort;        // 0040:0063
  uint8_t modelByte;        // F000:FFFE
  bool statusBit7Toggles;   // Hercules vertical sync on bit 7
  uint8_t charHeight;       // 0040:0085
  uint8_t videoControl;     // 0040:0087
  uint8_t videoMode;        // 3 colour or 7 monochrome
  uint16_t cursorShape;     // the BIOS's underline for the cell height
};

const AdapterPreset& adapterPreset(AdapterKind kind);

// Copies a preset's answers into the machine's setup; the other fields stay.
void applyAdapterPreset(const AdapterPreset& preset, HostSetup& setup);
