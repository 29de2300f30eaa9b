/*
 * Checks the wording of serial port problems in three forms: a few words for the status line, a
 * full sentence for the terminal, and that sentence headed by the COM port. One table of problems
 * serves both tests: the first compares the English exactly, the second holds the other languages
 * to common rules. The language comes from the global gConfig.
 */
#include "files/serial_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/configuration.h"
#include "files/texts.h"

namespace {

struct Case {
  SerialProblem problem;
  const char* words;     // the status line's few words, English
  const char* sentence;  // the terminal's sentence, English
};

const Case kCases[] = {
    {{SerialCause::None, "/dev/ttyUSB0", "", 0}, "", ""},
    {{SerialCause::NoDevice, "", "", 0}, "no device is set for this port.", "no serial device is set for this port."},
    {{SerialCause::Missing, "/dev/ttyUSB9", "", ENOENT},
     "does not exist. Adapter plugged in?",
     "cannot open /dev/ttyUSB9: no such device. Is the serial adapter plugged in?"},
    {{SerialCause::NoPermission, "/dev/ttyS0", "dialout", EACCES},
     "no permission: join group dialout.",
     "cannot open /dev/ttyS0: permission denied. Add your user to the group dialout (sudo usermod -a -G dialout "
     "$USER), then log in again."},
    {{SerialCause::NoPermission, "/dev/ttyS0", "a-rather-long-group-name", EACCES},
     "no permission: join group a-rather-lo",
     "cannot open /dev/ttyS0: permission denied. Add your user to the group a-rather-long-group-name (sudo usermod "
     "-a -G a-rather-long-group-name $USER), then log in again."},
    {{SerialCause::InUse, "/dev/ttyS0", "", EBUSY},
     "is in use by another program.",
     "/dev/ttyS0 is in use by another program."},
    {{SerialCause::NotSerial, "/dev/null", "", 0}, "is not a serial device.", "/dev/null is not a serial device."},
    {{SerialCause::NoPort, "/dev/tty\x1b[2J", "", EIO},
     "has no serial port behind it.",
     "cannot open /dev/tty?[2J: Input/output error."},
    // A terminal takes U+009B, raw or in UTF-8, for CSI as it takes Esc [.
    {{SerialCause::NotSerial, "/dev/caf\xc3\xa9\xc2\x9b" "2J\x9b" "31m", "", 0},
     "is not a serial device.",
     "/dev/caf\xc3\xa9??2J?31m is not a serial device."},
    {{SerialCause::Lost, "/dev/ttyUSB0", "", 0},
     "stopped working. Unplugged?",
     "/dev/ttyUSB0 stopped working (was the adapter unplugged?)."},
    {{SerialCause::CannotOpen, "/dev/ttyUSB0", "", EINVAL},
     "cannot be opened: Invalid argument.",
     "cannot open /dev/ttyUSB0: Invalid argument."},
};

}  // namespace

TEST(SerialWords, EachCauseReadsAsBefore) {
  gConfig = ConfigRecord{};
  for (const Case& c : kCases) {
    EXPECT_EQ(SerialCauseWords(c.problem), c.words) << c.sentence;
    EXPECT_EQ(SerialProblemSentence(c.problem), c.sentence);
    // No problem gives an empty line, not a bare "COM2: ".
    EXPECT_EQ(SerialProblemLine(2, c.problem), *c.sentence == 0 ? std::string() : std::string("COM2: ") + c.sentence);
  }
}

TEST(SerialWords, EveryLanguageSaysEachCauseWithinTheStatusLine) {
  // Language 1 is English, which the test above covers.
  for (int language = 2; language <= kLanguageCount; ++language) {
    gConfig.Language = static_cast<uint16_t>(language);
    for (const Case& c : kCases) {
      const std::string words = SerialCauseWords(c.problem);
      const std::string sentence = SerialProblemSentence(c.problem);
      EXPECT_LE(words.size(), 37u) << language << ": " << words;
      EXPECT_EQ(words.empty(), *c.words == 0) << language << ": " << c.words;
      EXPECT_EQ(sentence.empty(), *c.sentence == 0) << language << ": " << c.sentence;
      if (*c.words != 0) {
        EXPECT_NE(words, c.words) << language << ": a translation, not the English";
      }
      // Paths with control bytes are left out, because their "?" replacements keep the path from
      // being found as written.
      if (!c.problem.path.empty() && *c.sentence != 0 && c.problem.path.find_first_of("\x1b\x9b") == std::string::npos) {
        EXPECT_NE(sentence.find(c.problem.path), std::string::npos) << language << ": " << sentence;
      }
      for (size_t i = 0; i < sentence.size(); ++i) {
        const auto ch = static_cast<unsigned char>(sentence[i]);
        EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << sentence;
        // Bytes 80 to 9F are allowed only after another byte of 80 or more, as in C3 89 for an
        // accented capital E.
        EXPECT_FALSE(ch >= 0x80 && ch < 0xA0 && (i == 0 || static_cast<unsigned char>(sentence[i - 1]) < 0x80))
            << "a C1 control: " << sentence;
        // The check above lets C2 9B through, since C2 is itself above 80, so this pair needs its
        // own check.
        EXPECT_FALSE(ch == 0xC2 && i + 1 < sentence.size() && static_cast<unsigned char>(sentence[i + 1]) < 0xA0)
            << "a C1 control in UTF-8: " << sentence;
      }
    }
  }
  // Puts English back for tests that run later in the same program.
  gConfig = ConfigRecord{};
}
