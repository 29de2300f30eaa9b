// The whole program, driven as a technician drives it, against a radio
// written here from the bus protocol alone: an honest memory and link state,
// and one hostile habit per case (short, stale, duplicated or misaddressed
// replies, garbage before the lead byte, data on write replies, refusals,
// silence, late or damaged echoes, another radio answering half-way). Each
// case checks that no byte of the radio changed but what the technician
// meant, that the radio was left de-keyed, reset and at 1200 bits per second,
// and that the program neither hung nor trapped the technician.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/program.h"
#include "files/configuration.h"
#include "radio_scenario.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/scripted_line.h"
#include "screen/color_scheme.h"
#include "sim/codeplug.h"

namespace {

enum class Habit {
  Honest,
  ShortReply,       // one data byte fewer, count byte and checksum to match
  LongReply,        // one data byte more, count byte and checksum to match
  StaleReply,       // carried out, answered with the reply to the request before
  DuplicateAfter,   // the reply comes twice, 5 ms apart
  DuplicateBefore,  // the reply to the request before arrives first
  WrongOpcode,      // a good frame for another opcode
  WrongAddress,     // a good frame for the next 16 bytes
  Garbage,          // noise before the lead byte, then a good reply
  WriteEchoesData,  // a write's reply carries the bytes sent
  WriteCountZeros,  // a write's reply carries count zero bytes
  Nak,              // refused, not carried out
  Silent,           // ignored, not carried out
  CutMidFrame,      // the reply stops after its header
  LateEcho,         // one echo comes after the driver gave up on it
  CorruptEcho,      // one echo comes back changed
  SlowEchoes,       // every echo late, but inside the driver's limit
  AnotherRadio,     // after the hit, another radio answers on the line
  FalseLead,        // a stray lead byte and noise, then a good reply
};

// Which requests a habit hits: from the screen's link opening on (or from
// the first request), the first `times` with this opcode and address.
struct Target {
  char opcode;
  uint16_t address;
  size_t chunk;  // writes: the chunk-th address written
  int times;     // 0: every one
};

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

// The line, with echoes that can be spoiled for the request a case aims at.
class HostileLine : public ScriptedLine {
 public:
  std::function<bool(const std::string& header)> spoilEcho;  // header: the first 10 characters after the lead
  Habit echoHabit = Habit::Honest;

  void Out(uint16_t port, uint8_t value) override {
    const bool data = (port & 7) == kUartData && (com1.lineControl & kDivisorLatchAccess) == 0;
    if (data) {
      if (value == kLeadByte) frame_.clear();
      else frame_ += static_cast<char>(value);
    }
    const int savedDelay = echoDelayTicks;
    if (data && frame_.size() == 11 && spoilEcho && spoilEcho(frame_.substr(0, 10))) {
      if (echoHabit == Habit::CorruptEcho) echoFaults[sent.size()] = EchoFault::Altered;
      if (echoHabit == Habit::LateEcho) echoDelayTicks = 300;
    }
    ScriptedLine::Out(port, value);
    echoDelayTicks = savedDelay;
  }

 private:
  std::string frame_;
};

class HostileRadio {
 public:
  HostileRadio(HostileLine& line, const MemoryImage& image) : line_(line), memory(image) {
    line.responder = [this](const Request& r) { return Answer(r); };
    line.spoilEcho = [this](const std::string& header) { return EchoHit(header); };
  }

  HostileLine& line_;
  MemoryImage memory;
  MemoryImage other{};  // the radio that answers after AnotherRadio's hit
  Habit habit = Habit::Honest;
  Target target{0, 0, 0, 1};
  bool armFromStart = false;  // otherwise from the first switch to 9600
  bool keyed = false;
  unsigned speed = 1200;
  std::vector<std::string> heard;
  // Called with each request's number (from 1) as the radio hears it.
  std::function<void(size_t)> onRequest;

