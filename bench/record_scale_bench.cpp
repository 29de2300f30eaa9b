// The service record at a shop's scale: a record grown from one visit the
// tool itself wrote (the calls identification and a programming make, about
// a kilobyte a visit) to 1k, 10k, 100k and 500k visits, 25 visits a radio,
// eight years of them; at each size the time and peak memory of vxlink
// history SERIAL, report SERIAL and --json history of everything (vxlink as
// built, run as a technician runs it, its output thrown away), and the time
// of an identification's record work (the visit begun, its blocks and the
// writes cut short looked up, the visit ended), wall and processor time. Targets: history SERIAL at
// the largest size within 3 x its time at the smallest; the JSON of
// everything in time proportional to the visits; peak memory flat.
//   record_scale_bench [VISITS ...]   (default 1000 10000 100000 500000)
// A command that runs past two minutes is stopped and shown as such.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/program_reset.h"
#include "files/block_archive.h"
#include "platform/posix/line_platform.h"
#include "platform/posix/termios_serial_ports.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_memory_map.h"
#include "record/service_record.h"

extern char** environ;

namespace {

constexpr int kRadios = 20000;
constexpr int kVisitRuns = 9;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
constexpr double kCommandLimitSeconds = 120;

// One visit as identification and a bandwidth programming record it.
void RecordOneVisit(const std::vector<uint8_t>& identity) {
  RecordIdentityBlock(kRadioIdentityBlock, identity);
  std::vector<uint8_t> withChecksum = identity;
  withChecksum.push_back(ChecksumOf(identity));
  RecordIdentificationRead(kRadioIdentityBlock, withChecksum, identity.size());
  for (const auto& [address, length] : {std::pair<uint16_t, size_t>{kRadioLowPortBlock, 59},
                                        {kRadioBandVariantByte, kRadioBandLimitBlockSize}, {0xB6A0, 34}}) {
    std::vector<uint8_t> block(length, 0x5A);
    block.push_back(ChecksumOf(block));
    RecordIdentificationRead(address, block, length);
  }
  (void)BeginRecordVisit();
  std::vector<uint8_t> band(kRadioBandLimitBlockSize, 0x5A);
  RecordBlockRead(kRadioBandVariantByte, band, band.size());
  BlockArchive archive;
  archive.address = kRadioBandVariantByte;
  archive.block = band;
  archive.checksum = ChecksumOf(band);
  RecordArchiveWritten("527H041902.ARC", archive);
  std::vector<uint8_t> written = band;
  written[5] = 0x5B;
  written.push_back(ChecksumOf(written));
  band.push_back(archive.checksum);
  {
    RecordedWrite write(kRadioBandVariantByte, band, written);
    write.ReadBack(written);
    write.Verified();
  }
  RecordKeying(true);
  RecordKeying(false);
  RecordVisitEnd();
}

std::string Serial(int radio) {
  char s[16];
  std::snprintf(s, sizeof s, "5R%08d", radio);
  return s;
}

bool Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "record_scale_bench: %s\n", message ? message : "?");
  sqlite3_free(message);
  return false;
}

// Copies of the first visit and everything in it, as visits first + 1 to
// last: one radio of kRadios after the other, 500 s apart.
bool Grow(const std::string& path, int64_t first, int64_t last) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  const std::string range = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first + 1) +
                            " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(last) + ") ";
  const std::string radio = "(i % " + std::to_string(kRadios) + ")";
  const std::string when = "datetime('2018-01-01', '+' || (i * 500) || ' seconds')";
  bool ok = Exec(db, "PRAGMA synchronous = OFF") && Exec(db, "BEGIN") &&
            Exec(db, range +
                         "INSERT INTO visit(id, serial, model_code, model_number, model_description, software_version,"
                         " variant, program, program_version, host, login, started, ended)"
                         " SELECT i, CAST('5R' || printf('%08d', " + radio + ") AS BLOB), model_code, model_number,"
                         " model_description, software_version, variant, program, program_version, host, login, " +
                         when + ", " + when + " FROM visit, n WHERE visit.id = 1");
  for (const char* table : {"block_read(visit, at, address, length, bytes, checksum_ok)",
                            "block_write(visit, at, address, before, written, archive, result, read_back, finished)",
                            "keying(visit, keyed_on, keyed_off, duration_ms)", "archive(visit, at, file, sha256, address)",
                            "checksum_mismatch(visit, at, address, bytes, checksum)"}) {
    const std::string name(table, std::string(table).find('('));
    std::string columns(std::string(table).substr(name.size() + 1));
    columns.pop_back();
    std::string fromCopy;
    for (size_t at = 0, next; at < columns.size(); at = next + 2) {
      next = std::min(columns.find(", ", at), columns.size());
      const std::string c = columns.substr(at, next - at);
      fromCopy += (fromCopy.empty() ? "" : ", ") + (c == "visit" ? std::string("i") : "t." + c);
    }
    ok = ok && Exec(db, range + "INSERT INTO " + table + " SELECT " + fromCopy + " FROM n, " + name +
                            " t WHERE t.visit = 1");
  }
  // The grown pages go into the file itself, so that no later reader or
  // writer pays for moving them there.
  ok = ok && Exec(db, "COMMIT") && Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
  return ok;
}

struct Run {
  double seconds = 0;
  long peakKb = 0;
  bool stopped = false;
};

