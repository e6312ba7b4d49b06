// The adapter presets: PC/AT-class machines (the MCGA a PS/2 Model 30) whose
// video BIOS knows the display combination call.
#include "hosts/shared/adapter_presets.h"

#include "machine/machine.h"

namespace sharedHost {
namespace {

constexpr uint8_t kEgaMemory256K = 0x03;
constexpr uint8_t kModelAt = 0xFC;          // PC/AT and most VGA machines
constexpr uint8_t kModelPs2M30 = 0xFA;      // the MCGA's PS/2 Model 30
constexpr uint8_t kVgaVideoControl = 0x61;  // bit 0: BIOS keeps 0040:0085

constexpr bool kYes = true;
constexpr bool kNo = false;

// In the order of AdapterKind. The MCGA is colour, but without an EGA BIOS
// and so without a 43-row mode; its BIOS takes CGA-style cursor shapes in
// 8-line cells. The Hercules card differs from the MDA only in the vertical
// sync it shows on status bit 7. A CGA or MDA BIOS keeps no cell height.
constexpr AdapterAnswers kPresets[] = {
    // combination?  code  EGA BIOS?  memory  mono  CRTC port  model  bit 7?
    //   cell height  video control  mode  cursor
    {kYes, kCombinationVgaColour, kYes, kEgaMemory256K, 0, kColourCrtcPort,
     kModelAt, kNo, 16, kVgaVideoControl, kModeColour80, kCursor16},
    {kYes, kCombinationEgaColour, kYes, kEgaMemory256K, 0, kColourCrtcPort,
     kModelAt, kNo, 14, kVgaVideoControl, kModeColour80, kCursor14},
    {kYes, kCombinationMcgaColour, kNo, 0, 0, kColourCrtcPort, kModelPs2M30,
     kNo, 8, 0, kModeColour80, kCursor8},
    {kYes, kCombinationCga, kNo, 0, 0, kColourCrtcPort, kModelAt, kNo, 0, 0,
     kModeColour80, kCursor8},
    {kYes, kCombinationMda, kNo, 0, 0, kMonoCrtcPort, kModelAt, kYes, 14, 0,
     kModeMono80, kCursor14},
    {kYes, kCombinationMda, kNo, 0, 0, kMonoCrtcPort, kModelAt, kNo, 14, 0,
     kModeMono80, kCursor14},
};

}  // namespace

const AdapterAnswers& adapterPreset(AdapterKind kind) {
  return kPresets[static_cast<uint8_t>(kind)];
}

}  // namespace sharedHost
