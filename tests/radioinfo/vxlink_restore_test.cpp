// vxlink restore against radiosim on a pseudo-terminal, both as built: an
// archive goes back into its radio, and another radio's archive is refused;
// and an end in the middle of any command that talks to the radio.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/block_archive.h"
#include "record/sqlite_record_store.h"

#include <sqlite3.h>
#include "scratch_dir.h"
#include "sim/codeplug.h"
#include "sim/memory_file.h"

extern char** environ;

namespace {

const std::string kRadiosim = std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim";
const std::string kVxlink = std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink";

pid_t Spawn(const std::vector<std::string>& args, int outFd, int errFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A process's stat line, or "" once it has gone: a process can end between
// the listing of /proc and the read, which then fails with ESRCH.
std::string ProcessStat(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[1024];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

// Waits until no guardian that this process adopted (as the subreaper of
// what it spawns) is left; false when one still runs after deadlineMs.
bool GuardiansGone(int deadlineMs) {
  for (int waited = 0;; waited += 10) {
    bool running = false;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = ProcessStat((e.path() / "stat").string());
      const size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(vx-guardian)") == std::string::npos) continue;
      char state = 0;
      int ppid = 0;
      if (std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &ppid) != 2 || ppid != getpid()) continue;
      if (state == 'Z') {
        waitpid(std::stoi(name), nullptr, WNOHANG);
      } else {
        running = true;
      }
    }
    if (!running) return true;
    if (waited >= deadlineMs) return false;
    usleep(10000);
  }
}

struct Result {
  int exitCode = -1;
  std::string out, err;
};

// vxlink to its end, its output through files of the scratch directory.
Result Vxlink(const std::vector<std::string>& args) {
  const int out = open("vxlink.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("vxlink.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = {kVxlink};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = Spawn(all, out, err);
  close(out);
  close(err);
  Result r;
  int status = 0;
  // A vxlink that hangs is stopped after ten seconds and reads as exit code -1.
  pid_t ended = 0;
  for (int i = 0; pid > 0 && i < 1000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
  if (pid > 0 && ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (ended == pid && WIFEXITED(status)) {
    r.exitCode = WEXITSTATUS(status);
  }
  r.out = ScratchDir::ReadFile("vxlink.out");
  r.err = ScratchDir::ReadFile("vxlink.err");
  return r;
}

// radiosim in the background on a memory file; its first line names its device.
class Radiosim {
 public:
  explicit Radiosim(const std::string& memoryFile, const std::vector<std::string>& options = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    const int log = open("radiosim.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {kRadiosim, "--memory", memoryFile};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = Spawn(args, pipeFds[1], log);
    close(pipeFds[1]);
    close(log);
    out_ = pipeFds[0];
    pollfd fd = {out_, POLLIN, 0};
    char c = 0;
    while (poll(&fd, 1, 5000) > 0 && read(out_, &c, 1) == 1 && c != '\n') device_ += c;
  }
  ~Radiosim() { Stop(); }
  // Ends it; the memory file then holds what the radio held.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    if (out_ >= 0) close(out_);
    out_ = -1;
  }
  const std::string& Device() const { return device_; }
  // Its log (standard error) so far; after Stop, its last line says how the
  // radio was left.
  static std::string Log() { return ScratchDir::ReadFile("radiosim.log"); }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string device_;
};

class VxlinkRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kRadiosim.c_str(), X_OK) != 0) GTEST_SKIP() << "radiosim is not built";
    ASSERT_EQ(access(kVxlink.c_str(), X_OK), 0) << "vxlink is not built";
    factory_ = BuildCodeplug({});
    // The radio as a programming left it: other band limits, checksums good.
    MemoryImage changed = factory_;
    WriteWord(changed, 0xB66B, 200);
    WriteWord(changed, 0xB675, 3400);
    FixChecksums(changed);
    std::string error;
    ASSERT_TRUE(SaveMemoryImage("radio.mem", changed, error)) << error;
    changed_ = changed;
  }
  // The factory band-limit block (or another) as the program archives it.
  void WriteArchive(const std::string& name, const std::string& serial, uint16_t address = 0xB667,
                    size_t length = 44) {
    BlockArchive a;
    a.model = "VX27";
    a.serial = serial;
    a.address = address;
    a.block.assign(factory_.begin() + address, factory_.begin() + address + static_cast<long>(length));
    if (address == 0xB600) std::copy_n("729H041877", 10, a.block.begin());
    a.checksum = ChecksumOf(a.block);
    a.year = 1995;
    a.month = 9;
    a.day = 1;
    const std::vector<uint8_t> bytes = EncodeBlockArchive(a);
    ScratchDir::WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  MemoryImage Memory() {
    MemoryImage m{};
    std::string error;
    EXPECT_TRUE(LoadMemoryImage("radio.mem", m, error)) << error;
    return m;
  }

  ScratchDir scratch_;
  MemoryImage factory_{}, changed_{};
};

TEST_F(VxlinkRestoreTest, PutsTheArchivedBlockBackAndVerifiesIt) {
  WriteArchive("band.ARC", FactorySerial(RadioModel::Vx27));
  Radiosim sim("radio.mem");
  ASSERT_FALSE(sim.Device().empty());
  const Result r = Vxlink({"--port", sim.Device(), "--speed", "9600", "restore", "band.ARC"});
  sim.Stop();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("restored 44 bytes at B667 and the checksum at B693; read back and verified."),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("What the radio held is kept in 527H041902_B667_"), std::string::npos) << r.out;
  const MemoryImage m = Memory();
  EXPECT_TRUE(std::equal(m.begin() + 0xB667, m.begin() + 0xB694, factory_.begin() + 0xB667));

