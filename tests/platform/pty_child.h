// A child process that runs a PosixPlatform on a pseudo-terminal of its own,
// for tests that need the real terminal: the parent types into the terminal,
// reads what the child draws, looks at the terminal's settings and at how the
// child ended. The child reports events as (tag, value) byte pairs over a pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/posix/posix_platform.h"

class PtyChild {
 public:
  using Body = std::function<void(PosixPlatform&, int reportFd)>;
  using Setup = std::function<void()>;

  static void Report(int fd, char tag, uint8_t value = 0) {
    const char msg[2] = {tag, static_cast<char>(value)};
    [[maybe_unused]] const ssize_t n = write(fd, msg, 2);
  }

  ~PtyChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseMaster();
    if (report_ >= 0) close(report_);
    if (slave_ >= 0) close(slave_);
  }

  // Runs setup, then a started platform through body, in a child on a new
  // terminal of cols x rows in its usual line mode. The child reports 'R'
  // once started (or 'E' when Start failed) and ends with code 0 after body.
  bool Launch(int cols, int rows, const char* term, const Body& body, const Setup& setup = nullptr) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    int m = -1, s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) return false;
    tcgetattr(s, &cooked_);
    close(m);
    close(s);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    pid_ = forkpty(&master_, nullptr, &cooked_, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(pipeFds[0]);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      setenv("TERM", term, 1);
      if (setup) setup();
      {
        PosixPlatform platform;
        std::string error;
        if (!platform.Start(&error)) {
          Report(pipeFds[1], 'E');
          _exit(3);
        }
        Report(pipeFds[1], 'R');
        body(platform, pipeFds[1]);
        platform.Shutdown();
      }
      _exit(0);
    }
    close(pipeFds[1]);
    report_ = pipeFds[0];
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    return true;
  }

  // The next report; false when none came within timeoutMs (a hang guard).
  bool NextReport(char* tag, uint8_t* value, int timeoutMs = 5000) {
    char msg[2];
    size_t got = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < 2) {
      if (Clock::now() >= deadline) return false;
      pollfd fds[2] = {{report_, POLLIN, 0}, {master_, POLLIN, 0}};
      poll(fds, master_ >= 0 ? 2 : 1, 20);
      if (fds[1].revents != 0) DrainOutput();
      if (fds[0].revents != 0) {
        const ssize_t n = read(report_, msg + got, 2 - got);
        if (n <= 0) return false;  // the child ended
        got += static_cast<size_t>(n);
      }
    }
    *tag = msg[0];
    *value = static_cast<uint8_t>(msg[1]);
    return true;
  }

  // Waits for the next report and tells whether it is (tag, value).
  bool Expect(char tag, uint8_t value = 0) {
    char t = 0;
    uint8_t v = 0;
    return NextReport(&t, &v) && t == tag && v == value;
  }

  void Type(const std::string& bytes) { [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size()); }

  // Bytes the child has read so far (its terminal input only: it reads no
  // other file once started, signals aside), or -1.
  long BytesRead() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long value = 0;
    while (io >> key >> value) {
      if (key == "rchar:") return value;
    }
    return -1;
  }

  // Waits until the child has read at least count bytes in all.
  bool WaitForBytesRead(long count, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (BytesRead() < count) {
      if (Clock::now() >= deadline) return false;
      DrainOutput();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Reads what the child drew until it contains text.
  bool OutputContains(const std::string& text, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 20);
      DrainOutput();
    }
    return true;
  }

  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }

  // The child's wait status, or -1 when it had not ended within timeoutMs
  // (it is killed then): generous, for a sanitized build on a loaded machine.
  int Wait(int timeoutMs = 30000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        DrainOutput();
        return status;
      }
      if (Clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
      }
      DrainOutput();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  const termios& Cooked() const { return cooked_; }

  // Hangs the terminal up, as closing a terminal window does.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  std::string output_;

 private:
  using Clock = std::chrono::steady_clock;

  void DrainOutput() {
    if (master_ < 0) return;
    char buf[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      output_.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  termios cooked_{};
};
