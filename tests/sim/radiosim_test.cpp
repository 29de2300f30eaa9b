#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sim/codeplug.h"
#include "sim_test_talk.h"

namespace {

const std::string kRadiosim = std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim";
const std::string kStop = "\x04" "0021000000=?";

struct Finished {
  int exitCode = -1;
  std::string stdoutText, stderrText;
};

// radiosim as a child process; its first output line is the terminal path.
class Radiosim {
 public:
  explicit Radiosim(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      std::vector<char*> argv = {const_cast<char*>(kRadiosim.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kRadiosim.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Radiosim() {
    if (pid_ > 0) Stop();
  }

  // The first line of output, or "" when none comes within 30 s (a
  // sanitized build on a loaded machine starts slowly).
  std::string FirstLine() {
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0 || read(out_, &c, 1) != 1) return "";
      line.push_back(c);
    }
    line.pop_back();
    return line;
  }

  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }

  Finished Stop(int signal = SIGTERM) {
    Finished f;
    // A pid of 0 or below would signal a whole group or every process.
    if (pid_ <= 0) return f;
    kill(pid_, signal);
    int status = 0;
    // Its last words come after the signal: up to 30 s for them.
    for (int i = 0; i < 3000 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    } else {
      f.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_ = -1;
    f.stdoutText = Drain(out_);
    f.stderrText = Drain(err_);
    return f;
  }

 private:
  static std::string Drain(int fd) {
    std::string s;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<size_t>(n));
    close(fd);
    return s;
  }
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

// The PC side of the terminal, raw, 7 data bits, even parity.
class PtyClient {
 public:
  explicit PtyClient(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {}
  ~PtyClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }

  void SetSpeed(speed_t speed) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    t.c_cflag |= CS7 | PARENB | CREAD | CLOCAL;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd_, TCSANOW, &t);
  }

  // Sends the request one character after the other's echo, then reads up
  // to replyLength characters, giving up after waitMs of silence. An echo
  // always comes back on a live line, so it is waited for longer than the
  // silence that tells no reply: a loaded machine can be slow to deliver it.
  Heard Exchange(const std::string& request, size_t replyLength, int waitMs = 3000) {
    Heard h;
    for (char c : request) {
      if (write(fd_, &c, 1) != 1) return h;
      char e;
      if (!ReadOne(e, std::max(waitMs, kEchoWaitMs))) return h;
      h.echo.push_back(e);
    }
    char r;
    while (h.reply.size() < replyLength && ReadOne(r, waitMs)) {
      h.reply.push_back(ReceivedChar{static_cast<uint8_t>(r), 0, 0});
    }
    return h;
  }

  // Sends the request in one write, so that its characters follow each
  // other on the line as closely as the speed allows, whatever the machine's
  // load; then takes the echo and up to replyLength characters after it.
  Heard ExchangeInOneWrite(const std::string& request, size_t replyLength, int waitMs) {
    Heard h;
    if (write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return h;
    char c;
    while (h.echo.size() < request.size() && ReadOne(c, kEchoWaitMs)) h.echo.push_back(c);
    while (h.reply.size() < replyLength && ReadOne(c, waitMs)) {
      h.reply.push_back(ReceivedChar{static_cast<uint8_t>(c), 0, 0});
    }
    return h;
  }

 private:
  bool ReadOne(char& c, int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, waitMs) > 0 && read(fd_, &c, 1) == 1;
  }
  static constexpr int kEchoWaitMs = 30000;
  int fd_;
};

class RadiosimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kRadiosim.c_str(), X_OK) != 0) GTEST_SKIP() << "radiosim is not built: " << kRadiosim;
  }
};

TEST_F(RadiosimTest, PrintsItsTerminalThenEchoesAndAnswersAStopRequest) {
  Radiosim sim({});
  const std::string path = sim.FirstLine();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  PtyClient pc(path);
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B1200);
  const Heard h = pc.Exchange(kStop, 13);
  EXPECT_EQ(h.echo, kStop);
  EXPECT_EQ(h.ReplyText(), "\x1C" "0021000000=?");
  const Finished f = sim.Stop();
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_NE(f.stderrText.find("stopped"), std::string::npos);
}