  // The service record holds what was done: a visit of that radio with the
  // archive of what it held, the write with its bytes, and the restore.
  std::string why;
  auto store = OpenSqliteRecordForReading("VXTOOL.DB", why);
  ASSERT_TRUE(store) << why;
  const std::vector<VisitRow> visits = store->Visits(std::nullopt, "");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(std::string(visits[0].serial.begin(), visits[0].serial.end()), FactorySerial(RadioModel::Vx27));
  EXPECT_EQ(visits[0].program, "vxlink");
  EXPECT_FALSE(visits[0].ended.empty());
  VisitRecord record;
  ASSERT_TRUE(store->LoadVisit(visits[0].id, record));
  ASSERT_EQ(record.writes.size(), 1u);
  EXPECT_EQ(record.writes[0].address, 0xB667);
  EXPECT_TRUE(std::equal(record.writes[0].written.begin(), record.writes[0].written.end(), factory_.begin() + 0xB667));
  EXPECT_TRUE(std::equal(record.writes[0].before.begin(), record.writes[0].before.end(), changed_.begin() + 0xB667));
  EXPECT_EQ(record.writes[0].result, std::optional<std::string>("verified"));
  ASSERT_EQ(record.archives.size(), 1u);
  EXPECT_EQ(record.writes[0].archive, record.archives[0].file);
  ASSERT_EQ(record.restores.size(), 1u);
  EXPECT_EQ(record.restores[0].file, std::filesystem::current_path() / "band.ARC") << "named by its whole path";
  EXPECT_EQ(record.archives[0].file.front(), '/');
  EXPECT_NE(record.restores[0].outcome.find("read back and verified"), std::string::npos);
}

// The second chunk goes unanswered in all its attempts (stop, speed, the
// identity read twice, the block read, the first chunk before it): the radio
// then answers again and gets back what it held.
TEST_F(VxlinkRestoreTest, AWriteThatStopsPartWayPutsBackWhatTheRadioHeld) {
  WriteArchive("band.ARC", FactorySerial(RadioModel::Vx27));
  Radiosim sim("radio.mem", {"--verbose", "--fault", "noreply:13:5"});
  ASSERT_FALSE(sim.Device().empty());
  const Result r = Vxlink({"--port", sim.Device(), "--speed", "9600", "restore", "band.ARC"});
  sim.Stop();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("the block could not be written whole; the radio holds again what it held; restore again."),
            std::string::npos) << r.err << Radiosim::Log();
  const MemoryImage m = Memory();
  EXPECT_TRUE(std::equal(m.begin() + 0xB667, m.begin() + 0xB694, changed_.begin() + 0xB667));
  EXPECT_NE(Radiosim::Log().find("radio left with the transmitter off, 1200 bits per second, running"),
            std::string::npos) << Radiosim::Log();
}

