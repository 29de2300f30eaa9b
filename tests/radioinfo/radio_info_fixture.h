// The radio information screens against a simulated radio on the headless
// platform, in a scratch directory that receives the block archives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/block_archive.h"
#include "headless_test.h"
#include "radiolink/serial_driver.h"
#include "scratch_dir.h"
#include "sim/codeplug.h"
#include "sim/sim_radio.h"
#include "sim/sim_serial_ports.h"
#include "ui/menu_bars.h"
#include "files/archive_words.h"

class RadioInfoTest : public HeadlessTest {
 protected:
  void UseRadio(RadioModel model, bool blankSerial = false) {
    radio_ = std::make_shared<SimRadio>(model, blankSerial);
    World().SetSerial(std::make_unique<SimSerialPorts>(radio_));
    // As the identification before the menu leaves it: 1200 bits per second, 7E1.
    OpenRadioPort(1200, kLineControl7E1);
  }
  void SetUp() override {
    HeadlessTest::SetUp();
    UseRadio(RadioModel::Vx27);
  }

  SimRadio& Radio() { return *radio_; }

  // Keys as HeadlessTest::Keys takes them, where "wait" stands for a long
  // stretch without keys. The screens empty the type-ahead before each edit
  // and each popup, so keys meant for them come after the radio work before
  // it is done: the script starts with a wait, and "F8 wait" lets the
  // programming finish.
  void Script(const std::string& keys) {
    Pause(kSettleMs);
    size_t pos = 0;
    while (pos <= keys.size()) {
      const size_t end = std::min(keys.find(" wait", pos), keys.size());
      Keys(std::string_view(keys).substr(pos, end - pos));
      if (end == keys.size()) break;
      Pause(kSettleMs);
      pos = end + 5;
    }
  }
  static constexpr int kSettleMs = 30000;

  // Runs a screen until it returns (false) or waits for a key the script does
  // not have (true). A screen stopped that way never left: its path is taken
  // back so that the next run starts where this one did.
  bool RunScreen(const std::function<void()>& screen) {
    const ScreenPathText path = gMenuState.ScreenPath;
    const bool stopped = RunUntilScriptEnds(screen);
    if (stopped) gMenuState.ScreenPath = path;
    return stopped;
  }

  std::vector<uint8_t> Memory(uint16_t address, size_t n) const {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(radio_->Peek(static_cast<uint16_t>(address + i)));
    return bytes;
  }
  std::string MemoryText(uint16_t address, size_t n) const {
    const std::vector<uint8_t> b = Memory(address, n);
    return std::string(b.begin(), b.end());
  }
  // The 8-bit sum of n bytes from address on.
  uint8_t SumOf(uint16_t address, size_t n) const {
    uint8_t sum = 0;
    for (uint8_t b : Memory(address, n)) sum = static_cast<uint8_t>(sum + b);
    return sum;
  }
  // A block and its checksum byte agree.
  bool BlockIntact(uint16_t address, size_t length) const { return SumOf(address, length + 1) == 0; }

  // Arms a fault ("kind:first[:times]") by request number from the next one on.
  void Arm(const std::string& kind, int offset = 0, int times = 1) {
    const int first = radio_->RequestsStarted() + 1 + offset;
    std::string error;
    const auto fault = ParseFault(kind + ":" + std::to_string(first) + ":" + std::to_string(times), error);
    ASSERT_TRUE(fault.has_value()) << error;
    radio_->Faults().Add(*fault);
  }

  // Requests the radio heard with this opcode and address, in order.
  int CountRequests(uint8_t opcode, uint16_t address) const {
    int n = 0;
    for (const RequestRecord& r : radio_->Requests()) n += r.opcode == opcode && r.address == address;
    return n;
  }

  // The archive files in the scratch directory.
  std::vector<std::string> ArchiveFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      if (e.path().extension() == ".ARC") names.push_back(e.path().filename().string());
    }
    return names;
  }
  BlockArchive ReadArchive(const std::string& name) const {
    const std::string bytes = ScratchDir::ReadFile(name);
    BlockArchive archive;
    ArchiveProblem why;
    EXPECT_TRUE(DecodeBlockArchive(std::vector<uint8_t>(bytes.begin(), bytes.end()), archive, why))
        << ArchiveProblemSentence(why);
    return archive;
  }

  ScratchDir scratch_;
  std::shared_ptr<SimRadio> radio_;
};
