// The whole program driven by random keys against a simulated radio that
// fails at random: corrupted characters, lost echoes, refusals, silence, a
// busy bus, the radio going dead and coming back, and now and then the
// program told to end (a signal, the window closed). After every key the
// program must come back for the next one; after every end the transmitter
// must be off and the radio reset at 1200; at the end every block of the
// radio's memory must be whole (its checksum matching) or as it was, and
// every byte outside what a technician can edit on the screens (and the
// working memory the screens set up, and the radio's own reading) must be as it was: a block made
// consistent around wrong bytes is caught too.
//
//   monkey --seconds N [--seed S] [--data DIR]
//
// The last line of output gives the figures; the exit code is 0 only when
// there was no hang and no inconsistent block.
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "screen/keyboard.h"
#include "sim/codeplug.h"
#include "sim/sim_radio.h"
#include "sim/sim_serial_ports.h"
#include "headless_test.h"
#include "radio_harm.h"
#include "ui/menu_bars.h"

namespace {

// Keys as the keyboard gives them: 0 then the scan code for extended keys.
struct Key {
  bool extended;
  uint8_t code;
};

class Monkey {
 public:
  Monkey(unsigned seed, double seconds) : rng_(seed), seconds_(seconds) {}

  int Run(const std::string& dataDir);

 private:
  void NextKey();
  Key PickKey();
  void MaybeInjectFault();
  std::string Row(int row) const;

  std::mt19937 rng_;
  double seconds_;
  HeadlessPlatform* platform_ = nullptr;
  std::shared_ptr<SimRadio> radio_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<int64_t> lastKeyRealMs_{0};
  uint64_t lastKeyVirtualMs_ = 0;
  long keys_ = 0, faults_ = 0, restarts_ = 0, hangs_ = 0, endRequests_ = 0, unsafeEnds_ = 0;
  std::set<std::string> screens_;
  bool timeUp_ = false;
  long leavingKeys_ = 0;
};

std::string Monkey::Row(int row) const {
  std::string s;
  for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(platform_->Video().Get(row - 1, c).ch));
  return s;
}

Key Monkey::PickKey() {
  // The function keys the bar names are the likeliest; F10 and Esc less so,
  // so that the walk goes deep before it comes back.
  const std::string labels = Row(24);
  static constexpr int kLabelColumn[10] = {1, 10, 19, 27, 35, 43, 51, 59, 67, 75};
  std::vector<std::pair<Key, int>> choices;
  for (int f = 0; f < 10; ++f) {
    const bool named = labels.substr(static_cast<size_t>(kLabelColumn[f]), 6).find_first_not_of(std::string(" \0", 2)) !=
                       std::string::npos;
    const int weight = f == 9 ? 4 : named ? 14 : 2;
    choices.push_back({{true, static_cast<uint8_t>(59 + f)}, weight});
  }
  const Key others[] = {{true, 72}, {true, 80}, {true, 75}, {true, 77}, {true, 73}, {true, 81}, {true, 71},
                        {true, 82}, {true, 83}, {true, 84}, {true, 93}, {true, 15}, {false, 9},  {false, 13},
                        {false, '8'}, {false, '2'}, {false, 8}, {false, 27}, {false, 17}};
  for (const Key& k : others) choices.push_back({k, k.extended ? 5 : (k.code == 27 ? 2 : 4)});
  // Typing: digits, letters and a few odd bytes.
  const uint8_t typed[] = {'1', '4', '5', '.', 'A', 'z', ' ', '-', 0x1B, 0x7F, 0xB0};
  for (uint8_t c : typed) choices.push_back({{false, c}, 2});
  // At the exit question, mostly stay.
  if (Row(14).find("Exit to DOS") != std::string::npos || Row(13).find("Exit to DOS") != std::string::npos) {
    choices = {{{true, 60}, 12}, {{true, 68}, 1}};
  }
  int total = 0;
  for (const auto& c : choices) total += c.second;
  int pick = std::uniform_int_distribution<int>(0, total - 1)(rng_);
  for (const auto& c : choices) {
    if (pick < c.second) return c.first;
    pick -= c.second;
  }
  return choices.front().first;
}

