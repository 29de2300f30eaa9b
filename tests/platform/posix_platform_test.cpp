#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <exception>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/posix/terminal_signals.h"
#include "pty_child.h"

namespace {

// Reports every byte the program reads as ('K', byte), until an 'x'.
void ReportKeysUntilX(PosixPlatform& p, int fd) {
  for (;;) {
    const uint8_t c = p.ReadChar();
    PtyChild::Report(fd, 'K', c);
    if (c == 'x') return;
  }
}

// As the program's entry does: an end request unwinds from the key wait,
// the terminal is given back, and the process ends as the signal would.
void WaitForever(PosixPlatform& p, int) {
  try {
    for (;;) p.ReadChar();
  } catch (const EndRequested& end) {
    p.Shutdown();
    if (end.signal != kEndedByTechnician) EndBySignal(end.signal);
  }
}

constexpr tcflag_t kInputModes = IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT;
constexpr tcflag_t kLineModes = ICANON | ECHO | ISIG | IEXTEN;

void ExpectGivenBack(const PtyChild& child) {
  const termios now = child.Settings();
  EXPECT_EQ(now.c_iflag & kInputModes, child.Cooked().c_iflag & kInputModes);
  EXPECT_EQ(now.c_lflag & kLineModes, child.Cooked().c_lflag & kLineModes);
  EXPECT_EQ(now.c_oflag, child.Cooked().c_oflag);
}

}  // namespace

TEST(PosixPlatform, KeysArriveInPcTermsAndTheTerminalIsGivenBackAtExit) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", ReportKeysUntilX));
  ASSERT_TRUE(child.Expect('R'));
  const termios raw = child.Settings();
  EXPECT_EQ(raw.c_lflag & kLineModes, 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL), 0u) << "flow control would swallow Ctrl-Q";

  child.Type("\x1bOP\x11\x1b[21;2~\r\t\x1b[Z");
  for (int want : {0, 59, 17, 0, 93, 13, 9, 0, 15}) EXPECT_TRUE(child.Expect('K', static_cast<uint8_t>(want))) << want;
  child.Type("\x1b");  // alone: it must come through on its own
  EXPECT_TRUE(child.Expect('K', 27));
  child.Type("x");
  EXPECT_TRUE(child.Expect('K', 'x'));

  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectGivenBack(child);
}

// Every signal that would end the process unasked is a request to end: the
// program unwinds (and leaves the radio safe) before it ends as it asks.
TEST(PosixPlatform, RequestsToEndGiveTheTerminalBackFirst) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGVTALRM, SIGRTMIN + 3}) {
    PtyChild child;
    ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", WaitForever));
    ASSERT_TRUE(child.Expect('R'));
    child.Signal(sig);
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    ExpectGivenBack(child);
    EXPECT_NE(child.output_.find("\x1b[?1049l"), std::string::npos) << "main screen not restored, signal " << sig;
  }
}

// A program busy elsewhere (a long radio exchange, say) never reaches a wait
// for a key: the request still ends it once the allowance it last gave has
// run out, and a repeated request does not end it sooner.
TEST(PosixPlatform, RequestsToEndABusyProgramStillGiveTheTerminalBack) {
  const struct {
    const char* what;
    std::vector<int> signals;
  } cases[] = {{"one request", {SIGTERM}}, {"a repeated request", {SIGINT, SIGTERM}}};
  for (const auto& c : cases) {
    PtyChild child;
    ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", [](PosixPlatform& p, int) {
      p.SetEndAllowanceMs(300);
      for (;;) pause();
    }));
    ASSERT_TRUE(child.Expect('R'));
    for (int sig : c.signals) child.Signal(sig);
    const int status = child.Wait(10000);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": status " << status;
    EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT) << c.what;
    ExpectGivenBack(child);
    EXPECT_NE(child.output_.find("\x1b[?1049l"), std::string::npos) << c.what;
  }
}

// Work the program still has to do once asked to end (a block write being
// finished) is done whole, whatever further requests arrive meanwhile, as
// long as it keeps within the allowance it gave.
TEST(PosixPlatform, ARepeatedRequestToEndDoesNotCutTheWorkLeft) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", [](PosixPlatform& p, int fd) {
    p.SetEndAllowanceMs(5000);
    try {
      for (;;) p.ReadChar();
    } catch (const EndRequested& end) {
      PtyChild::Report(fd, 'U');
      // Work without any key wait, through further requests.
      for (int i = 0; i < 10; ++i) p.SleepMs(50);
      PtyChild::Report(fd, 'D');
      p.Shutdown();
      EndBySignal(end.signal);
    }
  }));
  ASSERT_TRUE(child.Expect('R'));
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.Expect('U'));
  child.Signal(SIGHUP);
  child.Signal(SIGINT);
  EXPECT_TRUE(child.Expect('D')) << "a second request cut the work short";
  const int status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ExpectGivenBack(child);
}

