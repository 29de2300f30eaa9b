// The fixture of scenario tests against the simulated radio: a headless
// platform whose COM1 is wired to a SimRadio, a scratch directory as the
// current directory holding a model definition file that knows both
// simulated radios, and the requests the radio heard as short texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "headless_test.h"
#include "scratch_dir.h"
#include "sim/sim_radio.h"

// The model definition entries of the simulated radios.
constexpr char kVx27ModelNumber[] = "VX27U1";
constexpr char kVx29ModelNumber[] = "VX29V1";
constexpr int kVx27BandCode = 5;

class RadioScenarioTest : public HeadlessTest {
 protected:
  void SetUp() override;

  SimRadio& Radio() { return *radio_; }
  // Replaces the radio on COM1 (a fresh platform line, the program state kept).
  void UseRadio(std::shared_ptr<SimRadio> radio);
  // Lets a tenth of a second pass on the line, so that the radio carries out
  // what it does after its last reply (a reset, a speed change).
  void LetTheRadioCatchUp();
  // Every request from the next one on (or `times` of them) fails this way.
  void FailFromNextRequest(FaultKind kind = FaultKind::NoReply, int times = 0);
  // Writes a model definition file without an entry for the simulated radios.
  void WriteModelFileWithoutTheRadios();

  // Each request heard since the last ForgetRequests, one text each:
  //   reads  "y B62B/17"        (opcode, address, count)
  //   writes "Y B648=1F"        ("Y" or "X", address, the bytes written)
  //   others "!", "#", ".33", ".30", "L01", "L81" (opcode, second data byte)
  // A request the radio refused or ignored ends in " nak" or " lost".
  std::vector<std::string> Heard() const;
  void ForgetRequests() { radio_->ClearRequests(); }
  // Only the memory writes among them.
  std::vector<std::string> HeardWrites() const;

  // The status line's two rows, each cut of trailing blanks, joined by "|".
  std::string StatusText();
  std::string PromptText();
  // A work-area position (x, y) as text of the screen.
  std::string WorkText(int x, int y, int len) { return ScreenText(y + 6, x + 1, len); }
  uint8_t WorkChar(int x, int y) { return CharAt(y + 6, x + 1); }
  uint8_t WorkAttr(int x, int y) { return AttrAt(y + 6, x + 1); }

 private:
  std::shared_ptr<SimRadio> radio_;
};

// Writes VX27.MDF, knowing both simulated radios, into the current directory.
void WriteSimulatedRadiosModelFile();

// A request as Heard describes it.
std::string DescribeRequest(const RequestRecord& r);