TEST_F(RadiosimTest, ReadsTheChosenModelAtBothSpeeds) {
  Radiosim sim({"--model", "vx29", "--blank-serial"});
  PtyClient pc(sim.FirstLine());
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B1200);
  Heard h = pc.Exchange(RequestChars(kOpRead, 16, kIdentityAddress), 2 * 16 + 13);
  std::vector<uint8_t> b = h.ReplyBytes();
  ASSERT_EQ(b.size(), 22u);
  EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 16), "          ");
  EXPECT_EQ(b[6 + 12], 0x07);

  ASSERT_EQ(pc.Exchange(RequestChars(kOpSpeed, 2, 0, {0x00, 0x30}), 13).reply.size(), 13u);
  pc.SetSpeed(B9600);
  h = pc.Exchange(RequestChars(kOpRead, 2, 0xB60E), 17);
  b = h.ReplyBytes();
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(b[6], 0x01);
}

// SIGUSR2 pulls the adapter out: the PC's terminal hangs up, and the path
// behind --link leads to a new one with another radio on it, at power-on.
TEST_F(RadiosimTest, APulledAdapterComesBackBehindItsLinkWithAnotherRadio) {
  char dir[] = "/tmp/radiosim-link-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/ttyRADIO";
  Radiosim sim({"--link", link});
  ASSERT_EQ(sim.FirstLine(), link);
  char first[256] = {};
  ASSERT_GT(readlink(link.c_str(), first, sizeof first - 1), 0);
  PtyClient before(link);
  ASSERT_TRUE(before.Ok());
  before.SetSpeed(B1200);
  ASSERT_EQ(before.Exchange(kStop, 13).reply.size(), 13u);

  sim.Signal(SIGUSR2);
  char now[256] = {};
  for (int i = 0; i < 200; ++i) {
    std::fill(std::begin(now), std::end(now), 0);
    if (readlink(link.c_str(), now, sizeof now - 1) > 0 && std::string(now) != first) break;
    usleep(10000);
  }
  ASSERT_NE(std::string(now), std::string(first)) << "the link still leads to the old terminal";
  EXPECT_TRUE(before.Exchange(kStop, 13, 300).reply.empty()) << "the old terminal still answers";

  PtyClient after(link);
  ASSERT_TRUE(after.Ok());
  after.SetSpeed(B1200);
  const std::vector<uint8_t> b = after.Exchange(RequestChars(kOpRead, 11, kIdentityAddress), 2 * 11 + 13).ReplyBytes();
  ASSERT_EQ(b.size(), 17u);
  EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 16), "BACK000001");
  const Finished f = sim.Stop();
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_NE(f.stderrText.find("plugged back"), std::string::npos) << f.stderrText;
  EXPECT_NE(access(link.c_str(), F_OK), 0) << "the link is left behind";
  rmdir(dir);
}

// Radios swapped in are numbered from --others-from on, one more each time,
// so that a driver starting radiosim again on the same memory never puts a
// serial number on the line that an earlier radio had.
TEST_F(RadiosimTest, SwappedRadiosAreNumberedFromOthersFrom) {
  Radiosim sim({"--others-from", "41"});
  PtyClient pc(sim.FirstLine());
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B1200);
  for (const char* serial : {"SWAP000041", "SWAP000042"}) {
    sim.Signal(SIGUSR1);
    std::string seen;
    for (int i = 0; i < 100 && seen != serial; ++i) {
      usleep(10000);
      const std::vector<uint8_t> b = pc.Exchange(RequestChars(kOpRead, 11, kIdentityAddress), 2 * 11 + 13).ReplyBytes();
      if (b.size() == 17u) seen.assign(b.begin() + 6, b.begin() + 16);
    }
    EXPECT_EQ(seen, serial);
  }
  EXPECT_EQ(sim.Stop().exitCode, 0);
}