// However often a program asked to end gives itself a new allowance (its
// radio work against a radio that stopped answering, say), it is ended
// within the limit counted from the first request.
TEST(PosixPlatform, NoAllowanceGivenAfterTheRequestKeepsTheProgramPastTheLimit) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", [](PosixPlatform& p, int fd) {
    try {
      for (;;) p.ReadChar();
    } catch (const EndRequested&) {
      PtyChild::Report(fd, 'U');
      for (;;) {
        p.SetEndAllowanceMs(60000);
        p.SleepMs(500);
      }
    }
  }));
  ASSERT_TRUE(child.Expect('R'));
  child.Signal(SIGTERM);
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(child.Expect('U'));
  const int status = child.Wait(kEndLimitMs + 15000);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  std::printf("[ figures ] ended by force %.1f s after the request (limit %d s)\n", s, kEndLimitMs / 1000);
  ASSERT_NE(status, -1) << "still running past the limit";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ExpectGivenBack(child);
}

TEST(PosixPlatform, FailuresGiveTheTerminalBack) {
  const struct {
    char key;
    int dies;
  } cases[] = {{'s', SIGSEGV}, {'t', SIGABRT}, {'a', SIGABRT}, {'f', SIGFPE}};
  for (const auto& c : cases) {
    PtyChild child;
    ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", [](PosixPlatform& p, int) {
      for (;;) {
        switch (p.ReadChar()) {
          case 's': raise(SIGSEGV); break;
          case 't': std::terminate();
          case 'a': std::abort();
          case 'f': raise(SIGFPE); break;
          default: break;
        }
      }
    }));
    ASSERT_TRUE(child.Expect('R'));
    child.Type(std::string(1, c.key));
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << c.key << " status " << status;
    EXPECT_EQ(WTERMSIG(status), c.dies) << c.key;
    ExpectGivenBack(child);
    EXPECT_NE(child.output_.find("\x1b[?1049l"), std::string::npos) << "main screen not restored after " << c.key;
  }
}

TEST(PosixPlatform, ATerminalThatGoesAwayEndsTheProgram) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", WaitForever));
  ASSERT_TRUE(child.Expect('R'));
  child.CloseMaster();
  const int status = child.Wait();
  ASSERT_NE(status, -1) << "the program kept running without its terminal";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
}

TEST(PosixPlatform, ASmallWindowAsksForALargerOneAndHoldsTheKeys) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(60, 20, "xterm-256color", ReportKeysUntilX));
  ASSERT_TRUE(child.Expect('R'));
  EXPECT_TRUE(child.OutputContains("at least 80 x 25"));
  EXPECT_TRUE(child.OutputContains("now 60 x 20"));
  const long before = child.BytesRead();
  ASSERT_GE(before, 0);
  child.Type("a");
  ASSERT_TRUE(child.WaitForBytesRead(before + 1));

  child.Resize(100, 30);
  child.Type("b");
  EXPECT_TRUE(child.Expect('K', 'b')) << "a key typed at the request reached the program";
  child.Resize(70, 25);
  EXPECT_TRUE(child.OutputContains("now 70 x 25"));
  child.Resize(80, 25);
  child.Type("x");
  EXPECT_TRUE(child.Expect('K', 'x'));
  EXPECT_TRUE(WIFEXITED(child.Wait()));
}

// The request speaks the language in use: its words come from above.
TEST(PosixPlatform, TheRequestForALargerWindowIsInTheWordsGiven) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(60, 20, "xterm-256color", [](PosixPlatform& p, int fd) {
    p.SetTooSmallWords([](int cols, int rows) {
      return std::array<std::string, 3>{"Agrandir", "Taille " + std::to_string(cols) + " x " + std::to_string(rows),
                                        "F10 termine"};
    });
    ReportKeysUntilX(p, fd);
  }));
  ASSERT_TRUE(child.Expect('R'));
  EXPECT_TRUE(child.OutputContains("Taille 60 x 20"));
  child.Resize(70, 22);
  EXPECT_TRUE(child.OutputContains("Taille 70 x 22"));
  child.Resize(80, 25);
  child.Type("x");
  EXPECT_TRUE(child.Expect('K', 'x'));
  EXPECT_TRUE(WIFEXITED(child.Wait()));
}

