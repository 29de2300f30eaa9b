/*
 * Drives the serial ports through UART register reads and writes while a pseudo-terminal plays the
 * device and the test plays the radio at its master end. A test usually programs the speed and
 * format, begins an exchange, then sends, waits and reads, and ends the exchange. Besides the data
 * path, the tests cover what happens when a device is missing, busy, replaced or lost, and check
 * that waits keep their deadlines without burning processor time. The remaining tests need no
 * device: they check the line settings, the wording of problems and the decoding of marked input.
 */
#include "platform/posix/termios_serial_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <thread>

#include "files/serial_words.h"
#include "platform/posix/marked_input.h"
#include "platform/posix/termios_line_settings.h"

namespace {

// Register offsets used with this base: 0 is data, or the divisor's low byte, 1 the divisor's high
// byte, 3 line control and 5 line status, whose bit 0 says that a character is ready.
constexpr uint16_t kBase = 0x3F8;

// A pseudo-terminal: the test holds the master side, the ports open the
// slave. The slave stays open on the test's side too, so that settings can be
// read back and the pty does not hang up when the ports close it.
struct Pty {
  // A failed step returns early and leaves watcher at -1, which the tests check before use.
  // O_NONBLOCK lets reads of the master return at once when nothing has come.
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    // ptsname may reuse its buffer on the next call; the string keeps a copy, which matters where
    // a test makes a second Pty.
    slave = ptsname(master);
    watcher = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~Pty() {
    if (watcher >= 0) close(watcher);
    if (master >= 0) close(master);
  }
  int master = -1;
  int watcher = -1;
  std::string slave;
};

// Tests work with copies of the descriptors, so that one can close an end to play an unplugged
// device and set its copy to -1.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty_.master, 0);
    ASSERT_GE(pty_.watcher, 0);
    master_ = pty_.master;
    watcher_ = pty_.watcher;
    slave_ = pty_.slave;
  }
  void TearDown() override {
    // Hands the copies back before pty_ is destroyed: an end that a test closed is then -1 and is
    // not closed a second time, when its number might already belong to another file.
    pty_.master = master_;
    pty_.watcher = watcher_;
  }

  // Programs COM1 as the driver's SetBusSpeed does.
  static void Program(TermiosSerialPorts& ports, uint8_t divisor, uint8_t lineControl) {
    // Bit 0x80 turns offsets 0 and 1 into the divisor; the last write clears it, so that offset 0
    // carries data again. The speed is 115200 / divisor: 12 gives 9600 and 96 gives 1200.
    ports.Out(kBase + 3, lineControl | 0x80);
    ports.Out(kBase + 0, divisor);
    ports.Out(kBase + 1, 0);
    ports.Out(kBase + 3, lineControl);
  }

  // The settings belong to the device and not to a descriptor, so the watcher sees what the ports
  // set. After a test has closed the watcher this would return all zeros.
  termios Settings() const {
    termios t{};
    tcgetattr(watcher_, &t);
    return t;
  }

  void SendFromRadio(const std::string& bytes) const {
    // A fatal failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string ReadAtRadio() const {
    std::string got;
    char buf[256];
    // Waits up to about 100 ms for the first bytes, then returns at the first read that finds
    // nothing more. An empty result means that nothing arrived.
    for (int tries = 0; tries < 50; ++tries) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (!got.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  // Waits of a 9600 bits per second tick until a character is ready (at most
  // limit of them); the characters read.
  static std::string Receive(TermiosSerialPorts& ports, size_t want, int limit = 20000) {
    std::string got;
    for (int i = 0; i < limit && got.size() < want; ++i) {
      while ((ports.In(kBase + 5) & 1) && got.size() < want) got.push_back(static_cast<char>(ports.In(kBase)));
      // 52000 ns is about half a bit at 9600 bits per second (104167 ns), so the default limit of
      // 20000 waits gives up after roughly one second and returns what came so far.
      if (got.size() < want) ports.WaitReceive(kBase, ports.LineNowNs() + 52000);
    }
    return got;
  }

  Pty pty_;
  int master_ = -1;
  int watcher_ = -1;
  std::string slave_;
};

TEST(LineSettingsTest, LineControlGivesTheCharacterFormat) {
  // The two low bits give the data bits (2 for seven, 3 for eight), 0x08 turns parity on and 0x10
  // makes it even. So 0x1A is seven bits with even parity, 0x0A seven with odd and 0x03 eight with
  // none. The 9598 case shows a speed slightly off being taken to the standard one.
  const struct {
    uint8_t lineControl;
    unsigned speed;
    speed_t code;
    tcflag_t size;
    tcflag_t parity;
  } cases[] = {{0x1A, 1200, B1200, CS7, PARENB},
               {0x1A, 9600, B9600, CS7, PARENB},
               {0x03, 1200, B1200, CS8, 0},
               {0x0A, 9600, B9600, CS7, PARENB | PARODD},
               {0x1A, 9598, B9600, CS7, PARENB}};
  for (const auto& c : cases) {
    termios t{};
    // Starts with flags set that must not survive, since settings that were only added to the old
    // ones would leave them on.
    t.c_iflag = IXON | IXOFF | ICRNL | ISTRIP;
    t.c_cflag = CRTSCTS | CSTOPB | PARODD;
    t.c_lflag = ICANON | ECHO | ISIG;
    SetLineSettings(t, c.lineControl, c.speed);
    EXPECT_EQ(cfgetospeed(&t), c.code);
    EXPECT_EQ(cfgetispeed(&t), c.code);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity);
    EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0u) << "one stop bit, no flow control";
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
    // With these two flags the system marks a damaged character by putting 0xFF 0x00 before it and
    // doubles a genuine 0xFF. The marked input decoder relies on exactly this form.
    EXPECT_EQ(t.c_iflag, INPCK | PARMRK);
    EXPECT_EQ(t.c_lflag, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
  }
}

