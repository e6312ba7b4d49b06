// Display detection over the BIOS answers the simulated PC can give.

#include "vw/tests/screen_picture.h"

using namespace vwInternal;

namespace {

struct Adapter {
  int16_t adapter;
  int16_t display;
  bool operator==(const Adapter&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Adapter& a) {
  return out << "adapter " << a.adapter << ", display " << a.display;
}

// Starts the simulated PC afresh for each call and seeds both answers with -7, so that one
// DisplayType did not write stands out in the failure message.
Adapter Detect(const SimConfig& config) {
  startProgram(config);
  Adapter a{-7, -7};
  DisplayType(a.adapter, a.display);
  return a;
}

SimConfig Combination(uint8_t code, bool bit7Toggles = false) {
  SimConfig config;
  config.combinationCode = code;
  config.statusBit7Toggles = bit7Toggles;
  if (code == 0x01) config.crtcPort = kMonoCrtcPort;
  return config;
}

// Neither the display combination nor an EGA BIOS answers.
SimConfig OldAdapter(uint16_t crtcPort, bool bit7Toggles) {
  SimConfig config;
  config.displayCombination = false;
  config.egaBios = false;
  config.crtcPort = crtcPort;
  config.statusBit7Toggles = bit7Toggles;
  return config;
}

// In this table the display follows the lowest bit of the code: odd is monochrome, even is colour.
// Codes past 0Ch still get an answer, MCGA, so 80h gives colour and FFh monochrome. Code 01h has
// its own test, as the code alone does not settle the adapter there.
TEST(DisplayType, DecidesByTheDisplayCombinationCode) {
  struct Case {
    uint8_t code;
    Adapter expected;
  };
  const Case cases[] = {
      {0x00, {kAdapterEga, kDisplayColour}},
      {0x02, {kAdapterCga, kDisplayColour}},
      {0x03, {kAdapterEga, kDisplayMono}},
      {0x04, {kAdapterEga, kDisplayColour}},
      {0x05, {kAdapterEga, kDisplayMono}},
      {0x06, {kAdapterVga, kDisplayColour}},
      {0x07, {kAdapterVga, kDisplayMono}},
      {0x08, {kAdapterVga, kDisplayColour}},
      {0x09, {kAdapterMcga, kDisplayMono}},
      {0x0A, {kAdapterMcga, kDisplayColour}},
      {0x0B, {kAdapterMcga, kDisplayMono}},
      {0x0C, {kAdapterMcga, kDisplayColour}},
      {0x80, {kAdapterMcga, kDisplayColour}},
      {0xFF, {kAdapterMcga, kDisplayMono}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detect(Combination(c.code)), c.expected)
        << "code " << static_cast<int>(c.code);
  }
}

TEST(DisplayType, MonochromeCombinationRunsTheRetraceTest) {
  EXPECT_EQ(Detect(Combination(0x01, true)),
            (Adapter{kAdapterHercules, kDisplayMono}));
  EXPECT_EQ(Detect(Combination(0x01, false)),
            (Adapter{kAdapterMda, kDisplayMono}));
  // The MDA answer takes one to two ticks of watching.
  EXPECT_GE(simTicks(), 1u);
  EXPECT_LE(simTicks(), 3u);
}

TEST(DisplayType, FallsBackToTheEgaBiosThenThePort) {
  struct Case {
    const char* what;
    SimConfig config;
    Adapter expected;
  };
  SimConfig egaColour = OldAdapter(kColourCrtcPort, false);
  egaColour.egaBios = true;
  SimConfig egaMono = egaColour;
  egaMono.egaMonochrome = 1;
  egaMono.crtcPort = kMonoCrtcPort;
  // Copied from the colour setup, so the CRTC port is still the colour one: the monochrome result
  // comes from the BIOS answer and not from the port.
  SimConfig egaOdd = egaColour;
  egaOdd.egaMonochrome = 2;  // a BIOS that answers neither 0 nor 1
  // Bit 7 toggles in the 3D4h case too, yet the result is CGA: the bit matters only at the
  // monochrome port.
  const Case cases[] = {
      {"EGA, colour", egaColour, {kAdapterEga, kDisplayColour}},
      {"EGA, monochrome", egaMono, {kAdapterEga, kDisplayMono}},
      {"EGA, odd answer", egaOdd, {kAdapterEga, kDisplayMono}},
      {"CRTC at 3D4h",
       OldAdapter(kColourCrtcPort, true),
       {kAdapterCga, kDisplayColour}},
      {"CRTC at 3B4h, bit 7 toggles",
       OldAdapter(kMonoCrtcPort, true),
       {kAdapterHercules, kDisplayMono}},
      {"CRTC at 3B4h, bit 7 still",
       OldAdapter(kMonoCrtcPort, false),
       {kAdapterMda, kDisplayMono}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detect(c.config), c.expected) << c.what;
  }
}

TEST(DisplayType, RetraceTestEndsOnAPortThatNeverAnswers) {
  // The data area names a base port that no adapter decodes: its status
  // reads give FFh and bring no ticks.
  startProgram(OldAdapter(kMonoCrtcPort, true));
  // Must follow startProgram, which sets up the machine this word is poked into. The config lets
  // bit 7 toggle, which means Hercules at the usual port, so the MDA answer shows that the poked
  // port was read. As no ticks pass there, a loop waiting for the clock alone would never end.
  pcPokeWord(kBiosDataSegment, kBdaCrtcPort, 0x0300);
  Adapter a{-7, -7};
  DisplayType(a.adapter, a.display);
  EXPECT_EQ(a, (Adapter{kAdapterMda, kDisplayMono}));
}

TEST(DetectScanLines, MeasuresTheCellHeight) {
  struct Case {
    const char* what;
    bool egaBios;
    uint16_t crtcPort;
    uint8_t modelByte;
    uint8_t videoControl;
    uint8_t charHeight;
    uint8_t expected;
  };
  // Without an EGA BIOS the charHeight of 16 has no effect: the port decides between 14 and 8, and
  // models 9Ah and 2Dh give 14 even at the colour port. With one, control bit 0 decides: set takes
  // charHeight, clear gives 8 whatever the port and model.
  const Case cases[] = {
      {"MDA", false, kMonoCrtcPort, 0xFC, 0x60, 16, 14},
      {"CGA", false, kColourCrtcPort, 0xFC, 0x60, 16, 8},
      {"CGA, model 9Ah", false, kColourCrtcPort, 0x9A, 0x60, 16, 14},
      {"CGA, model 2Dh", false, kColourCrtcPort, 0x2D, 0x60, 16, 14},
      {"VGA", true, kColourCrtcPort, 0xFC, 0x61, 16, 16},
      {"EGA, 14 lines", true, kColourCrtcPort, 0xFC, 0x61, 14, 14},
      {"EGA, control bit 0 clear", true, kMonoCrtcPort, 0x9A, 0x60, 14, 8},
  };
  for (const Case& c : cases) {
    SimConfig config;
    config.displayCombination = c.egaBios;
    config.egaBios = c.egaBios;
    config.crtcPort = c.crtcPort;
    config.modelByte = c.modelByte;
    config.videoControl = c.videoControl;
    config.charHeight = c.charHeight;
    startProgram(config);
    // A fresh start leaves 0 here, so the value checked next can only come from DetectScanLines.
    EXPECT_EQ(vw.scanLines, 0) << c.what;
    DetectScanLines();
    EXPECT_EQ(vw.scanLines, c.expected) << c.what;
  }
}

}  // namespace