// A window that cannot be made larger must not hold the technician in.
TEST(PosixPlatform, F10OrCtrlCAtTheRequestForALargerWindowEndsTheProgram) {
  const struct {
    const char* what;
    const char* keys;
  } cases[] = {{"F10", "\x1b[21~"}, {"Ctrl-C", "\x03"}, {"other keys first, then F10", "ab\x1b[A\x1b[21~"}};
  for (const auto& c : cases) {
    PtyChild child;
    ASSERT_TRUE(child.Launch(80, 24, "xterm-256color", WaitForever));
    ASSERT_TRUE(child.Expect('R'));
    EXPECT_TRUE(child.OutputContains("at least 80 x 25")) << c.what;
    EXPECT_TRUE(child.OutputContains("F10 ends the program")) << c.what;
    child.Type(c.keys);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    ExpectGivenBack(child);
    EXPECT_NE(child.output_.find("\x1b[?1049l"), std::string::npos) << c.what;
  }
}

TEST(PosixPlatform, GridCodesReachTheTerminalAsGlyphsOnly) {
  PtyChild child;
  auto body = [](PosixPlatform& p, int fd) {
    const uint8_t codes[] = {7, 13, 10, 27, 0xCD, 0xC9, 0x9B, 0x00, 0xFF};
    for (int i = 0; i < 9; ++i) p.Video().Put(0, i, codes[i], 0x1E);
    p.SleepMs(1);
    PtyChild::Report(fd, 'D');
    p.ReadChar();
    p.Beep();
    p.SleepMs(1);
    PtyChild::Report(fd, 'B');
    p.ReadChar();
  };
  // No locale settings at all: the program still draws in UTF-8.
  auto noLocale = [] {
    unsetenv("LANG");
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
  };
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", body, noLocale));
  ASSERT_TRUE(child.Expect('R'));
  ASSERT_TRUE(child.Expect('D'));
  EXPECT_TRUE(child.OutputContains("\u2022\u266A\u25D9\u2190\u2550\u2554\u00A2"));
  EXPECT_EQ(child.output_.find('\a'), std::string::npos) << "a grid code reached the terminal as a bell";
  EXPECT_NE(child.output_.find("\x1b[93m"), std::string::npos) << "yellow is not the bright colour 11";
  EXPECT_NE(child.output_.find("\x1b[44m"), std::string::npos) << "no blue background";
  child.Type("k");
  ASSERT_TRUE(child.Expect('B'));
  EXPECT_TRUE(child.OutputContains("\a"));
  child.Type("k");
  EXPECT_TRUE(WIFEXITED(child.Wait()));
}

TEST(PosixPlatform, DrawingIsShownWhenTheProgramWaitsOrAsksForIt) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", [](PosixPlatform& p, int fd) {
    p.Video().Put(5, 5, 0xDB, 0x1E);
    PtyChild::Report(fd, '1');
    const timespec busy{0, 100 * 1000 * 1000};
    nanosleep(&busy, nullptr);
    p.Present();
    PtyChild::Report(fd, '2');
    for (;;) pause();  // busy elsewhere from now on: no wait shows anything
  }));
  ASSERT_TRUE(child.Expect('R'));
  ASSERT_TRUE(child.Expect('1'));
  EXPECT_EQ(child.output_.find("\u2588"), std::string::npos) << "drawn before the program waited or asked";
  ASSERT_TRUE(child.Expect('2'));
  EXPECT_TRUE(child.OutputContains("\u2588"));
}