TEST_F(PtyTest, DivisorWritesBecomeTheDeviceSpeed) {
  TermiosSerialPorts ports(slave_, "");
  ASSERT_TRUE(ports.OpenDevice(1)) << SerialProblemLine(1, ports.DeviceProblem(1));
  // The device is already open, so each new divisor has to reach it without another opening.
  for (const auto& [divisor, speed] : {std::pair{uint8_t{96}, B1200}, std::pair{uint8_t{12}, B9600}}) {
    Program(ports, divisor, 0x1A);
    const termios t = Settings();
    EXPECT_EQ(cfgetospeed(&t), speed);
    EXPECT_EQ(t.c_iflag, INPCK | PARMRK);
  }
}

TEST_F(PtyTest, CharactersCrossTheLineBothWays) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 12, 0x1A);
  ports.BeginExchange();
  EXPECT_EQ(ports.In(kBase + 5) & 1, 0) << "the first use opens the device";
  // The literal is split because a hex escape takes in all hex digits that follow, and the zeros
  // would become part of \x04.
  for (const char c : std::string("\x04" "0021000000=?")) ports.Out(kBase, static_cast<uint8_t>(c));
  EXPECT_EQ(ReadAtRadio(), "\x04" "0021000000=?");
  SendFromRadio("\x1c" "0021");
  EXPECT_EQ(Receive(ports, 5), "\x1c" "0021");
  // 0x60 is the two transmitter-empty bits alone: bit 0 for a ready character and the error bits
  // are clear.
  EXPECT_EQ(ports.In(kBase + 5), 0x60) << "nothing more, no error";
  ports.EndExchange();
}