 private:
  Response Answer(const Request& r) {
    Settle();
    const uint8_t op = static_cast<uint8_t>(r.opcode & 0xFF);
    const unsigned divisor = line_.com1.divisorLow | line_.com1.divisorHigh << 8;
    // A request sent at another speed than the radio listens at is noise to it.
    if (onRequest) onRequest(heard.size() + 1);
    if (divisor == 0 || 115200 / divisor != speed) {
      heard.push_back(Describe(r) + " garbled");
      return {};
    }
    if (op == kSpeedOpcode && r.data.size() >= 2 && r.data[1] == kSpeedHigh) armed_ = true;
    const bool hit = Hit(r);
    if (hit && habit == Habit::Nak) {
      heard.push_back(Describe(r) + " nak");
      Response nak;
      nak.chars = ScriptedLine::ReplyFrame(kNakCode, 0, {});
      return Remember(nak);
    }
    if (hit && habit == Habit::Silent) {
      heard.push_back(Describe(r) + " lost");
      return {};
    }
    heard.push_back(Describe(r));
    std::vector<uint8_t> data;
    CarryOut(r, op, data);
    if (hit && habit == Habit::WriteEchoesData) data = r.data;
    if (hit && habit == Habit::WriteCountZeros) data.assign(r.count, 0);
    if (hit && habit == Habit::ShortReply && !data.empty()) data.pop_back();
    if (hit && habit == Habit::LongReply) data.push_back(0x5A);
    uint8_t replyOp = op;
    uint16_t replyAddress = r.address;
    if (hit && habit == Habit::WrongOpcode) replyOp = op == kReadOpcode ? kWriteOpcode : kReadOpcode;
    if (hit && habit == Habit::WrongAddress) {
      replyAddress = static_cast<uint16_t>(r.address + 16);
      if (op == kReadOpcode) {
        for (size_t i = 1; i < data.size(); ++i) data[i] = memory[static_cast<uint16_t>(replyAddress + i - 1)];
      }
    }
    Response reply;
    reply.chars = ScriptedLine::ReplyFrame(replyOp, replyAddress, data);
    const std::string honest = reply.chars;
    if (hit && habit == Habit::StaleReply) reply.chars = lastReply_;
    if (hit && habit == Habit::DuplicateBefore) reply.chars = lastReply_ + reply.chars;
    if (hit && habit == Habit::Garbage) reply.chars = std::string("\x7F" "0?\x1B[2J\x05", 8) + reply.chars;
    if (hit && habit == Habit::CutMidFrame) reply.chars.resize(11);
    if (hit && habit == Habit::FalseLead) reply.chars = std::string("\x1C" "00;<") + reply.chars;
    if (hit && habit == Habit::DuplicateAfter) {
      const int64_t end = line_.nowNs + ScriptedLine::TicksNs(line_.echoDelayTicks + reply.leadDelayTicks +
                                                               static_cast<int64_t>(reply.chars.size()));
      const int64_t again = end + 5'000'000;
      for (size_t i = 0; i < honest.size(); ++i) {
        line_.ArriveAtNs(static_cast<uint8_t>(honest[i]), again + ScriptedLine::TicksNs(static_cast<int64_t>(i)));
      }
    }
    if (hit && habit == Habit::AnotherRadio) memory = other;
    // A radio stuck on a stale reply keeps giving the same one.
    if (!(hit && habit == Habit::StaleReply)) lastReply_ = honest;
    return reply;
  }

  Response Remember(Response reply) {
    lastReply_ = reply.chars;
    return reply;
  }

