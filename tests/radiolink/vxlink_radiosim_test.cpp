// vxlink against radiosim on a pseudo-terminal, both as built, at the line's
// own pace and at both bus speeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "sim/codeplug.h"

// Runs the built vxlink as a child process and checks its exit code, standard output and standard
// error. For the tests that need a radio, Radiosim starts the simulator and reads its device path,
// Vxlink passes that path and the tested speed as options, and RunProgram collects what comes
// back. The other tests need no simulator: they cover devices that cannot be opened, help, usage
// errors and language. Files that vxlink is to find are written through ScratchDir before it is
// started.
extern char** environ;

namespace {

// posix_spawn does not search PATH, so both programs are named by their full path in the build
// folder.
const std::string kRadiosim = std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim";
const std::string kVxlink = std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink";

// exitCode keeps -1 when the program could not be started or was ended by a signal, a value that
// no normal exit gives.
struct Output {
  int exitCode = -1;
  std::string out, err;
};

// Runs a program to its end (killed after a minute: a hang fails the test).
Output RunProgram(const std::vector<std::string>& args) {
  int outPipe[2], errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  // argv only borrows the characters of args, so args has to stay unchanged until posix_spawn
  // returns. The closing null pointer marks the end of the list.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its own copies of the write ends. A read reports end of file only once
  // the last writer is gone, so with these open the loop below would run to its deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  Output result;
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  // Counts the pipes that have not reached end of file. Both are polled together, because a child
  // blocked on one full pipe would never finish while the parent waited on the other.
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // The one-second limit brings a silent program back to the deadline check. An interrupted poll
    // is simply tried again.
    if (poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a pipe closed with nothing left in it may report only a
      // hang-up, and the read below then returns 0 and retires it.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe stays in its slot and the other
        // keeps its index into the output strings.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // A pipe still open here means the deadline passed. SIGKILL cannot be caught, so the waitpid
  // below returns, and the exit code becomes -1.
  if (open > 0) kill(pid, SIGKILL);
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// radiosim in the background; its first line of output names its device.
class Radiosim {
 public:
  // Returns once the first line is complete, the output ends or nothing arrives for five seconds.
  // Without any output Device() stays empty, which tests can assert on before running vxlink.
  explicit Radiosim(std::vector<std::string> extra) {
    int outPipe[2];
    if (pipe(outPipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    std::vector<std::string> args = {kRadiosim, "--pace"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A failed spawn leaves the pid unspecified, so it is set back to 0, which tells the
    // destructor there is nothing to stop.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    out_ = outPipe[0];
    pollfd fd = {out_, POLLIN, 0};
    // The five seconds apply to each byte, not to the whole line. Reading single bytes stops
    // exactly at the line break.
    while (device_.find('\n') == std::string::npos && poll(&fd, 1, 5000) > 0) {
      char c = 0;
      if (read(out_, &c, 1) != 1) break;
      device_ += c;
    }
    if (!device_.empty() && device_.back() == '\n') device_.pop_back();
  }
  ~Radiosim() {
    // The check matters: kill with pid 0 would signal the test's own process group. The pipe is
    // closed only after the simulator has ended, so a late write does not hit a broken pipe.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  const std::string& Device() const { return device_; }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string device_;
};

class VxlinkRadiosimTest : public ::testing::TestWithParam<const char*> {
 protected:
  // A missing simulator skips the test, while a missing vxlink fails it.
  void SetUp() override {
    if (access(kRadiosim.c_str(), X_OK) != 0) GTEST_SKIP() << "radiosim is not built";
    ASSERT_EQ(access(kVxlink.c_str(), X_OK), 0) << "vxlink is not built";
  }
  // Options go before the command words, as in: vxlink --port DEVICE --speed 9600 --trace
  // identify.
  Output Vxlink(const Radiosim& sim, std::vector<std::string> command, bool trace = false) {
    std::vector<std::string> args = {kVxlink, "--port", sim.Device(), "--speed", GetParam()};
    if (trace) args.emplace_back("--trace");
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram(args);
  }
};

TEST_P(VxlinkRadiosimTest, IdentifyDecodesTheIdentityBlock) {
  Radiosim sim({"--model", "vx29"});
  ASSERT_FALSE(sim.Device().empty());
  ScratchDir scratch;
  // The model file is copied from the build's data folder so that the lookup has something to
  // find; the output checked below names it.
  std::ifstream models(std::string(VX_BINARY_DIR) + "/data/VX29.MDF", std::ios::binary);
  ScratchDir::WriteFile("VX29.MDF", std::string(std::istreambuf_iterator<char>(models), {}));
  const Output o = Vxlink(sim, {"identify"}, true);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("Model           VX29V1-136-5W, "), std::string::npos) << "found by the program's lookup\n" << o.out;
  EXPECT_NE(o.out.find(" (VX29.MDF)\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Serial number   " + std::string(FactorySerial(RadioModel::Vx29))), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Model code      02 07"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Version byte    31 (radio software 3, supported)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Model variant   01"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("at B62A, good"), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("-> <04>0021000000=?"), std::string::npos) << "the trace shows the stop\n" << o.err;
  EXPECT_NE(o.err.find("<- <1C>"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("too slowly"), std::string::npos) << o.err;
}

// A packet sent again after a spoilt reply is traced with which sending it
// is, in the configured language.
TEST_P(VxlinkRadiosimTest, TheTraceTellsAPacketSentAgainInTheConfiguredLanguage) {
  // Attempts are counted from 1, so the first repeat is told as number 2.
  const std::pair<int, const char*> cases[] = {{1, "  attempt 2\n"}, {2, "  intento 2\n"}, {3, "  envoi 2\n"}};
  for (const auto& [language, told] : cases) {
    ScratchDir dir;
    std::string config(211, '\0');
    // The language number is the byte at offset 209 of the configuration; the rest stays zero.
    config[209] = static_cast<char>(language);
    ScratchDir::WriteFile("VX27.CFG", config);
    Radiosim sim({"--fault", "corrupt:2"});
    ASSERT_FALSE(sim.Device().empty());
    const Output o = Vxlink(sim, {"identify"}, true);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("(BusBadChecksum)\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(told), std::string::npos) << "language " << language << "\n" << o.err;
  }
}

TEST_P(VxlinkRadiosimTest, AdapterTooSlowForNineSixHundredKeepsTheLinkAtTwelveHundredAndSaysSoOnce) {
  Radiosim sim({"--adapter-latency", "16"});
  ASSERT_FALSE(sim.Device().empty());
  const Output o = Vxlink(sim, {"identify"}, true);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("at B62A, good"), std::string::npos) << o.out;
  const size_t said = o.err.find("too slowly for 9600");
  if (std::string(GetParam()) == "9600") {
    ASSERT_NE(said, std::string::npos) << o.err;
    // The search resumes one character past the first hit, so a match here would be a second
    // notice.
    EXPECT_EQ(o.err.find("too slowly", said + 1), std::string::npos) << "once\n" << o.err;
  } else {
    EXPECT_EQ(said, std::string::npos) << o.err;
  }
  EXPECT_EQ(o.err.find("<04>002>"), std::string::npos) << "no speed command is sent\n" << o.err;
}

TEST_P(VxlinkRadiosimTest, ReadShowsTheBytesAsAHexDump) {
  Radiosim sim({"--model", "vx27"});
  const Output o = Vxlink(sim, {"read", "B600", "20"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  std::string hex, text;
  const std::string serial = FactorySerial(RadioModel::Vx27);
  for (size_t i = 0; i < serial.size(); ++i) {
    char b[4];
    // The cast keeps bytes of 80 and above from being sign-extended, which would print FFFFFF80
    // instead of 80.
    std::snprintf(b, sizeof b, " %02X", static_cast<unsigned char>(serial[i]));
    hex += (i == 8 ? " " : "") + std::string(b);
  }
  // The address and its space take 5 characters, and hex itself begins with a space, so two spaces
  // follow the address. Another extra space comes before the ninth byte.
  EXPECT_EQ(o.out.substr(0, 5 + hex.size()), "B600 " + hex) << o.out;
  // COUNT is decimal here: 16 bytes fill the line at B600 and the other 4 go on the line at B610.
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << "20 bytes: two lines\n" << o.out;
  EXPECT_EQ(o.out.substr(o.out.find('\n') + 1, 5), "B610 ");
}

TEST_P(VxlinkRadiosimTest, DumpWritesEveryBlockWithItsChecksum) {
  ScratchDir scratch;
  Radiosim sim({});
  const Output o = Vxlink(sim, {"dump", "radio.dump"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  const std::string dump = ScratchDir::ReadFile("radio.dump");
  // Ranges include both ends: B600 to B629 is hexadecimal 29 + 1, or 42 bytes.
  for (const char* heading : {"identity: B600..B629 (42 bytes), checksum", "low-port alignment: B62B..B665 (59 bytes)",
                              "band limits: B667..B692 (44 bytes), checksum"}) {
    EXPECT_NE(dump.find(heading), std::string::npos) << heading << "\n" << dump;
  }
  EXPECT_EQ(dump.find("BAD"), std::string::npos) << dump;
  EXPECT_NE(dump.find("second alignment: "), std::string::npos) << dump;
  EXPECT_NE(o.out.find("Written to radio.dump."), std::string::npos) << o.out;
}

TEST_P(VxlinkRadiosimTest, RadioThatDoesNotAnswerIsOneLineAndAFailure) {
  Radiosim sim({"--fault", "noreply:1:0"});
  const Output o = Vxlink(sim, {"identify"});
  EXPECT_EQ(o.exitCode, 1);
  // The whole of standard error is compared, so any additional line fails the test.
  EXPECT_EQ(o.err, "vxlink: " + sim.Device() +
                       ": no answer from the radio (Serial Bus Error $2 - No Acknowledge). Is the radio connected "
                       "and switched on?\n");
  EXPECT_TRUE(o.out.empty()) << o.out;
}

// The bus recovery the link tried is told before the outcome, not lost.
TEST_P(VxlinkRadiosimTest, RecoveryTriedIsToldBeforeTheFailure) {
  Radiosim sim({"--fault", "nak:1:0"});
  const Output o = Vxlink(sim, {"identify"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "vxlink: Attempting Serial Bus Recovery.\nvxlink: " + sim.Device() +
                       ": the radio link failed (Serial Bus Error $8 - Negative Acknowledge).\n");
}

// Gives test names ending in At1200 and At9600.
INSTANTIATE_TEST_SUITE_P(Speeds, VxlinkRadiosimTest, ::testing::Values("1200", "9600"),
                         [](const auto& test) { return std::string("At") + test.param; });

TEST(VxlinkTest, DeviceThatCannotBeOpenedIsOneLineAndAFailure) {
  if (access(kVxlink.c_str(), X_OK) != 0) GTEST_SKIP() << "vxlink is not built";
  const Output o = RunProgram({kVxlink, "--port", "/nonexistent/ttyUSB7", "identify"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "vxlink: cannot open /nonexistent/ttyUSB7: no such device. Is the serial adapter plugged in?\n");
  // /dev/null opens without error but is no terminal, so it reaches a different message from the
  // missing path above.
  const Output notSerial = RunProgram({kVxlink, "--port", "/dev/null", "identify"});
  EXPECT_EQ(notSerial.exitCode, 2);
  EXPECT_EQ(notSerial.err, "vxlink: /dev/null is not a serial device.\n");
}

TEST(VxlinkTest, HelpAndVersionGoToStandardOutput) {
  if (access(kVxlink.c_str(), X_OK) != 0) GTEST_SKIP() << "vxlink is not built";
  const Output version = RunProgram({kVxlink, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "vxlink (vxtool " VX_PACKAGE_VERSION ")\n");
  const Output help = RunProgram({kVxlink, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: vxlink"), std::string::npos);
  EXPECT_TRUE(help.err.empty()) << help.err;
}

TEST(VxlinkTest, UsageErrorsAreOneLineEach) {
  if (access(kVxlink.c_str(), X_OK) != 0) GTEST_SKIP() << "vxlink is not built";
  // No case names a port, so each complaint comes from the arguments alone. From FFF0, 16 bytes
  // end exactly at FFFF and the 17th runs past it. The lower-case b667 passes as an address, since
  // the complaint is about COUNT.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given (see vxlink --help)"},
      {{"write", "B600", "1"}, "unknown command write (see vxlink --help)"},
      {{"read", "B600"}, "read needs ADDRESS and COUNT, e.g. read B600 42"},
      {{"read", "G600", "1"}, "ADDRESS \"G600\" is not a hexadecimal radio address, 0000 to FFFF"},
      {{"read", "b667", "2d"}, "COUNT \"2d\" is not a decimal number (write a hexadecimal count as 0x2d)"},
      {{"read", "B600", "0"}, "COUNT is 1 or more"},
      {{"read", "FFF0", "17"}, "COUNT 17 from FFF0 runs past FFFF, the end of radio memory"},
      {{"--speed", "4800", "identify"}, "--speed is 1200 or 9600"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {kVxlink};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Output o = RunProgram(args);
    EXPECT_EQ(o.exitCode, 2) << c.message;
    EXPECT_EQ(o.err, "vxlink: " + c.message + "\n");
  }
}

// vxlink speaks the language of the configuration in its folder, as the
// program at that bench does; with none, English.
TEST(VxlinkTest, SpeaksTheConfiguredLanguage) {
  if (access(kVxlink.c_str(), X_OK) != 0) GTEST_SKIP() << "vxlink is not built";
  const struct {
    int language;
    const char* message;
  } cases[] = {
      {0, "vxlink: COUNT is 1 or more\n"},
      {1, "vxlink: COUNT is 1 or more\n"},
      {2, "vxlink: CANTIDAD es 1 o más\n"},
      {3, "vxlink: NOMBRE vaut 1 ou plus\n"},
      {99, "vxlink: COUNT is 1 or more\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // Language 0 stands for no configuration file at all; 99 is a number without a language, and
    // it too must give English.
    if (c.language != 0) {
      std::string config(211, '\0');
      config[209] = static_cast<char>(c.language);
      ScratchDir::WriteFile("VX27.CFG", config);
    }
    // A COUNT of 0 is refused without a radio, which makes it a cheap way to get a translated
    // message.
    const Output o = RunProgram({kVxlink, "read", "B600", "0"});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.err, c.message) << "language " << c.language;
  }
}

}  // namespace