TEST_F(PtyTest, SevenDataBitsDropTheEighthAndAPlainFFIsNoError) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 96, 0x03);
  ASSERT_TRUE(ports.OpenDevice(1));
  ports.BeginExchange();
  SendFromRadio("\xff" "A");
  ASSERT_EQ(Receive(ports, 1), "\xff");
  // 0x61 is 0x60 plus the ready bit, for the A still waiting; the 0xFF has left no error bit
  // behind.
  EXPECT_EQ(ports.In(kBase + 5), 0x61);
  EXPECT_EQ(Receive(ports, 1), "A");
  Program(ports, 96, 0x1A);
  // 0xC1 without its top bit is 0x41, the letter A.
  SendFromRadio("\xc1");
  EXPECT_EQ(Receive(ports, 1), "A");
  ports.EndExchange();
}

// Both objects live in the same process, so the refusal has to work between two openings by one
// process too.
TEST_F(PtyTest, SecondUserOfTheDeviceIsRefusedByName) {
  TermiosSerialPorts first(slave_, "");
  ASSERT_TRUE(first.OpenDevice(1));
  TermiosSerialPorts second(slave_, "");
  EXPECT_FALSE(second.OpenDevice(1));
  EXPECT_EQ(SerialProblemLine(1, second.DeviceProblem(1)), "COM1: " + slave_ + " is in use by another program.");
  first.Release();
  EXPECT_TRUE(second.OpenDevice(1)) << "free again once the first lets go";
}

TEST_F(PtyTest, ReleasePutsTheDevicesOwnSettingsBack) {
  termios before = Settings();
  cfsetospeed(&before, B4800);
  cfsetispeed(&before, B4800);
  before.c_iflag |= ICRNL | IXON;
  before.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(tcsetattr(watcher_, TCSANOW, &before), 0);
  // Read back because a device need not keep every setting as asked; the later comparison is then
  // with what it really held.
  before = Settings();
  {
    TermiosSerialPorts ports(slave_, "");
    Program(ports, 12, 0x1A);
    ASSERT_TRUE(ports.OpenDevice(1));
    const termios during = Settings();
    // Shows that the settings did change in between; otherwise finding the old ones afterwards
    // would prove nothing.
    ASSERT_EQ(cfgetospeed(&during), B9600);
    ports.Release();
    const termios after = Settings();
    EXPECT_EQ(cfgetospeed(&after), B4800);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
  }
}

TEST_F(PtyTest, WaitsKeepTheirDeadlinesAndDoNotSpinWhenTheDeviceGoesAway) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 96, 0x1A);
  ASSERT_TRUE(ports.OpenDevice(1));
  close(watcher_);
  watcher_ = -1;
  // Closing the master is what hangs up the slave, as if the adapter had been pulled out.
  close(master_);
  master_ = -1;
  ports.BeginExchange();
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  const int64_t t0 = ports.LineNowNs();
  for (int i = 0; i < 480; ++i) {
    // Deadlines are counted from t0 and not from the end of the previous wait, so delays do not
    // add up. 480 steps of 416.5 microseconds, half a bit each at 1200 bits per second, make about
    // 0.2 seconds.
    EXPECT_FALSE(ports.WaitReceive(kBase, t0 + (i + 1) * 416500));
    EXPECT_EQ(ports.In(kBase + 5) & 1, 0);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // std::clock counts processor time, which stays well below the elapsed time when the process
  // sleeps.
  const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  ports.EndExchange();
  EXPECT_GE(wall, 480 * 416.5e-6);
  EXPECT_LT(cpu, wall) << "a hung-up device must not turn the wait into a busy loop";
  EXPECT_NE(SerialProblemLine(1, ports.DeviceProblem(1)).find("stopped working"), std::string::npos) << SerialProblemLine(1, ports.DeviceProblem(1));
}

