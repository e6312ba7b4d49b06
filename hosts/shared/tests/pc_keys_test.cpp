// The PC keyboard's codes as a host makes them, whatever system the key
// came from: the BIOS answers of an AT keyboard on the US layout.
#include "hosts/shared/pc_keys.h"

#include <gtest/gtest.h>

namespace sharedHost {
namespace {

TEST(PcKeys, ModifiersGiveTheBiosCodes) {
  struct Case {
    uint16_t key;
    uint8_t modifiers;
    uint16_t pc;
  };
  const Case cases[] = {
      {kKeyUp, 0, kKeyUp},
      {kKeyUp, kModShift, kKeyUp},  // Shift alone leaves the grey keys
      {kKeyUp, kModCtrl, 0x8D00},
      {kKeyUp, kModAlt, 0x9800},
      {kKeyLeft, kModCtrl | kModAlt, kKeyCtrlLeft},  // Ctrl wins over Alt
      {kKeyEnd, kModAlt | kModShift, 0x9F00},        // Alt over Shift
      {functionKey(1), kModShift, 0x5400},
      {functionKey(10), kModAlt, 0x7100},
      {kKeyF12, kModCtrl, 0x8A00},
      {kKeyTab, kModShift, kKeyShiftTab},
      {kKeyEnter, kModCtrl, 0},  // not a key of the table: the PC has none
      {0x1E61, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pcKeyWithModifiers(c.key, c.modifiers), c.pc)
        << std::hex << c.key << " with " << int{c.modifiers};
  }
}

TEST(PcKeys, TypedCharactersCarryTheirScanCodes) {
  struct Case {
    uint16_t key;
    uint16_t pc;
  };
  const Case cases[] = {
      {asciiKey(' '), 0x3920},
      {asciiKey('a'), 0x1E61},
      {asciiKey('A'), 0x1E41},
      {asciiKey('~'), 0x297E},
      {controlKey(0x01), 0x1E01},  // Ctrl+A
      {controlKey(0x1A), 0x2C1A},  // Ctrl+Z
      {controlKey(kDel), kKeyBackspace},
      {controlKey(0x08), kKeyBackspace},
      {controlKey(0x0D), kKeyEnter},
      {altKey('x'), 0x2D00},
      {altKey('X'), 0x2D00},
      {altKey('1'), 0x7800},
      {altKey(' '), kKeyAltSpace},
      {altKey('!'), 0},  // shifted punctuation has no Alt code
  };
  for (const Case& c : cases) EXPECT_EQ(c.key, c.pc) << std::hex << c.pc;
}

}  // namespace
}  // namespace sharedHost
