#include "instrument/instrument_guard.h"

#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

#include "base/fixed_text.h"
#include "instrument/instrument_link.h"
#include "platform/guardian.h"

namespace {

constexpr uint32_t kStateMark = 0x56585431;  // "VXT1"
constexpr size_t kMaxHost = 253, kMaxDevice = 8, kMaxCommands = 4, kMaxCommand = 160;
// The guardian's deadlines: a test set that answers does so at once, and
// one that does not must not hold the guardian.
constexpr int kConnectMs = 1500, kCommandMs = 1000;

// Plain bytes, so that it can be copied into the guardian's memory as it is.
struct KeptTestSet {
  uint32_t mark = kStateMark;
  uint8_t transport = 0, gpibAddress = 0, com = 0, commandCount = 0;
  uint16_t port = 0;
  std::array<char, kMaxHost + 1> host{};
  std::array<char, kMaxDevice + 1> device{};
  std::array<std::array<char, kMaxCommand + 1>, kMaxCommands> commands{};
};
static_assert(std::is_trivially_copyable_v<KeptTestSet>);
static_assert(sizeof(KeptTestSet) <= kMaxKeptTestSet, "kept whole, or the guardian would refuse it");

std::optional<InstrumentAddress> gAddress;

// A command as a test set takes it: printable ASCII only, so that nothing
// kept can make one command two or reach a terminal as a control.
bool PlainCommand(const std::string& command) {
  if (command.empty()) return false;
  for (const char c : command) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The address kept, believed only as an address the program itself would
// take: written out and parsed again, it must come back the same.
bool AddressOf(const KeptTestSet& s, InstrumentAddress& into) {
  InstrumentAddress a;
  a.transport = static_cast<InstrumentTransport>(s.transport);
  if (a.transport != InstrumentTransport::RawSocket && a.transport != InstrumentTransport::Vxi11 &&
      a.transport != InstrumentTransport::SerialGpib) {
    return false;
  }
  a.host = TextOf(s.host);
  a.port = s.port;
  a.deviceName = TextOf(s.device);
  a.gpibAddress = s.gpibAddress;
  a.com = s.com;
  InstrumentAddress parsed;
  AddressFault why = AddressFault::None;
  if (!ParseInstrumentAddress(InstrumentAddressText(a), parsed, why)) return false;
  if (InstrumentAddressText(parsed) != InstrumentAddressText(a)) return false;
  into = parsed;
  return true;
}

}  // namespace

void GuardedTestSetAt(const InstrumentAddress& address) { gAddress = address; }

void GuardedTestSetLeaves(const std::vector<std::string>& commands) {
  KeptTestSet s;
  bool keep = gAddress.has_value() && !commands.empty() && commands.size() <= kMaxCommands;
  if (keep) {
    const InstrumentAddress& a = *gAddress;
    s.transport = static_cast<uint8_t>(a.transport);
    s.port = static_cast<uint16_t>(a.port);
    s.gpibAddress = static_cast<uint8_t>(a.gpibAddress);
    s.com = static_cast<uint8_t>(a.com);
    keep = CopyText(a.host, s.host) && CopyText(a.deviceName, s.device);
  }
  for (size_t i = 0; keep && i < commands.size(); ++i) {
    keep = PlainCommand(commands[i]) && CopyText(commands[i], s.commands[i]);
    s.commandCount = static_cast<uint8_t>(i + 1);
  }
  if (!keep) {
    TheGuardian().KeepTestSet({});
    return;
  }
  TheGuardian().KeepTestSet(std::span(reinterpret_cast<const uint8_t*>(&s), sizeof s));
}

void ResetTestSetGuard() {
  gAddress.reset();
  TheGuardian().KeepTestSet({});
}

bool MakeTestSetSafeAfterProgram(std::span<const uint8_t> state, SerialPorts& ports) {
  KeptTestSet s;
  if (state.size() != sizeof s) return false;
  std::memcpy(&s, state.data(), sizeof s);
  InstrumentAddress address;
  if (s.mark != kStateMark || s.commandCount == 0 || s.commandCount > kMaxCommands || !AddressOf(s, address)) {
    return false;
  }
  std::vector<std::string> commands;
  for (uint8_t i = 0; i < s.commandCount; ++i) {
    commands.push_back(TextOf(s.commands[i]));
    if (!PlainCommand(commands.back())) return false;
  }
  const std::unique_ptr<InstrumentLink> link = OpenInstrumentLink(address, ports, kConnectMs);
  if (!link) return false;
  bool sent = true;
  for (const std::string& command : commands) sent = link->Send(command, kCommandMs) == LinkResult::Ok && sent;
  return sent;
}