// A device that goes away and comes back on the same path (an adapter
// plugged in again, behind a link as /dev/serial/by-id has them) is opened
// again as the next exchange begins, before any character of it, and counted.
TEST_F(PtyTest, ADeviceBackOnItsPathIsOpenedAgainAsAnExchangeBegins) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/termios-relink-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/ttyRADIO";
  ASSERT_EQ(symlink(slave_.c_str(), link.c_str()), 0);
  TermiosSerialPorts ports(link, "");
  Program(ports, 96, 0x1A);
  ASSERT_TRUE(ports.OpenDevice(1));
  EXPECT_EQ(ports.DeviceOpenings(1), 1u);
  close(watcher_);
  watcher_ = -1;
  close(master_);
  master_ = -1;
  ports.BeginExchange();
  // The device is already gone; this short exchange is where the ports have to find that out and
  // record it.
  EXPECT_FALSE(ports.WaitReceive(kBase, ports.LineNowNs() + 1000000));
  ports.EndExchange();
  EXPECT_EQ(SerialCauseWords(ports.DeviceProblem(1)), "stopped working. Unplugged?");

  Pty back;
  ASSERT_GE(back.watcher, 0);
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink(back.slave.c_str(), link.c_str()), 0);
  // Pointing the link at a new device must not open anything by itself.
  EXPECT_EQ(ports.DeviceOpenings(1), 1u) << "opened again before an exchange began";
  ports.BeginExchange();
  EXPECT_EQ(ports.DeviceOpenings(1), 2u);
  EXPECT_EQ(ports.DeviceProblem(1).cause, SerialCause::None);
  // The port is not programmed again: the character must go through on the reopened device as it
  // is.
  ports.Out(kBase, 'k');
  ports.EndExchange();
  char got = 0;
  for (int tries = 0; tries < 50 && read(back.master, &got, 1) != 1; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(got, 'k');
  ports.Release();
  // The link goes first, since rmdir removes only an empty directory.
  unlink(link.c_str());
  rmdir(dir);
}

// A wait a tenth of a second or more long is a read that waits for the
// character itself: it gives the character as it comes, in one system call
// when the read's wait is already set, and never returns before its
// deadline when nothing comes.
TEST_F(PtyTest, ALongWaitIsOneReadThatKeepsItsDeadline) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 96, 0x1A);
  ASSERT_TRUE(ports.OpenDevice(1));
  ports.BeginExchange();
  auto start = std::chrono::steady_clock::now();
  // Besides checking the deadline, this first wait leaves the read's wait set, which the call
  // count further down depends on.
  EXPECT_FALSE(ports.WaitReceive(kBase, ports.LineNowNs() + 950000000));
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.95);

  std::thread radio([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SendFromRadio("x");
  });
  const uint64_t calls = ports.ReceiveCalls();
  start = std::chrono::steady_clock::now();
  // An EXPECT and not an ASSERT, because leaving the test before the join would destroy a running
  // thread and end the process.
  EXPECT_TRUE(ports.WaitReceive(kBase, ports.LineNowNs() + 950000000));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  radio.join();
  EXPECT_LT(wall, 0.9) << "the character ends the wait";
  // The wait is as long as the first one, so nothing has to be set again and the read is the only
  // call.
  EXPECT_EQ(ports.ReceiveCalls() - calls, 1u) << "one read, its wait already set";
  EXPECT_EQ(ports.In(kBase), 'x');
  ports.EndExchange();
}

// The rest of a reply, awaited together: the characters that came in the
// meantime cost one sleep and one read, not a wait each.
TEST_F(PtyTest, CharactersAwaitedTogetherAreOneSleepAndOneRead) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 12, 0x1A);
  ASSERT_TRUE(ports.OpenDevice(1));
  ports.BeginExchange();
  const std::string reply = "\x1c" "0021000000=?01";
  std::thread radio([&] {
    for (const char c : reply) {
      SendFromRadio(std::string(1, c));
      // Characters 0.4 ms apart come faster than the 1.04 ms each that 9600 bits per second
      // allows, so the rest should have arrived by the time one sleep for all of them ends.
      std::this_thread::sleep_for(std::chrono::microseconds(400));
    }
  });
  const uint64_t calls = ports.ReceiveCalls();
  std::string got;
  // Each round asks only for what is still missing, with a fresh deadline. A wait that brings
  // nothing ends the loop, and the comparison below then fails instead of hanging.
  while (got.size() < reply.size() &&
         ports.WaitReceiveSeveral(kBase, ports.LineNowNs() + 13230000, reply.size() - got.size())) {
    while (ports.In(kBase + 5) & 1) got.push_back(static_cast<char>(ports.In(kBase)));
  }
  radio.join();
  EXPECT_EQ(got, reply);
  // A wait for each would be a ppoll and a read for each character, and more.
  EXPECT_LT(ports.ReceiveCalls() - calls, reply.size())
      << "one sleep and one read, or a few of them where the machine is slow";
  ports.EndExchange();
}