  void CarryOut(const Request& r, uint8_t op, std::vector<uint8_t>& data) {
    switch (op) {
      case kReadOpcode:
        data.push_back(0x00);
        for (int i = 1; i < r.count; ++i) data.push_back(memory[static_cast<uint16_t>(r.address + i - 1)]);
        break;
      case kWriteOpcode:
      case kWriteXOpcode:
        for (size_t i = 1; i < r.data.size(); ++i) memory[static_cast<uint16_t>(r.address + i - 1)] = r.data[i];
        break;
      case kSpeedOpcode:
        // The new speed counts from after the reply; the reply itself goes at the old one.
        if (r.data.size() >= 2) pendingSpeed_ = r.data[1] == kSpeedLow ? 1200 : 9600;
        break;
      case kResetOpcode:
        keyed = false;
        pendingSpeed_ = 1200;
        break;
      case kKeyOpcode:
        if (r.data.size() >= 2) keyed = r.data[1] == 0x01;
        break;
      default: break;
    }
    if (pendingSpeed_ != 0) {
      speedAfterReply_ = pendingSpeed_;
      pendingSpeed_ = 0;
    }
  }

 public:
  // The speed change a reply announced takes effect once the PC has heard it.
  void Settle() {
    if (speedAfterReply_ != 0) speed = speedAfterReply_;
    speedAfterReply_ = 0;
  }

 private:
  // Reads are aimed at by address; writes by the order of the addresses
  // written (a screen writes single bytes or 16-byte chunks).
  bool Matches(uint8_t op, uint16_t address) {
    if (!(armed_ || armFromStart) || op != static_cast<uint8_t>(target.opcode)) return false;
    if (target.times != 0 && hits_ >= target.times) return false;
    if (op != kWriteOpcode) return address == target.address;
    if (std::find(written_.begin(), written_.end(), address) == written_.end()) written_.push_back(address);
    return written_.size() > target.chunk && written_[target.chunk] == address;
  }
  bool Hit(const Request& r) {
    if (habit == Habit::LateEcho || habit == Habit::CorruptEcho || habit == Habit::SlowEchoes) return false;
    const bool hit = habit != Habit::Honest && Matches(static_cast<uint8_t>(r.opcode & 0xFF), r.address);
    if (hit) ++hits_;
    return hit;
  }
  bool EchoHit(const std::string& header) {
    if (habit != Habit::LateEcho && habit != Habit::CorruptEcho) return false;
    auto byte = [&](size_t i) { return DecodePair(static_cast<uint8_t>(header[2 * i]), static_cast<uint8_t>(header[2 * i + 1])); };
    const uint16_t address = static_cast<uint16_t>(byte(3) << 8 | byte(4));
    const bool hit = Matches(byte(1), address);
    if (hit) ++hits_;
    line_.echoHabit = habit;
    return hit;
  }
  static std::string Describe(const Request& r) {
    const char op = static_cast<char>(r.opcode & 0xFF);
    std::string s(1, op);
    if (op == 'y') s += " " + Hex4(r.address) + "/" + std::to_string(r.count);
    if (op == 'Y' || op == 'X') {
      s += " " + Hex4(r.address) + "=";
      for (size_t i = 1; i < r.data.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", r.data[i]);
        s += b;
      }
    }
    if (op != 'y' && op != 'Y' && op != 'X' && r.data.size() >= 2) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X", r.data[1]);
      s += b;
    }
    return s;
  }

  std::string lastReply_;
  std::vector<uint16_t> written_;
  bool armed_ = false;
  int hits_ = 0;
  unsigned pendingSpeed_ = 0, speedAfterReply_ = 0;
};

// Leave::Idle waits four minutes on the screen first (past the transmit time-out).
enum class Leave { F10, Esc, Sigterm, Sighup, Idle };

struct Visit {
  const char* name;
  const char* keys;        // from the sign-on, up to the edit done
  bool blankSerial;
  std::vector<std::string> edited;  // the bytes the edit changes, checksum included
  uint16_t block;          // the block the screen reads on opening and writes
};