// What the terminal already has is not sent again: a cell changed in the
// attribute the terminal writes with goes out as a cursor move and the
// character alone, another foreground as that colour alone, and nothing
// resets the attributes after an update.
TEST(PosixPlatform, AChangedCellSendsOnlyWhatTheTerminalDoesNotHave) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", [](PosixPlatform& p, int fd) {
    p.Video().SetCursorShape(0x20, 0);
    p.Video().Clear(0x1E);
    for (int col = 10; col < 30; ++col) p.Video().Put(3, col, 'A', 0x1E);
    p.Video().Put(24, 78, 0xB0, 0x1E);  // the last cell drawn
    p.Present();
    PtyChild::Report(fd, '1');
    p.ReadChar();
    p.Video().Put(5, 40, 'Z', 0x1E);
    p.Present();
    PtyChild::Report(fd, '2');
    p.ReadChar();
    p.Video().Put(6, 40, 'Y', 0x1F);
    p.Present();
    PtyChild::Report(fd, '3');
    p.ReadChar();
  }));
  ASSERT_TRUE(child.Expect('R'));
  ASSERT_TRUE(child.Expect('1'));
  ASSERT_TRUE(child.OutputContains("\u2591"));
  size_t from = child.output_.size();
  child.Type("k");
  ASSERT_TRUE(child.Expect('2'));
  ASSERT_TRUE(child.OutputContains("Z"));
  // xterm-256color: cup, then the character.
  EXPECT_EQ(child.output_.substr(from), "\x1b[6;41HZ");
  from = child.output_.size();
  child.Type("k");
  ASSERT_TRUE(child.Expect('3'));
  ASSERT_TRUE(child.OutputContains("Y"));
  // cup, setaf 15 (the background stays), the character.
  EXPECT_EQ(child.output_.substr(from), "\x1b[7;41H\x1b[97mY");
  child.Type("k");
  EXPECT_TRUE(WIFEXITED(child.Wait()));
}

TEST(PosixPlatform, MonochromeWhereTheTerminalHasNoColours) {
  const struct {
    const char* term;
    char start;
    uint8_t monochrome;
  } cases[] = {{"xterm-256color", 'R', 0}, {"xterm", 'R', 0}, {"linux", 'R', 0}, {"vt100", 'R', 1}, {"no-such-terminal", 'E', 0}};
  for (const auto& c : cases) {
    PtyChild child;
    ASSERT_TRUE(child.Launch(80, 25, c.term, [](PosixPlatform& p, int fd) { PtyChild::Report(fd, 'M', p.IsMonochrome() ? 1 : 0); }));
    ASSERT_TRUE(child.Expect(c.start)) << c.term;
    if (c.start == 'R') {
      EXPECT_TRUE(child.Expect('M', c.monochrome)) << c.term;
    }
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status)) << c.term;
    ExpectGivenBack(child);
  }
}

// A terminal that cannot place the cursor is refused as an unknown one is,
// before anything is sent to it.
TEST(TerminalRenderer, RefusesTerminalsItCannotDrawOn) {
  const struct {
    const char* term;
    const char* error;  // "" when it starts
  } cases[] = {{"dumb", "the terminal type \"dumb\" cannot place the cursor"},
               {"no-such-terminal", "the terminal type \"no-such-terminal\" is not known"},
               {"", "TERM is not set; set it to the terminal's type"},
               {nullptr, "TERM is not set; set it to the terminal's type"},
               {"xterm", ""}};
  const char* oldTerm = std::getenv("TERM");
  const std::string saved = oldTerm != nullptr ? oldTerm : "";
  const bool hadTerm = oldTerm != nullptr;
  for (const auto& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    FILE* in = fdopen(dup(slave), "r");
    FILE* out = fdopen(dup(slave), "w");
    if (c.term != nullptr) {
      setenv("TERM", c.term, 1);
    } else {
      unsetenv("TERM");
    }
    const char* shown = c.term != nullptr ? c.term : "(unset)";
    std::string error;
    {
      TerminalRenderer renderer;
      EXPECT_EQ(renderer.Start(in, out, true, &error), *c.error == '\0') << shown;
      EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
      if (*c.error != '\0') {
        std::fflush(out);
        char buf[64];
        EXPECT_LE(read(master, buf, sizeof buf), 0) << shown << ": something was sent to the terminal";
      }
    }
    std::fclose(in);
    std::fclose(out);
    close(slave);
    close(master);
  }
  if (hadTerm) setenv("TERM", saved.c_str(), 1); else unsetenv("TERM");
}

// What a library prints on stderr while the screen is up (liblxi's
// "Error: Timeout") does not land in the middle of it; once the terminal is
// given back, stderr reaches it again.
TEST(PosixPlatform, StderrStaysOffTheScreenWhileItIsDrawn) {
  PtyChild child;
  ASSERT_TRUE(child.Launch(80, 25, "xterm-256color", [](PosixPlatform& p, int fd) {
    std::fprintf(stderr, "Error: Broken pipe\n");
    std::fflush(stderr);
    p.Shutdown();
    std::fprintf(stderr, "given back\n");
    std::fflush(stderr);
    PtyChild::Report(fd, 'D');
  }));
  ASSERT_TRUE(child.Expect('R'));
  ASSERT_TRUE(child.Expect('D'));
  EXPECT_TRUE(child.OutputContains("given back"));
  EXPECT_FALSE(child.OutputContains("Broken pipe", 200));
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