// However many characters are awaited, the sleep for them ends at the wait's
// deadline: a radio that falls silent is told at the deadline, not when all
// of them would have come.
TEST_F(PtyTest, CharactersAwaitedTogetherKeepTheDeadline) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 12, 0x1A);
  ASSERT_TRUE(ports.OpenDevice(1));
  ports.BeginExchange();
  SendFromRadio("\x1c" "00");
  // Only 3 of the 500 awaited characters come, yet the wait must report success, since something
  // is there to read.
  ASSERT_TRUE(ports.WaitReceiveSeveral(kBase, ports.LineNowNs() + 13230000, 500));
  EXPECT_EQ(Receive(ports, 3, 1), "\x1c" "00");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ports.WaitReceiveSeveral(kBase, ports.LineNowNs() + 13230000, 497));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(wall, 0.01323);
  // At 10 bits a character, 497 characters take 4970 / 9600 = 0.52 seconds; staying below 0.4
  // shows that the sleep was cut to the 13.23 ms deadline.
  EXPECT_LT(wall, 0.4) << "497 characters at 9600 bits per second would take half a second";
  ports.EndExchange();
}

TEST_F(PtyTest, ALongWaitOnADeviceThatGoesAwayKeepsItsDeadlineWithoutSpinning) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 96, 0x1A);
  ASSERT_TRUE(ports.OpenDevice(1));
  close(watcher_);
  watcher_ = -1;
  close(master_);
  master_ = -1;
  ports.BeginExchange();
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  EXPECT_FALSE(ports.WaitReceive(kBase, ports.LineNowNs() + 500000000));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  ports.EndExchange();
  EXPECT_GE(wall, 0.5);
  // Stricter than in the test of short waits: a single long sleep leaves little reason to use the
  // processor.
  EXPECT_LT(cpu, wall / 2);
  EXPECT_NE(SerialProblemLine(1, ports.DeviceProblem(1)).find("stopped working"), std::string::npos) << SerialProblemLine(1, ports.DeviceProblem(1));
}

TEST_F(PtyTest, WaitsIgnoreInputOnAPortTheProgramHasLeft) {
  Pty second;
  ASSERT_GE(second.watcher, 0);
  TermiosSerialPorts ports(slave_, second.slave);
  Program(ports, 96, 0x1A);
  ASSERT_TRUE(ports.OpenDevice(1));
  ASSERT_TRUE(ports.OpenDevice(2));
  ports.BeginExchange();
  EXPECT_EQ(ports.In(0x2F8 + 5) & 1, 0);  // the program now uses COM2
  SendFromRadio(std::string(200, 'z'));   // while COM1's device keeps talking
  const auto start = std::chrono::steady_clock::now();
  // 240 steps of 416.5 microseconds are 99.96 ms. The 200 characters waiting on COM1 must neither
  // end this wait early nor count as input for COM2.
  EXPECT_FALSE(ports.WaitReceive(0x2F8, ports.LineNowNs() + 240 * 416500));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ports.EndExchange();
  EXPECT_GE(wall, 240 * 416.5e-6);
}

