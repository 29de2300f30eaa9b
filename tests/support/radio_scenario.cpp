/*
 * Wires a simulated radio to the headless platform and reports what it heard as short texts. SetUp
 * makes the scratch directory, then the platform, then the model file and the radio, since each
 * step uses the one before. The fixture and the serial ports share the radio, so a test can add
 * faults and read requests while the program talks to it.
 */
#include "radio_scenario.h"

#include <cstdio>
#include <cstring>

#include "files/mdf_image.h"
#include "platform/platform.h"
#include "radiolink/serial_driver.h"
#include "sim/sim_serial_ports.h"

namespace {

MdfImage SimulatedRadiosModelFile() {
  MdfImage img;
  img.modelRecords = {std::vector<uint8_t>(16, 0x11), std::vector<uint8_t>(16, 0x22)};
  img.descriptions = {"UHF PORTABLE", "VHF PORTABLE"};
  MdfLimits uhf;
  // On the scale of the test words below, where 4352 stands for 435.2 MHz, these pairs run from
  // 403.0 to 470.0 MHz.
  uhf.words = {4030, 4700, 4030, 4700, 4030, 4700};
  uhf.bandCode = kVx27BandCode;
  MdfLimits vhf;
  vhf.words = {1360, 1740, 1360, 1740, 1360, 1740};
  vhf.bandCode = 3;
  img.limits = {uhf, vhf};
  // Test-frequency set 1 begins with 435.2 / 440.0 MHz.
  img.testWords[16 + 0] = 4352;
  img.testWords[16 + 1] = 4400;
  MdfEntry vx27;
  vx27.keyA = 0x05;
  vx27.keyB = 0x02;
  vx27.keyC = 0x01;
  vx27.descriptionRecord = 0;
  vx27.limitsRecord = 0;
  vx27.modelNumber = kVx27ModelNumber;
  vx27.ratedPower = 4;
  // The copy keeps keyB, keyC and the rated power; keyA, the model number and the two record
  // indexes differ. Index 1 picks the second description and the second limits above.
  MdfEntry vx29 = vx27;
  vx29.keyA = 0x07;
  vx29.descriptionRecord = 1;
  vx29.limitsRecord = 1;
  vx29.modelNumber = kVx29ModelNumber;
  img.entries = {vx27, vx29};
  return img;
}

// The name is relative, so the scratch directory must be current by now.
void WriteModelFile(const MdfImage& img) {
  const std::vector<uint8_t> bytes = img.Bytes();
  ScratchDir::WriteFile("VX27.MDF", std::string(bytes.begin(), bytes.end()));
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

void WriteSimulatedRadiosModelFile() { WriteModelFile(SimulatedRadiosModelFile()); }

// The opcode decides the form: a write of 1F to B648 becomes "Y B648=1F", and a request with
// opcode L and second byte 01 becomes "L01".
std::string DescribeRequest(const RequestRecord& r) {
  char text[64];
  const char op = static_cast<char>(r.opcode);
  if (op == 'y') {
    std::snprintf(text, sizeof text, "y %04X/%d", r.address, r.count);
  } else if (op == 'Y' || op == 'X') {
    std::snprintf(text, sizeof text, "%c %04X=", op, r.address);
    // Starts at 1 because data[0] is not part of the written bytes. The size 4 leaves room for two
    // digits and the terminator.
    for (size_t i = 1; i < r.data.size(); ++i) std::snprintf(text + std::strlen(text), 4, "%02X", r.data[i]);
  } else if (r.data.size() >= 2) {
    std::snprintf(text, sizeof text, "%c%02X", op, r.data[1]);
  } else {
    std::snprintf(text, sizeof text, "%c", op);
  }
  std::string s = text;
  if (r.outcome == RequestOutcome::Refused) s += " nak";
  if (r.outcome == RequestOutcome::Ignored) s += " lost";
  return s;
}

void RadioScenarioTest::SetUp() {
  // The scenario works on the real disk: the scratch directory comes first.
  if (!dir_) dir_ = std::make_unique<ScratchDir>();
  // Set by hand because the base SetUp leaves the flag alone once dir_ exists.
  realDisk_ = true;
  HeadlessTest::SetUp();
  WriteSimulatedRadiosModelFile();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
}

void RadioScenarioTest::UseRadio(std::shared_ptr<SimRadio> radio) {
  radio_ = std::move(radio);
  World().SetSerial(std::make_unique<SimSerialPorts>(radio_));
  // The ports are new, so the line's speed and format are set again.
  SetBusSpeed(1200, kLineControl7E1);
}

void RadioScenarioTest::LetTheRadioCatchUp() {
  World().Advance(100);
  // The value read is dropped; the access after the clock has moved is what lets the radio act.
  ThePlatform().Serial().In(kCom1UartBase + kUartLineStatus);
}

void RadioScenarioTest::FailFromNextRequest(FaultKind kind, int times) {
  Fault f;
  f.kind = kind;
  // With 7 requests started, the fault begins at the 8th.
  f.request = radio_->RequestsStarted() + 1;
  f.times = times;
  radio_->Faults().Add(f);
}

void RadioScenarioTest::WriteModelFileWithoutTheRadios() {
  MdfImage img = SimulatedRadiosModelFile();
  // Both entries carry keyB 0x02 until here; changing it leaves a well-formed file that no longer
  // lists these radios.
  for (MdfEntry& e : img.entries) e.keyB = 0x09;
  WriteModelFile(img);
}

std::vector<std::string> RadioScenarioTest::Heard() const {
  std::vector<std::string> heard;
  for (const RequestRecord& r : radio_->Requests()) heard.push_back(DescribeRequest(r));
  return heard;
}

std::vector<std::string> RadioScenarioTest::HeardWrites() const {
  std::vector<std::string> writes;
  for (const RequestRecord& r : radio_->Requests()) {
    if (r.opcode == 'Y' || r.opcode == 'X') writes.push_back(DescribeRequest(r));
  }
  return writes;
}

// Columns 42 to 79 of rows 4 and 5; the prompt takes the same columns of rows 2 and 3.
std::string RadioScenarioTest::StatusText() { return Trimmed(ScreenText(4, 42, 38)) + "|" + Trimmed(ScreenText(5, 42, 38)); }

std::string RadioScenarioTest::PromptText() { return Trimmed(ScreenText(2, 42, 38)) + "|" + Trimmed(ScreenText(3, 42, 38)); }
