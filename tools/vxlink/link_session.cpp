/*
 * Carries one session with the radio from opening the device to the final reset. A command makes a
 * LinkGuard and has it watch the ports, then opens the session, reads memory, closes the session
 * and lastly calls EndAsAsked. Two file-level variables link the steps: whether the device opened
 * and how the last exchange went decide whether closing still sends a reset.
 */
#include "link_session.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "files/configuration.h"
#include "files/guardian_words.h"
#include "files/pc_letters.h"
#include "files/serial_words.h"
#include "files/texts.h"
#include "link_reports.h"
#include "platform/guardian.h"
#include "platform/posix/terminal_signals.h"
#include "platform/posix/termios_serial_ports.h"
#include "radio_rescue.h"
#include "radiolink/bus_packet.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/serial_driver.h"

namespace {

std::FILE* gTraceOut = nullptr;
std::chrono::steady_clock::time_point gTraceStart;

void TracePacket(PacketDirection direction, std::span<const uint8_t> chars, BusStatus status, int attempt) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gTraceStart).count();
  std::string line = PrintableFrame(chars);
  if (status != BusOk) line += "  (" + std::string(BusStatusName(status)) + ")";
  if (attempt > 1) line += "  " + SayUtf8(TextId::vxlink_trace_attempt, {{"n", std::to_string(attempt)}});
  std::fprintf(gTraceOut, "%11.6f %s %s\n", seconds, direction == PacketDirection::Request ? "->" : "<-",
               line.c_str());
  // Flushed after each packet, so the trace is complete up to the last one even if the process
  // ends abruptly.
  std::fflush(gTraceOut);
}

// Statuses after which the radio cannot be told anything more.
bool RadioUnreachable(BusStatus status) { return status == BusNoReply || status == BusNoEcho || status == BusBusy; }

// Open and read both store the result of their latest exchange here, for CloseLinkSession to judge
// whether the radio can still hear a reset.
BusStatus gLastStatus = BusOk;
bool gDeviceOpen = false;

}  // namespace

int SignalledLinePlatform::EndRequest() const { return PendingEndSignal(); }

void SignalledLinePlatform::SetEndAllowanceMs(int ms) { SetEndAllowance(ms); }

LinkGuard::LinkGuard() {
  GuardianProblem problem;
  // A guardian that does not start is reported but does not stop the command; guarded_ stays false
  // and Watch then does nothing.
  guarded_ = guardian_.Start(RescueRadio, &problem);
  if (!guarded_) std::fprintf(stderr, "vxlink: %s\n", GuardianProblemSentence(problem).c_str());
  InstallFailureHandlers();
  if (!InstallEndAndResizeHandlers()) {
    std::fprintf(stderr, "vxlink: %s\n", SayUtf8(TextId::vxlink_align_no_end_signals).c_str());
  }
}

LinkGuard::~LinkGuard() {
  // The registered pointer leads to a member of this object, so it is withdrawn before that member
  // is destroyed.
  SetGuardian(nullptr);
  RemoveTerminalSignalHandlers();
}

void LinkGuard::Watch(TermiosSerialPorts& ports) {
  if (!guarded_) return;
  ports.SetDeviceWatch(&guardian_);
  SetGuardian(&guardian_);
}

void LinkGuard::EndAsAsked(TermiosSerialPorts& ports) {
  const int endSignal = PendingEndSignal();
  if (endSignal == 0) return;
  // EndBySignal does not return, so the destructor will not run. Its two steps are done here, the
  // ports are released, and stdout is flushed because death by a signal would lose buffered
  // output.
  SetGuardian(nullptr);
  RemoveTerminalSignalHandlers();
  ports.Release();
  std::fflush(stdout);
  EndBySignal(endSignal);
}

void StartPacketTrace(std::FILE* out) {
  gTraceOut = out;
  gTraceStart = std::chrono::steady_clock::now();
  // Registered last, since TracePacket uses the file and the start time without checking them.
  WatchPackets(TracePacket);
}

std::string BusFailureText(BusStatus status, const std::string& device) {
  TextId hint = TextId::none;
  if (status == BusNoReply) hint = TextId::vxlink_hint_no_reply;
  if (status == BusNoEcho) hint = TextId::vxlink_hint_no_echo;
  if (status == BusBusy) hint = TextId::vxlink_hint_busy;
  return SayUtf8(status == BusNoReply ? TextId::vxlink_no_answer : TextId::vxlink_link_failed,
                 {{"device", PrintableText(device)},
                  {"error", SayUtf8(TextId::popup_44_1) + pc_letters::PcToSource(BusErrorText(status))}}) +
         (hint == TextId::none ? "" : " " + SayUtf8(hint));
}

std::string OpenLinkSession(TermiosSerialPorts& ports, const LinkOptions& options) {
  SetRadioPort(1);
  OpenRadioPort(1200, kLineControl8N1);
  gDeviceOpen = ports.OpenDevice(1);
  // With gDeviceOpen false, a later CloseLinkSession sends nothing to the radio.
  if (!gDeviceOpen) return SerialProblemSentence(ports.DeviceProblem(1));
  UseLowSpeed();
  gLastStatus = SendStop();
  if (gBusStatusVariable != BusOk) return BusFailureText(gBusStatusVariable, options.device);
  if (options.speed == 9600) {
    // The radio is told first, at 1200, and this side changes speed only once that has succeeded;
    // the other order would send the command at a speed the radio is not yet using.
    gLastStatus = RadioHighSpeed();
    if (gBusStatusVariable != BusOk) return BusFailureText(gBusStatusVariable, options.device);
    UseHighSpeed();
    // An adapter that cannot keep up causes a warning only; the session still counts as open.
    if (!gRadioLink.HighSpeedActive) {
      std::fprintf(stderr, "vxlink: %s\n", SayUtf8(TextId::vxlink_adapter_slow, {{"device", PrintableText(options.device)}}).c_str());
    }
  }
  return "";
}

BusStatus ReadRadioMemory(uint16_t address, size_t count, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::array<uint8_t, 16> chunk{};
  while (bytes.size() < count) {
    // The last chunk is cut to what remains: 43 bytes are read as 16, 16 and 11.
    const size_t n = std::min<size_t>(chunk.size(), count - bytes.size());
    gLastStatus = ReadRadioBlock(chunk, static_cast<int16_t>(n), static_cast<uint16_t>(address + bytes.size()));
    if (gBusStatusVariable != BusOk) return gBusStatusVariable;
    // Reached only after a good read, so a failed chunk adds nothing to bytes.
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
  }
  return BusOk;
}

void CloseLinkSession(TermiosSerialPorts& ports) {
  // Errors such as a bad checksum still lead to a reset, because the radio did answer. The reset
  // goes out at the speed in use, and only then is the line set back to 1200.
  if (gDeviceOpen && !RadioUnreachable(gLastStatus)) {
    (void)SendReset();
    UseLowSpeed();
  }
  // Done in every case, also after an open that failed.
  CloseRadioPort();
  ports.Release();
}