TEST_F(PtyTest, AbsentDeviceBehavesAsAnEmptyUartAndSaysWhy) {
  // Two kinds of failure: a path that does not exist, and one that can be opened but is no
  // terminal.
  TermiosSerialPorts ports("/nonexistent/ttyUSB9", "/dev/null");
  ports.BeginExchange();
  ports.Out(kBase, 'x');
  // The lost character still leaves the transmitter reported as empty, so a program that polls for
  // this before sending does not hang.
  EXPECT_EQ(ports.In(kBase + 5), 0x60);
  EXPECT_EQ(SerialProblemLine(1, ports.DeviceProblem(1)),
            "COM1: cannot open /nonexistent/ttyUSB9: no such device. Is the serial adapter plugged in?");
  EXPECT_FALSE(ports.OpenDevice(2));
  EXPECT_EQ(SerialProblemLine(2, ports.DeviceProblem(2)), "COM2: /dev/null is not a serial device.");
  // The few words of the status line, after the device's name.
  EXPECT_EQ(ports.DeviceName(1), "/nonexistent/ttyUSB9");
  EXPECT_EQ(SerialCauseWords(ports.DeviceProblem(1)), "does not exist. Adapter plugged in?");
  EXPECT_EQ(SerialCauseWords(ports.DeviceProblem(2)), "is not a serial device.");
  EXPECT_EQ(SerialProblemSentence(ports.DeviceProblem(2)), "/dev/null is not a serial device.");
  ports.EndExchange();
}

// The adapter comes back under another name: the port is bound to it with
// the settings the program gave the port, and works without a restart.
TEST_F(PtyTest, APortBoundToAnotherDeviceUsesItWithItsSettings) {
  TermiosSerialPorts ports("/nonexistent/ttyUSB9", "");
  // Written while no device can be opened, so the port itself has to remember the divisor and
  // format.
  Program(ports, 12, 0x1A);
  EXPECT_FALSE(ports.CheckDevice(1));
  EXPECT_EQ(SerialCauseWords(ports.DeviceProblem(1)), "does not exist. Adapter plugged in?");
  ASSERT_TRUE(ports.BindDevice(1, slave_));
  EXPECT_EQ(ports.DeviceProblem(1).cause, SerialCause::None) << "nothing is known of the new device yet";
  // This check opens the new device and applies the remembered settings, which is why 9600 can be
  // read from it below.
  EXPECT_TRUE(ports.CheckDevice(1)) << SerialProblemLine(1, ports.DeviceProblem(1));
  EXPECT_EQ(ports.DeviceName(1), slave_);
  const termios t = Settings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  ports.BeginExchange();
  ports.Out(kBase, 'x');
  EXPECT_EQ(ReadAtRadio(), "x");
  ports.EndExchange();
}

TEST(DeviceOpenCauseTest, FitsTheStatusLine) {
  const struct {
    int err;
    const char* cause;
  } cases[] = {{EACCES, "no permission: join group dialout."},
               {EBUSY, "is in use by another program."},
               {ENOENT, "does not exist. Adapter plugged in?"},
               {EIO, "has no serial port behind it."},
               {EINVAL, "cannot be opened: Invalid argument."}};
  for (const auto& c : cases) {
    const std::string cause = SerialCauseWords(DeviceOpenProblem("/nonexistent/x", c.err));
    EXPECT_EQ(cause, c.cause);
    // The text shares the status line with the device's name, so a longer one would not fit.
    EXPECT_LE(cause.size(), 37u) << cause;
  }
}

TEST(DeviceOpenErrorTextTest, TellsTheReasonAndWhatToDo) {
  EXPECT_EQ(SerialProblemLine(2, DeviceOpenProblem("/nonexistent/x", EACCES)),
            "COM2: cannot open /nonexistent/x: permission denied. Add your user to the group dialout "
            "(sudo usermod -a -G dialout $USER), then log in again.");
  EXPECT_EQ(SerialProblemLine(1, DeviceOpenProblem("/dev/ttyS0", EBUSY)), "COM1: /dev/ttyS0 is in use by another program.");
  // The Esc in the path comes out as a question mark while the rest stays readable. EIO gives the
  // system's text here, unlike the short form for the status line.
  EXPECT_EQ(SerialProblemLine(1, DeviceOpenProblem("/dev/tty\x1b[2J", EIO)),
            "COM1: cannot open /dev/tty?[2J: Input/output error.")
      << "control bytes of a path are never sent to the terminal";
}