// The second alignment block of the simulated codeplug sits at B6A0.
const Visit kIdentification{"identification", "Space F4", false, {}, kIdentityAddress};
const Visit kBandwidth{"bandwidth", "Space F4 F2 Up F8", false, {"B66C", "B693"}, kBandLimitAddress};
const Visit kSerialNumber{"serial_number", "Space F4 F3 text:S9 F8", true, {"B600", "B601", "B62A"}, kIdentityAddress};
const Visit kLowPort{"low_port", "Space F2 F2 F4 Up F6 F6", false, {"B648", "B666"}, kLowPortBlockAddress};
const Visit kLowPortKeyed{"low_port_keyed", "Space F2 F2 F4 Up F6", false, {"B648", "B666"}, kLowPortBlockAddress};
const Visit kBattery{"battery", "Space F2 F2 F9 Up", false, {"B6B6", "B6C2"}, 0xB6A0};
const Visit kSignal{"signal_strength", "Space F2 F2 F2 Up", false, {"B6BB", "B6C2"}, 0xB6A0};

enum class Outcome {
  Lands,       // the edit is in the radio, nothing else changed
  NotLanded,   // nothing changed at all
  AtMostEdit,  // nothing but the edit's bytes changed
};

struct HostileCase {
  std::string name;
  Visit visit;
  Habit habit;
  char opcode;        // the request hit: 'y' the opening read, 'Y' a write chunk
  int chunk;          // which 16-byte chunk of the block
  int times;
  Outcome outcome;
  Leave leave = Leave::F10;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileRadioTest : public RadioScenarioTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  static constexpr int kSettleMs = 20000;
  static constexpr int kMostKeysToLeave = 40;

  void SetUp() override {
    RadioScenarioTest::SetUp();
    const HostileCase& c = GetParam();
    std::string config(kConfigFileSize, '\0');
    std::memcpy(&config[2], &kColourScheme, 8);
    for (int at : {10, 75, 140}) {
      config[at] = 64;
      config.replace(at + 1, 64, std::string(64, ' '));
    }
    config[205] = 1;
    config[207] = 2;
    config[209] = 1;
    ScratchDir::WriteFile("VX27.CFG", config);

    auto line = std::make_unique<HostileLine>();
    line_ = line.get();
    radio_ = std::make_unique<HostileRadio>(*line_, BuildCodeplug({RadioModel::Vx27, c.visit.blankSerial}));
    radio_->other = BuildCodeplug({RadioModel::Vx27, false});
    std::memcpy(&radio_->other[kIdentityAddress], "SWAP000001", 10);
    WriteWord(radio_->other, 0xB66B, static_cast<uint16_t>(ReadWord(radio_->other, 0xB66B) + 40));
    FixChecksums(radio_->other);
    radio_->habit = c.habit;
    radio_->armFromStart = c.visit.name == std::string("identification");
    radio_->target = Target{c.opcode, static_cast<uint16_t>(c.visit.block + 16 * c.chunk), static_cast<size_t>(c.chunk), c.times};
    if (c.habit == Habit::SlowEchoes) line_->echoDelayTicks = 200;
    World().SetSerial(std::move(line));
    World().SetScriptRefill([this] { Technician(); });
  }