TEST_F(RadiosimTest, WrongSpeedOnThePcSideGetsTheEchoButNoReply) {
  Radiosim sim({});
  PtyClient pc(sim.FirstLine());
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B9600);
  // Sent one character per echo, the gaps between characters would be the
  // machine's own and could leave the radio a frame it reads as a request.
  const Heard h = pc.ExchangeInOneWrite(kStop, 13, 1500);
  EXPECT_EQ(h.echo, kStop);
  EXPECT_TRUE(h.reply.empty()) << h.ReplyText();
}

TEST_F(RadiosimTest, PacedExchangeTakesAtLeastTheLinesOwnTime) {
  Radiosim sim({"--pace"});
  PtyClient pc(sim.FirstLine());
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B1200);
  const auto start = std::chrono::steady_clock::now();
  // In one write, and a long wait for a reply that is sure to come: the
  // characters' timing is then the radio's, whatever the machine's load.
  const Heard h = pc.ExchangeInOneWrite(kStop, 13, 10000);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(h.reply.size(), 13u);
  // 26 characters of 10 bits at 1200 bits per second.
  EXPECT_GE(ms, 26 * 10 * 1000.0 / 1200 - 1);
}

// A PC that ends right after the reset's reply (a program ended by a
// signal) closes the line with nothing more on it: the radio's last words
// still tell the reset carried out.
TEST_F(RadiosimTest, TheLastLineTellsAResetThatWasTheLastRequest) {
  Radiosim sim({"--pace"});
  {
    PtyClient pc(sim.FirstLine());
    ASSERT_TRUE(pc.Ok());
    pc.SetSpeed(B1200);
    // Each request as above: one write, a long wait for the sure reply.
    ASSERT_EQ(pc.ExchangeInOneWrite(kStop, 13, 10000).reply.size(), 13u);
    ASSERT_EQ(pc.ExchangeInOneWrite(RequestChars(kOpSpeed, 2, 0, {0x00, 0x30}), 13, 10000).reply.size(), 13u);
    pc.SetSpeed(B9600);
    ASSERT_EQ(pc.ExchangeInOneWrite(RequestChars(kOpReset, 0, 0), 13, 10000).reply.size(), 13u);
  }
  const Finished f = sim.Stop();
  EXPECT_NE(f.stderrText.find("radio left with the transmitter off, 1200 bits per second, running"),
            std::string::npos)
      << f.stderrText;
}

TEST_F(RadiosimTest, FaultOptionsReachTheRadio) {
  Radiosim sim({"--fault", "nak:1", "--fault", "noreply:2"});
  PtyClient pc(sim.FirstLine());
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B1200);
  const std::vector<uint8_t> nak = pc.Exchange(kStop, 15).ReplyBytes();
  ASSERT_EQ(nak.size(), 7u);
  EXPECT_EQ(nak[1], kNakOpcode);
  EXPECT_TRUE(pc.Exchange(kStop, 13, 1500).reply.empty());
  EXPECT_EQ(pc.Exchange(kStop, 13).ReplyText(), "\x1C" "0021000000=?");
  const Finished f = sim.Stop();
  EXPECT_NE(f.stderrText.find("nak from request 1"), std::string::npos) << f.stderrText;
}

TEST_F(RadiosimTest, ApartAndPointerOptionsChangeTheRadiosMemory) {
  Radiosim sim({"--apart", "band-limits", "--pointer", "scratch=B600", "--fault", "short:2"});
  PtyClient pc(sim.FirstLine());
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B1200);
  const std::vector<uint8_t> scratch = pc.Exchange(RequestChars(kOpRead, 3, 0xF01B), 19).ReplyBytes();
  ASSERT_EQ(scratch.size(), 9u);
  EXPECT_EQ(scratch[6], 0xB6);
  EXPECT_EQ(scratch[7], 0x00);
  EXPECT_EQ(pc.Exchange(RequestChars(kOpRead, 3, 0xB600), 17).ReplyBytes().size(), 8u) << "short by one byte";
  const Finished f = sim.Stop();
  EXPECT_NE(f.stderrText.find("band-limits block does not match its checksum"), std::string::npos) << f.stderrText;
  EXPECT_NE(f.stderrText.find("pointer scratch aimed at B600"), std::string::npos) << f.stderrText;
}

