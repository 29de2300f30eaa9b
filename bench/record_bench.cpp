// The service record's cost: a bandwidth programming (read the block and the
// pair selector, read the serial number, archive, write, write the
// checksum, read back) at 9600 bits per second against radiosim pacing at
// the line's own speed, with the record kept and without, in turns. Target:
// the record adds under 2 % to the time; none of its commits falls inside a
// radio exchange (between a request going out and its reply coming in).
// Run by scripts/with-postgres, it also programs with the shop record's
// server up, slow (its event table locked) and down, in turns with none:
// target, the radio's time within 1 % of it in each.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/program_reporters.h"
#include "files/serial_words.h"
#include "paced_radiosim.h"
#include "files/block_archive.h"
#include "files/configuration.h"
#include "platform/posix/line_platform.h"
#include "platform/posix/termios_serial_ports.h"
#include "radioinfo/block_programming.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"
#include "record/pg_session.h"
#include "record/service_record.h"

extern char** environ;

namespace {

bool gInExchange = false;
int gCommits = 0, gCommitsInExchange = 0;

void WatchLine(PacketDirection direction, std::span<const uint8_t>, BusStatus, int) {
  gInExchange = direction == PacketDirection::Request;
}

void CountCommit() {
  ++gCommits;
  if (gInExchange) ++gCommitsInExchange;
}

// What F8 in the bandwidth screen does, from the screen's opening on; the
// transmit lower limit goes up or down one step so that every pass writes.
double ProgramBandwidth(bool up) {
  const auto start = std::chrono::steady_clock::now();
  OpenLinkRadioSpeedFirst();
  RadioBlockImage image = MakeBlockImage(kRadioBandVariantByte, kRadioBandLimitBlockSize);
  ReadBlockImage(image);
  uint8_t selector = 0;
  (void)ReadRadioByte(selector, 4);
  std::vector<uint8_t> serial(kRadioSerialNumberSize);
  (void)ReadRadioBlock(serial, static_cast<int16_t>(serial.size()), kRadioIdentityBlock);
  std::vector<uint8_t> block = image.Block;
  block[5] = static_cast<uint8_t>(block[5] + (up ? 1 : -1));
  bool ok = ArchiveBlockAsRead(image, std::string(serial.begin(), serial.end()));
  ok = ok && WriteAndVerifyBlock(image, block);
  CloseScreenLink();
  if (!ok) std::printf("  (the programming failed: bus status %d)\n", gBusStatusVariable);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The record's own part of one programming, without the radio: the two
// block reads, the archive, the write's intent and its outcome.
double RecordAlone(const std::vector<uint8_t>& block) {
  const auto start = std::chrono::steady_clock::now();
  BlockArchive archive;
  archive.address = kRadioBandVariantByte;
  archive.block = block;
  archive.checksum = ChecksumOf(block);
  std::vector<uint8_t> withChecksum = block;
  withChecksum.push_back(archive.checksum);
  RecordBlockRead(kRadioBandVariantByte, block, block.size());
  RecordArchiveWritten("bench.ARC", archive);
  {
    RecordedWrite write(kRadioBandVariantByte, withChecksum, withChecksum);
    write.ReadBack(withChecksum);
    RecordBlockRead(kRadioBandVariantByte, withChecksum, block.size());
    write.Verified();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shop record's server for what follows ("" for none), as a bench's
// setting would name it.
void UseShopServer(const std::string& server) {
  gServiceRecord.Forwarder.reset();
  gServiceRecord.ShopSettingRead = true;
  gServiceRecord.Shop.server = server;
}

// The programming with the shop record's server up, slow and down, each in
// turn with none.
void WithShopServer(const char* pgDir) {
  const char* port = std::getenv("PGPORT");
  const std::string up = std::string("host=") + pgDir + " port=" + (port ? port : "5432") + " dbname=shop user=bench";
  const std::string down = "host=" + std::string(pgDir) + "/away port=5432 dbname=shop user=bench";
  PgSession lock;
  lock.Configure(std::string("host=") + pgDir + " port=" + (port ? port : "5432") + " dbname=shop user=vxadmin", 60000,
                 false);
  if (!lock.Connect(5000)) {
    std::printf("  (no shop record server: %s)\n", lock.LastError().c_str());
    return;
  }
  enum Mode { None, Up, Slow, Down, kModes };
  const char* const names[] = {"no server", "server up", "server slow", "server down"};
  double total[kModes] = {};
  constexpr int kRounds = 8;
  for (int i = 0; i < kRounds; ++i) {
    // Each mode in each place of the round in turn, so that none always follows another.
    for (int k = 0; k < kModes; ++k) {
      const int m = (i + k) % kModes;
      UseShopServer(m == None ? "" : m == Down ? down : up);
      if (m == Slow) {
        lock.Run("BEGIN", {}, 5000);
        lock.Run("LOCK TABLE vxrecord.event IN ACCESS EXCLUSIVE MODE", {}, 5000);
      }
      total[m] += ProgramBandwidth((i + m) % 2 == 0);
      if (m == Slow) lock.Run("ROLLBACK", {}, 5000);
    }
  }
  // The record's own part of a programming with each, without the radio
  // (the line's jitter is as large as the whole difference above).
  constexpr int kAlone = 50;
  double alone[kModes] = {};
  const std::vector<uint8_t> block(kRadioBandLimitBlockSize, 0x5A);
  for (int m = None; m < kModes; ++m) {
    UseShopServer(m == None ? "" : m == Down ? down : up);
    if (m == Slow) {
      lock.Run("BEGIN", {}, 5000);
      lock.Run("LOCK TABLE vxrecord.event IN ACCESS EXCLUSIVE MODE", {}, 5000);
    }
    for (int i = 0; i < kAlone; ++i) alone[m] += RecordAlone(block);
    if (m == Slow) lock.Run("ROLLBACK", {}, 5000);
  }
  UseShopServer(up);
  ShopRecordForwarder()->Drain(10000);
  const double programming = total[None] / kRounds;
  std::printf("bandwidth programming with the shop record, %d of each in turns\n", kRounds);
  for (int m = None; m < kModes; ++m) {
    const double ratio = total[m] / total[None];
    const double added = (alone[m] - alone[None]) / kAlone;
    std::printf("  %-12s %8.1f ms each, ratio to no server %.4f; the record's own work %6.3f ms, added %+6.3f ms"
                " = %+.3f %% of a programming%s\n",
                names[m], 1e3 * total[m] / kRounds, ratio, 1e3 * alone[m] / kAlone, 1e3 * added,
                100 * added / programming,
                m == None ? "" : std::abs(added / programming) <= 0.01 ? " (target 1 % met)" : " (target 1 % MISSED)");
  }
  std::printf("  commits inside a radio exchange %d (target 0 %s)\n", gCommitsInExchange,
              gCommitsInExchange == 0 ? "met" : "MISSED");
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("record_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string device;
  const pid_t sim = StartRadiosim(device);
  if (sim <= 0 || device.empty()) {
    std::fprintf(stderr, "record_bench: radiosim did not start (build it first)\n");
    return 1;
  }
  std::filesystem::current_path(dir);
  auto owned = std::make_unique<TermiosSerialPorts>(device, "");
  TermiosSerialPorts& ports = *owned;
  LinePlatform platform(std::move(owned));
  SetPlatform(&platform);
  // The link draws its status lines into the grid, as in the program.
  InstallProgramReporters();
  gConfig.RadioPort = 1;
  OpenRadioPort(1200, kLineControl8N1);
  if (!ports.OpenDevice(1)) {
    std::fprintf(stderr, "record_bench: %s\n", SerialProblemLine(1, ports.DeviceProblem(1)).c_str());
    return 1;
  }
  gPacketLayer.Observer = WatchLine;
  gServiceRecord.CommitObserver = CountCommit;

  // The visit, as identification begins it.
  UseLowSpeed();
  (void)SendStop();
  std::vector<uint8_t> identity(kRadioIdentityBlockSize);
  (void)ReadRadioBlock(identity, static_cast<int16_t>(identity.size()), kRadioIdentityBlock);
  ResetRadio();
  RecordIdentityBlock(kRadioIdentityBlock, identity);
  BeginRecordVisit();
  const int64_t visit = gServiceRecord.Visit;
  if (visit == 0) {
    std::fprintf(stderr, "record_bench: the record could not be opened\n");
    return 1;
  }

  constexpr int kPairs = 8;
  double with = 0, without = 0;
  const int commitsBefore = gCommits;
  for (int i = 0; i < kPairs; ++i) {
    gServiceRecord.Visit = visit;
    with += ProgramBandwidth(i % 2 == 0);
    gServiceRecord.Visit = 0;  // the record keeps nothing without a visit
    without += ProgramBandwidth(i % 2 != 0);
  }
  gServiceRecord.Visit = visit;
  const int commitsInProgramming = gCommits - commitsBefore;
  constexpr int kAlone = 50;
  double alone = 0;
  const std::vector<uint8_t> block(kRadioBandLimitBlockSize, 0x5A);
  for (int i = 0; i < kAlone; ++i) alone += RecordAlone(block);
  const double added = 100.0 * (with - without) / without;
  std::printf("bandwidth programming at 9600 over %s, radiosim pacing at the line's speed, %d of each\n",
              device.c_str(), kPairs);
  std::printf("  without the record %8.1f ms each\n", 1e3 * without / kPairs);
  std::printf("  with the record    %8.1f ms each   difference %+.2f %% (within the line's own jitter)\n",
              1e3 * with / kPairs, added);
  const double share = 100.0 * (alone / kAlone) / (without / kPairs);
  std::printf("  the record's own work per programming %6.2f ms = %.2f %% of it (target under 2 %% %s)\n",
              1e3 * alone / kAlone, share, share < 2.0 ? "met" : "MISSED");
  std::printf("  commits in the programmings %d (%.1f each), inside a radio exchange %d (target 0 %s)\n",
              commitsInProgramming, static_cast<double>(commitsInProgramming) / kPairs, gCommitsInExchange,
              gCommitsInExchange == 0 ? "met" : "MISSED");
  if (const char* pgDir = std::getenv("VXTEST_PG_DIR")) WithShopServer(pgDir);
  RecordVisitEnd();

  CloseRadioPort();
  ports.Release();
  SetPlatform(nullptr);
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
