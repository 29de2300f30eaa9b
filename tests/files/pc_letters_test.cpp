// PC codes turned into UTF-8 for a terminal: the accented letters of the
// translations come out as themselves, and no code of the 256 comes out as a
// control character a terminal would act on.
#include <gtest/gtest.h>

#include <string>

#include "files/pc_letters.h"

namespace {

struct Conversion {
  uint8_t pc;
  const char* utf8;
};

class PcToUtf8Letters : public ::testing::TestWithParam<Conversion> {};

TEST_P(PcToUtf8Letters, ComeOutAsTheirLetters) {
  const std::string pc(1, static_cast<char>(GetParam().pc));
  EXPECT_EQ(pc_letters::PcToUtf8(pc), GetParam().utf8) << int(GetParam().pc);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, PcToUtf8Letters,
    ::testing::Values(Conversion{0x80, "Ç"}, Conversion{0x81, "ü"}, Conversion{0x82, "é"}, Conversion{0x83, "â"},
                      Conversion{0x84, "ä"}, Conversion{0x85, "à"}, Conversion{0x87, "ç"}, Conversion{0x88, "ê"},
                      Conversion{0x89, "ë"}, Conversion{0x8A, "è"}, Conversion{0x8B, "ï"}, Conversion{0x8C, "î"},
                      Conversion{0x90, "É"}, Conversion{0x93, "ô"}, Conversion{0x94, "ö"}, Conversion{0x96, "û"},
                      Conversion{0x97, "ù"}, Conversion{0x9A, "Ü"}, Conversion{0xA0, "á"}, Conversion{0xA1, "í"},
                      Conversion{0xA2, "ó"}, Conversion{0xA3, "ú"}, Conversion{0xA4, "ñ"}, Conversion{0xA5, "Ñ"},
                      Conversion{0xA8, "¿"}, Conversion{0xAD, "¡"},
                      // What has no letter falls back to a plain "?".
                      Conversion{0xC4, "?"}, Conversion{0xB3, "?"}, Conversion{0xF8, "?"}, Conversion{0xFF, "?"},
                      Conversion{0x86, "?"}, Conversion{0x00, "?"}, Conversion{0x07, "?"}, Conversion{0x1B, "?"},
                      Conversion{0x7F, "?"}, Conversion{0x09, "?"},
                      // Text and its line ends stay as they are.
                      Conversion{'A', "A"}, Conversion{'\\', "\\"}, Conversion{'~', "~"}, Conversion{' ', " "},
                      Conversion{'\n', "\n"}, Conversion{'\r', "\r"}));

// The letters the build turns into PC codes come back as the same UTF-8.
TEST(PcToUtf8, GivesBackTheTranslatorsText) {
  const std::string source = "Umbral de señal: ¿Continúa? Sí. Échec à l'étalonnage, reçu. Über";
  std::string pc(pc_letters::PcLength(source), '\0');
  pc_letters::ToPc(source, pc.data());
  EXPECT_EQ(pc_letters::PcToUtf8(pc), source);
}

// Whatever a record holds, what reaches the terminal has no C0 or C1
// control character but the line ends, and is whole UTF-8.
TEST(PcToUtf8, NoCodeBecomesAControlCharacter) {
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  const std::string out = pc_letters::PcToUtf8(every);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<uint8_t>(out[i]);
    if (b < 0x80) {
      EXPECT_TRUE(b == '\n' || b == '\r' || (b >= 0x20 && b < 0x7F)) << "byte " << int(b) << " at " << i;
      continue;
    }
    // Two-byte sequences only: a lead byte C2..DF, then one continuation.
    ASSERT_TRUE(b >= 0xC2 && b <= 0xDF && i + 1 < out.size()) << "byte " << int(b) << " at " << i;
    const auto next = static_cast<uint8_t>(out[++i]);
    EXPECT_EQ(next & 0xC0, 0x80) << "at " << i;
    EXPECT_FALSE(b == 0xC2 && next < 0xA0) << "a C1 control at " << i;
  }
}

}  // namespace