void Monkey::MaybeInjectFault() {
  if (std::uniform_int_distribution<int>(0, 99)(rng_) >= 6) return;
  // Faults aimed at requests that never came are dropped now and then.
  if (radio_->Faults().All().size() > 16) radio_->Faults().Clear();
  static constexpr FaultKind kKinds[] = {FaultKind::CorruptReply, FaultKind::ReplyParity, FaultKind::ReplyFraming,
                                         FaultKind::TruncateReply, FaultKind::Nak,         FaultKind::NoReply,
                                         FaultKind::DropEcho,      FaultKind::CorruptEcho, FaultKind::EchoParity,
                                         FaultKind::Busy,          FaultKind::Dead,        FaultKind::ShortReply,
                                         FaultKind::StaleReply,    FaultKind::DuplicateReply};
  Fault f;
  f.kind = kKinds[std::uniform_int_distribution<size_t>(0, std::size(kKinds) - 1)(rng_)];
  f.request = radio_->RequestsStarted() + 1 + std::uniform_int_distribution<int>(0, 8)(rng_);
  f.times = f.kind == FaultKind::Busy ? std::uniform_int_distribution<int>(50, 6000)(rng_)
                                      : std::uniform_int_distribution<int>(1, 7)(rng_);
  radio_->Faults().Add(f);
  ++faults_;
}

void Monkey::NextKey() {
  const auto now = std::chrono::steady_clock::now();
  lastKeyRealMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  // Virtual time between two key waits: longer than any wait of the program
  // (the three-minute transmit time-out, five-second bus waits) is a hang.
  if (keys_ > 0 && platform_->ElapsedMs() - lastKeyVirtualMs_ > 30ull * 60 * 1000) {
    ++hangs_;
    std::printf("hang: %llu virtual seconds without a key wait, at %s\n",
                static_cast<unsigned long long>((platform_->ElapsedMs() - lastKeyVirtualMs_) / 1000),
                gMenuState.ScreenPath.str().c_str());
  }
  lastKeyVirtualMs_ = platform_->ElapsedMs();
  std::string path;
  for (char c : gMenuState.ScreenPath.view()) path.push_back(c == '\0' ? ' ' : c);
  screens_.insert(path);
  if (timeUp_ || std::chrono::duration<double>(now - start_).count() >= seconds_) {
    // Time is up: the radio behaves, and the technician leaves every screen
    // and the program, as at the end of a working day.
    if (!timeUp_) radio_->Faults().Clear();
    timeUp_ = true;
    if (++leavingKeys_ > 2000) {
      ++hangs_;
      std::printf("hang: the program could not be left; screen:\n");
      for (int r = 1; r <= 25; ++r) std::printf("%s\n", Row(r).c_str());
      return;
    }
    const bool blankPath = gMenuState.ScreenPath.view().find_first_not_of(std::string(" \0", 2)) == std::string::npos;
    const std::string screen = Row(2) + Row(3) + Row(13) + Row(14);
    // The prompt line tells which key ends what is on the screen; Esc
    // unwinds the rest.
    const std::string prompt = Row(2) + Row(3);
    const uint8_t scan = screen.find("Exit to DOS") != std::string::npos ? 68
                         : Row(2).find("Press F2") != std::string::npos ? 60
                         : prompt.find("F10") != std::string::npos || blankPath ? 68
                                                                                : 0;
    platform_->PushPause(20);
    if (scan != 0) platform_->PushExtended(scan); else platform_->PushChar(27);
    return;
  }
  // Now and then the program is told to end: the radio behaves from then
  // on, so that leaving it safe is up to the program alone.
  if (std::uniform_int_distribution<int>(0, 299)(rng_) == 0) {
    static constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
    radio_->Faults().Clear();
    platform_->PushPause(std::uniform_int_distribution<int>(0, 3000)(rng_));
    platform_->PushEndRequest(kEndSignals[std::uniform_int_distribution<int>(0, 2)(rng_)]);
    ++endRequests_;
    return;
  }
  MaybeInjectFault();
  const Key k = PickKey();
  // Now and then the technician waits a while before the next key.
  const int gap = std::uniform_int_distribution<int>(0, 40)(rng_) == 0 ? 200000 : 20;
  platform_->PushPause(gap);
  if (k.extended) platform_->PushExtended(k.code); else platform_->PushChar(k.code);
  ++keys_;
}