TEST_F(PtyTest, EchoLatencyIsMeasuredOnceEnoughCharactersCameBack) {
  TermiosSerialPorts ports(slave_, "");
  Program(ports, 12, 0x1A);
  ports.BeginExchange();
  // -1 means that too few echoes have been seen for a figure.
  EXPECT_EQ(ports.ReceiveLatencyMicros(), -1);
  for (int i = 0; i < 10; ++i) {
    ports.Out(kBase, '0');
    ASSERT_EQ(ReadAtRadio(), "0");
    // Each echo is held back 4 ms, so a figure of at least 2000 microseconds is expected. Only a
    // lower bound is tested, because a slow machine can add any amount.
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    SendFromRadio("0");
    ASSERT_EQ(Receive(ports, 1), "0");
  }
  ports.EndExchange();
  EXPECT_GE(ports.ReceiveLatencyMicros(), 2000);
}

// framing and parity are the numbers of such errors counted for this input, and want holds the
// characters with their error bits: 0x02 overrun, 0x04 parity, 0x08 framing.
struct MarkCase {
  const char* name;
  std::string bytes;
  int framing, parity;
  bool overrun;
  std::deque<DeviceChar> want;
};

// GoogleTest finds this by its name and uses it to print a case, here by its name instead of its
// raw bytes.
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class MarkedInputTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkedInputTest, DamagedCharactersCarryTheirErrorBits) {
  const MarkCase& c = GetParam();
  MarkedInputDecoder decoder;
  std::deque<DeviceChar> got;
  // The 0xFF argument is the data mask and keeps all eight bits; seven-bit input uses 0x7F.
  decoder.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.framing,
               c.parity, c.overrun, 0xFF, got);
  ASSERT_EQ(got.size(), c.want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].ch, c.want[i].ch) << i;
    EXPECT_EQ(got[i].errors, c.want[i].errors) << i;
  }
}

// A mark does not tell which error it stands for, so the counts decide. With one framing and one
// parity error, the first marked character gets 0x08 and the second 0x04; with no counts, a mark
// is taken as parity. Strings that contain a zero byte are given their length, since they would
// otherwise end at it.
INSTANTIATE_TEST_SUITE_P(
    Marks, MarkedInputTest,
    ::testing::Values(
        MarkCase{"Plain", "AB", 0, 0, false, {{'A', 0}, {'B', 0}}},
        MarkCase{"DoubledFF", std::string("\xff\xff" "A", 3), 0, 0, false, {{0xFF, 0}, {'A', 0}}},
        MarkCase{"ParityUnlessCounted", std::string("A\xff\x00" "B", 4), 0, 0, false, {{'A', 0}, {'B', 0x04}}},
        MarkCase{"FramingByCounter", std::string("\xff\x00" "B\xff\x00" "C", 6), 1, 1, false,
                 {{'B', 0x08}, {'C', 0x04}}},
        MarkCase{"Break", std::string("\xff\x00\x00", 3), 1, 0, false, {{0x00, 0x08}}},
        MarkCase{"OverrunOnFirst", "AB", 0, 0, true, {{'A', 0x02}, {'B', 0}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MarkedInputSplitTest, AMarkSplitAcrossReadsIsCompleted) {
  MarkedInputDecoder decoder;
  std::deque<DeviceChar> got;
  // The first read ends on a lone 0xFF, which could begin a mark or a doubled 0xFF. The decoder
  // has to hold it until the next Feed, where 0x00 and B complete a mark, so B carries the error
  // and C does not.
  const uint8_t first[] = {'A', 0xFF}, second[] = {0x00, 'B', 'C'};
  decoder.Feed(first, 0, 0, false, 0x7F, got);
  decoder.Feed(second, 0, 0, false, 0x7F, got);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].ch, 'B');
  EXPECT_EQ(got[1].errors, 0x04);
  EXPECT_EQ(got[2].errors, 0);
}

}  // namespace
