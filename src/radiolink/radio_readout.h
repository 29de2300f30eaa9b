// What the program learns from the radio outside the alignment blocks: the
// pointer block that leads to the radio's working memory, the identity bytes
// the menus keep, and the keyed state of the alignment screen in use.
#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"

// Radio memory addresses, read by ReadRadioPointers.
struct RadioPointers {
  uint16_t ControlBlock = 0;        // the word at 0xFF95
  uint16_t ChannelPointerSlot = 0;  // holds the address of the channel record in use
  uint16_t ScratchChannel = 0;      // a channel record the program may fill
  uint16_t AuxPointer = 0;          // the word at 0xB68B, for the menus
};

struct RadioReadoutState {
  RadioPointers Pointers;
  // True once every pointer word was read without a bus error; nothing is
  // written through the pointers otherwise.
  bool PointersValid = false;
  // 0 or 1: the transmitter keyed as the current alignment screen sees it.
  uint8_t ScreenKeyed = 0;
  // Identity bytes 11 and 12, for the menus.
  std::array<uint8_t, 2> RadioModelCode{};
  // The high and low four bits of the band variant byte, for the menus.
  std::array<uint16_t, 2> BandNibbles{};
  // Identity byte 13, the radio's software version, as last read.
  uint8_t RadioVersionByte = 0;
  // The serial number and software version of the radio identified last
  // (archives, print headers and help carry them); BlankText when none is.
  Text<17> RadioSerialText = Text<17>::Blank();
  Text<10> RadioSoftwareText = Text<10>::Blank();
  // Where the radio keeps its second alignment block and how many bytes its
  // checksum covers, once read (Length 0 until then); nothing is written
  // through another pointer into it.
  uint16_t SecondBlockAddress = 0;
  int SecondBlockLength = 0;
};
extern RadioReadoutState gRadioReadout;
void ResetRadioReadoutState();

// The identity texts of a radio just identified: its serial number, and its
// software version as the version byte's two hex digits with a point between
// them (0x21 reads "2.1").
void SetRadioIdentityTexts(const Text<17>& serial, uint8_t versionByte);
// Both texts BlankText: no radio is identified.
void ClearRadioIdentityTexts();

// The 16-bit value at address (high byte first) as two byte reads, the
// second only after the first succeeded. False on a bus error, which is on
// the status line and in gBusStatusVariable.
bool ReadRadioWord(uint16_t address, uint16_t& word);