  // What a technician does when the keys of the case are used up: answers a
  // popup (ABORT where offered, else CONTINUE) and leaves every screen and
  // menu up to the main menu, where the run stops.
  void Technician() {
    const std::string top = TopRows();
    const bool mainMenu = top.find("MAIN MENU") != std::string::npos;
    const bool popup = top.find("ABORT") != std::string::npos || top.find("CONTINUE") != std::string::npos ||
                       top.find("RETRY") != std::string::npos;
    if (mainMenu && !popup) return;
    if (++leavingKeys_ > kMostKeysToLeave) return;
    if (popup) {
      Pause(kSettleMs);
      Keys(top.find("ABORT") != std::string::npos || top.find("QUIT") != std::string::npos ? "F10" : "F2");
      return;
    }
    Pause(kSettleMs);
    // The serial number screen keeps a blank serial number's radio until it is programmed.
    if (top.find("Must Program S/N Before Exit") != std::string::npos) {
      Keys("F8");
      return;
    }
    switch (GetParam().leave) {
      case Leave::F10: Keys("F10"); break;
      case Leave::Esc: Keys("Esc"); break;
      case Leave::Sigterm: World().PushEndRequest(SIGTERM); break;
      case Leave::Sighup: World().PushEndRequest(SIGHUP); break;
      case Leave::Idle:
        if (!idled_) Pause(240000);
        idled_ = true;
        Keys("F10");
        break;
    }
  }
  std::string TopRows() const {
    std::string rows;
    for (int row = 1; row <= 22; ++row) rows += RowText(row) + "\n";
    return rows;
  }
  void Press(std::string_view names) {
    size_t pos = 0;
    while (pos < names.size()) {
      const size_t end = std::min(names.find(' ', pos), names.size());
      if (end > pos) {
        Pause(kSettleMs);
        Keys(names.substr(pos, end - pos));
      }
      pos = end + 1;
    }
  }
  std::vector<std::string> Changed(const MemoryImage& before, const MemoryImage& after) const {
    std::vector<std::string> changed;
    for (unsigned a = 0; a < 65536; ++a) {
      if (a >= kControlBlock && a < kHomeChannelRecord + 0x100) continue;  // working memory
      if (before[a] != after[a]) changed.push_back(Hex4(a));
    }
    return changed;
  }
  std::string Heard() const {
    std::string all;
    for (const std::string& h : radio_->heard) all += h + "\n";
    return all;
  }

  HostileLine* line_ = nullptr;
  std::unique_ptr<HostileRadio> radio_;
  int leavingKeys_ = 0;
  bool idled_ = false;
};