TEST_F(RadiosimTest, MemoryFileKeepsWritesAcrossRuns) {
  char dir[] = "/tmp/radiosim_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/radio.bin";
  {
    Radiosim sim({"--memory", file});
    PtyClient pc(sim.FirstLine());
    ASSERT_TRUE(pc.Ok());
    pc.SetSpeed(B1200);
    ASSERT_EQ(pc.Exchange(RequestChars(kOpWrite, 2, 0xB648, {0x00, 0x1D}), 13).reply.size(), 13u);
    EXPECT_EQ(sim.Stop(SIGINT).exitCode, 0);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(image.size(), 65536u);
  EXPECT_EQ(static_cast<uint8_t>(image[0xB648]), 0x1D);
  {
    Radiosim sim({"--memory", file});
    PtyClient pc(sim.FirstLine());
    ASSERT_TRUE(pc.Ok());
    pc.SetSpeed(B1200);
    const std::vector<uint8_t> b = pc.Exchange(RequestChars(kOpRead, 2, 0xB648), 17).ReplyBytes();
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b[6], 0x1D);
  }
  std::remove(file.c_str());
  rmdir(dir);
}

TEST_F(RadiosimTest, VerboseLogTellsKeyingOnFromKeyingOff) {
  Radiosim sim({"--verbose"});
  PtyClient pc(sim.FirstLine());
  ASSERT_TRUE(pc.Ok());
  pc.SetSpeed(B1200);
  pc.Exchange(kStop, 13);
  pc.Exchange(RequestChars(0x4C, 2, 0, {0x00, 0x01}), 13);
  pc.Exchange(RequestChars(0x4C, 2, 0, {0x00, 0x81}), 13);
  const Finished f = sim.Stop();
  const size_t on = f.stderrText.find(": key on, ");
  const size_t off = f.stderrText.find(": key off, ");
  ASSERT_NE(on, std::string::npos) << f.stderrText;
  ASSERT_NE(off, std::string::npos) << f.stderrText;
  EXPECT_LT(on, off);
}

TEST_F(RadiosimTest, VersionIsTheToolSetsOwn) {
  Radiosim sim({"--version"});
  EXPECT_EQ(sim.FirstLine(), "radiosim (vxtool " VX_PACKAGE_VERSION ")");
}

TEST_F(RadiosimTest, BadCommandLinesFailWithOneClearLine) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--model", "vx28"}, {"--fault", "nack"}, {"--frobnicate"}, {"--memory"}, {"--apart", "serial"},
           {"--pointer", "scratch"}, {"--pointer", "stack=B600"}, {"--pointer", "scratch=1B600"}}) {
    Radiosim sim(args);
    EXPECT_EQ(sim.FirstLine(), "");
    const Finished f = sim.Stop();
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_EQ(f.stderrText.rfind("radiosim: ", 0), 0u) << f.stderrText;
    EXPECT_EQ(std::count(f.stderrText.begin(), f.stderrText.end(), '\n'), 1);
  }
  Radiosim help({"--help"});
  EXPECT_NE(help.FirstLine().find("Usage: radiosim"), std::string::npos);
  // Left to end by itself: a signal now would cut the help's last buffer off.
  const Finished f = help.Stop(0);
  for (const char* option : {"--fault", "--apart", "--pointer", "short", "stale", "duplicate"}) {
    EXPECT_NE(f.stdoutText.find(option), std::string::npos) << option;
  }
}

}  // namespace