int Monkey::Run(const std::string& dataDir) {
  char tmpl[] = "/tmp/vxmonkey-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 2;
  const std::filesystem::path dir = tmpl;
  for (const char* f : {"VX27.MDF", "VX27.HLP"}) {
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::path(dataDir) / f, dir / f, ec);
  }
  std::filesystem::current_path(dir);

  start_ = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
      if (!done && now - lastKeyRealMs_ > 30000) {
        std::printf("hang: no key wait for 30 s after %ld keys\n", keys_);
        std::printf("keys %ld, screens %zu, faults %ld, crashes 0, hangs 1, inconsistent radio blocks ?\n", keys_,
                    screens_.size(), faults_);
        std::fflush(stdout);
        std::_Exit(1);
      }
    }
  });

  radio_ = std::make_shared<SimRadio>(RadioModel::Vx27);
  const MemoryImage before = radio_->Memory();
  while (!timeUp_) {
    HeadlessPlatform platform{HeadlessPlatform::Disk::Real};  // the data files are in a folder of its own
    platform_ = &platform;
    lastKeyVirtualMs_ = 0;
    platform.SetSerial(std::make_unique<SimSerialPorts>(radio_));
    platform.SetScriptRefill([this] { NextKey(); });
    SetPlatform(&platform);
    ResetProgramState();
    bool ended = false;
    try {
      RunProgram();
      ++restarts_;
      ended = true;
    } catch (const ScriptEnded&) {
      if (timeUp_) break;
    }
    // Whichever way the program ended (its exit, a signal), the radio is
    // left de-keyed, reset and at 1200.
    if (ended) {
      platform.Advance(100);
      platform.Serial().In(0x3F8 + 5);
      if (radio_->Keyed() || radio_->BitRate() != 1200 || radio_->Stopped()) {
        ++unsafeEnds_;
        std::printf("unsafe end: transmitter %s, %u bits per second, %s; the last requests:", radio_->Keyed() ? "on" : "off",
                    radio_->BitRate(), radio_->Stopped() ? "stopped" : "running");
        const auto& heard = radio_->Requests();
        for (size_t i = heard.size() > 8 ? heard.size() - 8 : 0; i < heard.size(); ++i) {
          std::printf(" %c/%04X/%d", heard[i].opcode, heard[i].address, static_cast<int>(heard[i].outcome));
        }
        std::printf("\n");
      }
    }
    SetPlatform(nullptr);
    platform_ = nullptr;
    radio_->Faults().Clear();
    radio_->PowerOn();
  }
  done = true;
  watchdog.join();

  if (radio_->Keyed()) {
    ++unsafeEnds_;
    std::printf("unsafe end: the transmitter is on after the run\n");
  }
  int inconsistent = 0;
  // Compared on the memory as the run left it, before it was saved below.
  const std::vector<bool> editable = EditableBytes(radio_->Memory());
  int changedElsewhere = 0;
  for (size_t a = 0; a < before.size(); ++a) {
    if (editable[a] || radio_->Memory()[a] == before[a]) continue;
    if (++changedElsewhere <= 8) {
      std::printf("byte changed outside the edited fields: %04zX %02X -> %02X\n", a, before[a], radio_->Memory()[a]);
    }
  }
  for (const RadioBlock& b : kRadioBlocks) {
    if (!BlockWhole(radio_->Memory(), b) && !BlockAsBefore(radio_->Memory(), before, b)) {
      std::printf("inconsistent block: %s at %04X\n", b.name, b.address);
      ++inconsistent;
    }
  }
  std::printf("screens visited:");
  for (const std::string& s : screens_) std::printf(" [%s]", s.c_str());
  std::printf("\nkeys %ld, screens %zu, faults %ld, end requests %ld, program restarts %ld, crashes 0, hangs %ld, "
              "inconsistent radio blocks %d, bytes changed outside the edited fields %d, unsafe ends %ld\n",
              keys_, screens_.size(), faults_, endRequests_, restarts_, hangs_, inconsistent, changedElsewhere,
              unsafeEnds_);
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(dir, ec);
  return hangs_ == 0 && inconsistent == 0 && changedElsewhere == 0 && unsafeEnds_ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  std::string data = VX_BINARY_DIR "/data";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (opt == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (opt == "--data") data = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: monkey [--seconds N] [--seed S] [--data DIR]\n");
      return 2;
    }
  }
  std::printf("monkey: seed %u, %.0f s\n", seed, seconds);
  return Monkey(seed, seconds).Run(data);
}