TEST_F(VxlinkRestoreTest, WhatTheRadioHeldGoesToTheConfiguredArchiveFolder) {
  // A configuration whose archive path is "archives", as PC CONFIG saves it.
  std::string config(211, '\0');
  const std::string folder = "archives";
  config[10] = static_cast<char>(folder.size());
  config.replace(11, folder.size(), folder);
  ScratchDir::WriteFile("VX27.CFG", config);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteArchive("band.ARC", FactorySerial(RadioModel::Vx27));
  Radiosim sim("radio.mem");
  const Result r = Vxlink({"--port", sim.Device(), "restore", "band.ARC"});
  sim.Stop();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("What the radio held is kept in archives/527H041902_B667_"), std::string::npos) << r.out;
  size_t kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) kept += e.path().extension() == ".ARC" ? 1 : 0;
  EXPECT_EQ(kept, 1u);
  std::string why;
  auto store = OpenSqliteRecordForReading("archives/VXTOOL.DB", why);
  ASSERT_TRUE(store) << why;
  VisitRecord record;
  ASSERT_TRUE(store->LoadVisit(store->Visits(std::nullopt, "")[0].id, record));
  ASSERT_EQ(record.archives.size(), 1u);
  EXPECT_EQ(record.archives[0].file.rfind((std::filesystem::current_path() / folder).string() + "/527H041902_B667_", 0),
            0u) << record.archives[0].file;
}

// A record vxlink may not write is told once, with its whole reason.
TEST_F(VxlinkRestoreTest, ARecordOfANewerToolIsToldWithItsWholeReason) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("VXTOOL.DB", &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  WriteArchive("band.ARC", FactorySerial(RadioModel::Vx27));
  Radiosim sim("radio.mem");
  const Result r = Vxlink({"--port", sim.Device(), "restore", "band.ARC"});
  sim.Stop();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string told = "vxlink: Service Record NOT Kept: made by a newer version of the tool (schema 99).\n";
  ASSERT_NE(r.err.find(told), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(told), r.err.rfind(told)) << "once";
  EXPECT_EQ(r.err.find(":?"), std::string::npos) << r.err;
}

// The technician reads restore's lines in the configured language; the
// service record keeps them in English, as it keeps every outcome.
TEST_F(VxlinkRestoreTest, SpeaksTheConfiguredLanguageAndRecordsInEnglish) {
  const std::string serial = FactorySerial(RadioModel::Vx27);
  const struct {
    int language;
    std::string archiveSerial;
    int exitCode;
    std::string told, recorded;
  } cases[] = {
      {2, serial, 0, "restaurados 44 bytes en B667 y la suma de control en B693; releídos y verificados.\n",
       "restored 44 bytes at B667 and the checksum at B693; read back and verified"},
      {3, serial, 0, "44 octets restaurés en B667 et la somme de contrôle en B693 ; relus et vérifiés.\n",
       "restored 44 bytes at B667 and the checksum at B693; read back and verified"},
      {2, "999H000001", 4,
       "el archivo se tomó de la radio con número de serie 999H000001, esta radio tiene " + serial +
           "; no se ha escrito nada (--force-serial lo restaura igualmente).\n",
       "the archive was taken from the radio with serial number 999H000001, this radio has " + serial +
           "; nothing written (--force-serial restores it all the same)"},
      {3, "999H000001", 4,
       "l'archive vient de la radio de numéro de série 999H000001, cette radio a " + serial +
           " ; rien n'a été écrit (--force-serial la restaure quand même).\n",
       "the archive was taken from the radio with serial number 999H000001, this radio has " + serial +
           "; nothing written (--force-serial restores it all the same)"},
  };
  for (const auto& c : cases) {
    std::string config(211, '\0');
    config[209] = static_cast<char>(c.language);
    ScratchDir::WriteFile("VX27.CFG", config);
    std::string error;
    ASSERT_TRUE(SaveMemoryImage("radio.mem", changed_, error)) << error;
    WriteArchive("band.ARC", c.archiveSerial);
    Radiosim sim("radio.mem");
    const Result r = Vxlink({"--port", sim.Device(), "restore", "band.ARC"});
    sim.Stop();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::string& told = c.exitCode == 0 ? r.out : r.err;
    EXPECT_NE(told.find(sim.Device() + ": " + c.told), std::string::npos) << "language " << c.language << ": " << told;
    auto store = OpenSqliteRecordForReading("VXTOOL.DB", error);
    ASSERT_TRUE(store) << error;
    const std::vector<VisitRow> visits = store->Visits(std::nullopt, "");
    ASSERT_FALSE(visits.empty());
    VisitRecord record;
    ASSERT_TRUE(store->LoadVisit(visits.back().id, record));
    ASSERT_EQ(record.restores.size(), 1u);
    EXPECT_EQ(record.restores[0].outcome, c.recorded) << "language " << c.language;
  }
}