// vxlink with these arguments, its output to /dev/null.
Run Vxlink(const std::vector<std::string>& args) {
  const std::string path = std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink";
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Its own high-water mark while it runs (what wait4 gives for a child
  // also counts the parent's memory at the spawn).
  const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
  for (;;) {
    if (std::FILE* f = std::fopen(statusFile.c_str(), "r")) {
      char line[128];
      while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) run.peakKb = std::max(run.peakKb, std::atol(line + 6));
      }
      std::fclose(f);
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) break;
    if (run.seconds > kCommandLimitSeconds && !run.stopped) {
      kill(pid, SIGKILL);
      run.stopped = true;
    }
    usleep(500);
  }
  if (!run.stopped && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) std::printf("  (vxlink failed)\n");
  return run;
}

std::string Shown(const Run& r) {
  char s[64];
  if (r.stopped) std::snprintf(s, sizeof s, "  > %5.0f s  (stopped)   ", kCommandLimitSeconds);
  else if (r.peakKb == 0) std::snprintf(s, sizeof s, "%9.3f s  (too quick)", r.seconds);
  else std::snprintf(s, sizeof s, "%9.3f s %7.1f MB", r.seconds, static_cast<double>(r.peakKb) / 1024);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000, 500000};
  std::sort(sizes.begin(), sizes.end());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("record_scale_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string record = (dir / "VXTOOL.DB").string();

  LinePlatform platform(std::make_unique<TermiosSerialPorts>("", ""));
  SetPlatform(&platform);
  ResetProgramState();
  gServiceRecord.PathOverride = record;
  std::vector<uint8_t> identity(kRadioIdentityBlockSize, 0x20);
  const std::string first = Serial(1);
  std::copy(first.begin(), first.end(), identity.begin());
  identity[11] = 0x02;
  identity[12] = 0x05;
  identity[13] = 0x31;
  identity[14] = 0x01;
  RecordOneVisit(identity);
  ResetServiceRecordState();
  std::printf("the record grown from one visit of %lld bytes (the tool's own rows), %d radios\n",
              static_cast<long long>(std::filesystem::file_size(record)), kRadios);
  std::printf("%9s %24s %24s %24s %28s\n", "visits", "history SERIAL", "report SERIAL", "--json history",
              "identification");
  std::printf("%9s %24s %24s %24s %28s\n", "", "time, peak memory", "", "of everything", "least / middle, cpu");

  int64_t have = 1;
  std::vector<double> historyTimes, jsonPerVisit;
  std::vector<long> peaks;
  const std::string serial = Serial(7);
  for (const int64_t size : sizes) {
    if (size > have && !Grow(record, have, size)) return 1;
    have = std::max(have, size);
    const Run history = Vxlink({"--record", record, "history", serial});
    const Run report = Vxlink({"--record", record, "report", serial});
    const Run json = Vxlink({"--record", record, "--json", "history"});
    // The record's part of identifying radio 7 again, in this process (the
    // record opened, as at the first event of a run): the least and the
    // middle of nine, and the middle of their processor time (each commit
    // waits for the disk, which the wall time shows and the processor's
    // does not).
    std::copy(serial.begin(), serial.end(), identity.begin());
    std::vector<double> times, cpus;
    for (int i = 0; i < kVisitRuns; ++i) {
      gServiceRecord.PathOverride = record;
      const double cpu = CpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      RecordOneVisit(identity);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      cpus.push_back(CpuSeconds() - cpu);
      ResetServiceRecordState();
      ++have;
    }
    std::sort(times.begin(), times.end());
    std::sort(cpus.begin(), cpus.end());
    char identification[48];
    std::snprintf(identification, sizeof identification, "%6.1f / %6.1f ms  %5.2f ms", 1e3 * times[0],
                  1e3 * times[kVisitRuns / 2], 1e3 * cpus[kVisitRuns / 2]);
    std::printf("%9lld %24s %24s %24s %28s\n", static_cast<long long>(size), Shown(history).c_str(),
                Shown(report).c_str(), Shown(json).c_str(), identification);
    historyTimes.push_back(history.seconds);
    if (!json.stopped) jsonPerVisit.push_back(json.seconds / static_cast<double>(size));
    peaks.push_back(json.peakKb);
  }
  if (sizes.size() > 1) {
    const double historyRatio = historyTimes.back() / std::max(historyTimes.front(), 1e-6);
    std::printf("history SERIAL at %lld visits / at %lld: %.2f (target 3 %s)\n", static_cast<long long>(sizes.back()),
                static_cast<long long>(sizes.front()), historyRatio, historyRatio <= 3 ? "met" : "MISSED");
    if (jsonPerVisit.size() == sizes.size()) {
      const double jsonRatio = jsonPerVisit.back() / std::max(jsonPerVisit.front(), 1e-12);
      std::printf("--json history, time per visit at %lld / at %lld: %.2f (linear is 1)\n",
                  static_cast<long long>(sizes.back()), static_cast<long long>(sizes.front()), jsonRatio);
    } else {
      std::printf("--json history did not finish at every size\n");
    }
    const double peakRatio = static_cast<double>(peaks.back()) / static_cast<double>(std::max(peaks.front(), 1L));
    std::printf("peak memory of --json history at %lld / at %lld: %.2f (flat is 1)\n", static_cast<long long>(sizes.back()),
                static_cast<long long>(sizes.front()), peakRatio);
  }
  SetPlatform(nullptr);
  std::filesystem::remove_all(dir);
  return 0;
}