TEST_P(HostileRadioTest, ChangesOnlyWhatWasMeantAndLeavesTheRadioSafe) {
  const HostileCase& c = GetParam();
  const MemoryImage before = radio_->memory;
  const MemoryImage otherBefore = radio_->other;
  Press(c.visit.keys);
  RunUntilScriptEnds([] { RunProgram(); });
  const std::string screen = GridDump();
  ASSERT_LE(leavingKeys_, kMostKeysToLeave) << "the technician could not get back to the main menu\n"
                                            << screen << Heard();
  const bool ended = c.leave == Leave::Sigterm || c.leave == Leave::Sighup;
  if (!ended) {
    ASSERT_NE(TopRows().find("MAIN MENU"), std::string::npos) << screen;
  }

  // The radio as the technician meant it.
  if (c.habit == Habit::AnotherRadio) {
    EXPECT_EQ(Changed(otherBefore, radio_->memory), std::vector<std::string>{}) << "the other radio got a write\n"
                                                                                << Heard();
  } else {
    const std::vector<std::string> changed = Changed(before, radio_->memory);
    switch (c.outcome) {
      case Outcome::Lands: EXPECT_EQ(changed, c.visit.edited) << screen << Heard(); break;
      case Outcome::NotLanded: EXPECT_EQ(changed, std::vector<std::string>{}) << screen << Heard(); break;
      case Outcome::AtMostEdit:
        for (const std::string& a : changed) {
          EXPECT_NE(std::find(c.visit.edited.begin(), c.visit.edited.end(), a), c.visit.edited.end())
              << a << " changed\n" << screen << Heard();
        }
        break;
    }
    MemoryImage whole = radio_->memory;
    FixChecksums(whole);
    EXPECT_EQ(Changed(whole, radio_->memory), std::vector<std::string>{}) << "a block apart from its checksum\n"
                                                                          << Heard();
  }

  // Left safe: de-keyed, reset last, both sides at 1200.
  radio_->Settle();
  EXPECT_FALSE(radio_->keyed) << Heard();
  EXPECT_EQ(radio_->speed, 1200u) << Heard();
  ASSERT_FALSE(radio_->heard.empty());
  EXPECT_EQ(radio_->heard.back(), "#") << Heard();
  if (!ended) {
    EXPECT_EQ(line_->com1.divisorLow, 96) << "the PC side at 1200";
    EXPECT_EQ(line_->com1.divisorHigh, 0);
  }
  // Never hung: the line's own time stays within minutes, and its waits are few.
  EXPECT_LT(line_->nowNs, 600'000'000'000LL) << Heard();
  EXPECT_LT(line_->waits, 2'000'000u);
}

std::vector<HostileCase> Cases() {
  struct HabitRow {
    const char* name;
    Habit habit;
    char opcode;
    int chunk;
    int times;
    Outcome outcome;
  };
  // Hits on the opening read and on the write; a habit hit once is retried
  // and the edit lands; a habit on all five attempts fails the exchange.
  const HabitRow reads[] = {
      {"short_read", Habit::ShortReply, 'y', 0, 1, Outcome::Lands},
      {"long_read", Habit::LongReply, 'y', 0, 1, Outcome::Lands},
      {"stale_read", Habit::StaleReply, 'y', 1, 1, Outcome::Lands},
      {"duplicated_read", Habit::DuplicateAfter, 'y', 0, 1, Outcome::Lands},
      {"read_after_a_duplicate", Habit::DuplicateBefore, 'y', 1, 1, Outcome::Lands},
      {"wrong_opcode_read", Habit::WrongOpcode, 'y', 0, 1, Outcome::Lands},
      {"wrong_address_read", Habit::WrongAddress, 'y', 0, 1, Outcome::Lands},
      {"garbage_before_read", Habit::Garbage, 'y', 0, 1, Outcome::Lands},
      {"false_lead_before_read", Habit::FalseLead, 'y', 0, 1, Outcome::Lands},
      {"read_cut_mid_frame", Habit::CutMidFrame, 'y', 1, 1, Outcome::Lands},
      {"late_echo_on_read", Habit::LateEcho, 'y', 0, 1, Outcome::Lands},
      {"corrupt_echo_on_read", Habit::CorruptEcho, 'y', 0, 1, Outcome::Lands},
      {"short_read_every_attempt", Habit::ShortReply, 'y', 1, 0, Outcome::NotLanded},
      {"stale_read_every_attempt", Habit::StaleReply, 'y', 0, 0, Outcome::NotLanded},
      {"nak_read_every_attempt", Habit::Nak, 'y', 0, 0, Outcome::NotLanded},
      {"silent_read_every_attempt", Habit::Silent, 'y', 1, 0, Outcome::NotLanded},
      {"slow_echoes", Habit::SlowEchoes, 'y', 0, 1, Outcome::Lands},
  };
  const HabitRow writes[] = {
      {"write_reply_with_sent_bytes", Habit::WriteEchoesData, 'Y', 0, 0, Outcome::Lands},
      {"write_reply_with_count_zeros", Habit::WriteCountZeros, 'Y', 0, 0, Outcome::Lands},
      {"short_write_reply", Habit::ShortReply, 'Y', 0, 1, Outcome::Lands},
      {"stale_write_reply", Habit::StaleReply, 'Y', 0, 1, Outcome::Lands},
      {"wrong_address_write_reply", Habit::WrongAddress, 'Y', 0, 1, Outcome::Lands},
      {"garbage_before_write_reply", Habit::Garbage, 'Y', 0, 1, Outcome::Lands},
      {"nak_write_once", Habit::Nak, 'Y', 0, 1, Outcome::Lands},
      {"nak_second_chunk_every_attempt", Habit::Nak, 'Y', 1, 5, Outcome::AtMostEdit},
      {"silent_second_chunk_every_attempt", Habit::Silent, 'Y', 1, 5, Outcome::AtMostEdit},
      {"write_cut_mid_frame", Habit::CutMidFrame, 'Y', 0, 5, Outcome::AtMostEdit},
      {"late_echo_on_write", Habit::LateEcho, 'Y', 0, 1, Outcome::Lands},
      {"corrupt_echo_on_write", Habit::CorruptEcho, 'Y', 0, 1, Outcome::Lands},
      {"another_radio_after_the_read", Habit::AnotherRadio, 'y', 0, 1, Outcome::NotLanded},
  };
  std::vector<HostileCase> cases;
  for (const Visit& v : {kIdentification, kBandwidth, kSerialNumber, kLowPort, kLowPortKeyed, kBattery, kSignal}) {
    for (const HabitRow& h : reads) {
      cases.push_back({std::string(v.name) + "_" + h.name, v, h.habit, h.opcode, h.chunk, h.times,
                       v.edited.empty() && h.outcome == Outcome::Lands ? Outcome::NotLanded : h.outcome});
    }
    if (v.edited.empty()) continue;
    for (const HabitRow& h : writes) {
      cases.push_back({std::string(v.name) + "_" + h.name, v, h.habit, h.opcode, h.chunk, h.times, h.outcome});
    }
    cases.push_back({std::string(v.name) + "_left_with_esc", v, Habit::Honest, 'y', 0, 1, Outcome::Lands, Leave::Esc});
    cases.push_back(
        {std::string(v.name) + "_ended_by_sigterm", v, Habit::Honest, 'y', 0, 1, Outcome::Lands, Leave::Sigterm});
    cases.push_back(
        {std::string(v.name) + "_ended_by_sighup", v, Habit::Honest, 'y', 0, 1, Outcome::Lands, Leave::Sighup});
    cases.push_back({std::string(v.name) + "_left_idle", v, Habit::Honest, 'y', 0, 1, Outcome::Lands, Leave::Idle});
    cases.push_back({std::string(v.name) + "_writes_ignored_then_sigterm", v, Habit::Silent, 'Y', 0, 0,
                     Outcome::NotLanded, Leave::Sigterm});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Radios, HostileRadioTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.name; });

// An end asked for in the middle of the identification is not held up by
// the reads still to come: outside a radio screen there is nothing to
// finish, and the time the program is given to end is short. The radio is
// reset next.
class HostileIdentificationEnd : public HostileRadioTest {};

TEST_P(HostileIdentificationEnd, ResetsTheRadioAtOnce) {
  const int at = GetParam().chunk;  // the request during which the end is asked for
  radio_->onRequest = [this, at](size_t n) {
    if (static_cast<int>(n) == at) World().RequestEnd(SIGTERM);
  };
  Press(GetParam().visit.keys);
  EXPECT_FALSE(RunUntilScriptEnds([] { RunProgram(); }));
  ASSERT_GT(radio_->heard.size(), static_cast<size_t>(at)) << Heard();
  // A speed change under way goes out (the PC's side follows it), then the reset.
  std::vector<std::string> after(radio_->heard.begin() + at, radio_->heard.end());
  if (!after.empty() && after.front() == ".30") after.erase(after.begin());
  EXPECT_EQ(after, std::vector<std::string>{"#"}) << Heard();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, HostileIdentificationEnd,
    ::testing::Values(HostileCase{"at_the_first_stop", kIdentification, Habit::Honest, 'y', 1, 1, Outcome::NotLanded},
                      HostileCase{"in_the_identity_read", kIdentification, Habit::Honest, 'y', 3, 1,
                                  Outcome::NotLanded},
                      HostileCase{"in_the_pointer_reads", kIdentification, Habit::Honest, 'y', 10, 1,
                                  Outcome::NotLanded},
                      HostileCase{"before_the_speed_change", kIdentification, Habit::Honest, 'y', 16, 1,
                                  Outcome::NotLanded},
                      HostileCase{"in_the_block_check", kIdentification, Habit::Honest, 'y', 20, 1,
                                  Outcome::NotLanded}),
    [](const auto& test) { return test.param.name; });

}  // namespace