TEST_F(VxlinkRestoreTest, RefusesAnotherRadiosArchiveAndABrokenOne) {
  WriteArchive("other.ARC", "729H041877");
  WriteArchive("inside.ARC", FactorySerial(RadioModel::Vx27), 0xB600, 42);
  ScratchDir::WriteFile("broken.ARC", "VXARCHV1 but nothing else");
  Radiosim sim("radio.mem");
  const Result other = Vxlink({"--port", sim.Device(), "restore", "other.ARC"});
  const Result inside = Vxlink({"--port", sim.Device(), "restore", "inside.ARC"});
  const Result broken = Vxlink({"--port", sim.Device(), "restore", "broken.ARC"});
  const Result missing = Vxlink({"--port", sim.Device(), "restore", "missing.ARC"});
  sim.Stop();
  EXPECT_EQ(other.exitCode, 4);
  EXPECT_NE(other.err.find("serial number 729H041877, this radio has 527H041902; nothing written"),
            std::string::npos) << other.err;
  EXPECT_EQ(inside.exitCode, 4);
  EXPECT_NE(inside.err.find("block holds serial number 729H041877, this radio has 527H041902; nothing written"),
            std::string::npos) << inside.err;
  EXPECT_EQ(broken.exitCode, 3);
  EXPECT_EQ(broken.err, "vxlink: broken.ARC cannot be restored: not a radio block archive.\n");
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_EQ(missing.err, "vxlink: cannot read missing.ARC: no such file or directory.\n");
  EXPECT_TRUE(Memory() == changed_) << "nothing was written";
}

// An end asked for while the block goes out, from outside or by force: an
// end request lets the write finish and be verified, and vxlink then ends
// as the signal asked; after SIGKILL its guardian puts back what the radio
// held. Either way the block matches its checksum again.
TEST_F(VxlinkRestoreTest, AnEndDuringTheWriteLeavesTheBlockWhole) {
  const struct {
    int signal;
    bool restored;  // the archive's block, or what the radio held
  } cases[] = {{SIGTERM, true}, {SIGKILL, false}};
  // vxlink's guardian, left by vxlink, becomes ours, so that its end can be awaited.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    std::string error;
    ASSERT_TRUE(SaveMemoryImage("radio.mem", changed_, error)) << error;
    WriteArchive("band.ARC", FactorySerial(RadioModel::Vx27));
    // A slow radio: the block's chunks take most of a second to go out.
    Radiosim sim("radio.mem", {"--reply-delay", "150"});
    ASSERT_FALSE(sim.Device().empty());
    const int out = open("vxlink.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("vxlink.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Spawn({kVxlink, "--port", sim.Device(), "--trace", "restore", "band.ARC"}, out, err);
    close(out);
    close(err);
    ASSERT_GT(pid, 0);
    // The first memory write ("Y") has gone out.
    for (int i = 0; i < 1000 && ScratchDir::ReadFile("vxlink.err").find("-> <04>0059") == std::string::npos; ++i) {
      usleep(10000);
    }
    kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "ended as the signal asked: " << status;
    const MemoryImage& wanted = c.restored ? factory_ : changed_;
    const auto blockIsWanted = [&] {
      const MemoryImage m = Memory();
      return std::equal(m.begin() + 0xB667, m.begin() + 0xB694, wanted.begin() + 0xB667);
    };
    // The guardian ends its rescue a moment after vxlink; until then the
    // block may still look as it was, the chunk in flight not yet written.
    EXPECT_TRUE(GuardiansGone(20000)) << "the guardian is still running";
    sim.Stop();
    EXPECT_TRUE(blockIsWanted()) << ScratchDir::ReadFile("vxlink.err");
    if (c.restored) {
      EXPECT_NE(ScratchDir::ReadFile("vxlink.out").find("read back and verified"), std::string::npos) << ScratchDir::ReadFile("vxlink.err");
    }
  }
}

// Reading at 9600 bits per second, vxlink is ended from outside or by
// force: the radio is reset, back at 1200 and running again (by vxlink
// itself, or by its guardian after SIGKILL), never left stopped at 9600.
TEST_F(VxlinkRestoreTest, AnEndWhileReadingLeavesTheRadioReset) {
  const struct {
    std::vector<std::string> command;
    int signal;
  } cases[] = {{{"read", "0", "4096"}, SIGTERM}, {{"read", "0", "4096"}, SIGKILL}, {{"dump", "radio.txt"}, SIGHUP}};
  // vxlink's guardian, left by vxlink, becomes ours, so that its end can be awaited.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + strsignal(c.signal));
    Radiosim sim("radio.mem", {"--pace"});
    ASSERT_FALSE(sim.Device().empty());
    const int out = open("vxlink.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("vxlink.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {kVxlink, "--port", sim.Device(), "--speed", "9600", "--trace"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const pid_t pid = Spawn(args, out, err);
    close(out);
    close(err);
    ASSERT_GT(pid, 0);
    // A memory read ("y") has gone out at 9600.
    for (int i = 0; i < 1000 && ScratchDir::ReadFile("vxlink.err").find("-> <04>0079") == std::string::npos; ++i) {
      usleep(10000);
    }
    kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "ended as the signal asked: " << status;
    // vxlink resets the radio before it ends; after SIGKILL its guardian
    // does, and ends once the reset's answer has come. The radio's last line
    // then says how it was left.
    EXPECT_TRUE(GuardiansGone(20000)) << "the guardian is still running";
    sim.Stop();
    EXPECT_NE(Radiosim::Log().find("radio left with the transmitter off, 1200 bits per second, running"),
              std::string::npos) << Radiosim::Log();
    EXPECT_EQ(ScratchDir::ReadFile("vxlink.err").find("vxlink: "), std::string::npos) << "no failure told";
  }
}

// What is not an archive file is refused at once, in plain words: never
// waited on, never read without end.
TEST(VxlinkRestoreFiles, OnlyARegularFileOfAnArchivesSizeIsRead) {
  if (access(kVxlink.c_str(), X_OK) != 0) GTEST_SKIP() << "vxlink is not built";
  ScratchDir scratch;
  ASSERT_EQ(mkdir("folder.ARC", 0755), 0);
  ASSERT_EQ(mkfifo("pipe.ARC", 0644), 0);
  ScratchDir::WriteFile("large.ARC", "VXARCHV1" + std::string(100000, 'x'));
  const struct {
    const char* file;
    const char* err;
  } cases[] = {
      {"folder.ARC", "vxlink: cannot read folder.ARC: it is a directory, not a file.\n"},
      {"pipe.ARC", "vxlink: cannot read pipe.ARC: it is a FIFO, not a file.\n"},
      {"/dev/zero", "vxlink: cannot read /dev/zero: it is a device, not a file.\n"},
      {"large.ARC", "vxlink: cannot read large.ARC: it is larger than 550 bytes.\n"},
  };
  for (const auto& c : cases) {
    const Result r = Vxlink({"--port", "/nonexistent", "restore", c.file});
    EXPECT_EQ(r.exitCode, 3) << c.file;
    EXPECT_EQ(r.err, c.err) << c.file;
  }
}

}  // namespace
