// The real vx27 in tmux against radiosim, the language chosen with PC
// CONFIG's own keys: F1 on the main menu and on the low-port screen shows
// that language's own help, and never the "help in English" notice.
#include <csignal>
#include <string>
#include <vector>

#include "case_names.h"
#include "end_to_end.h"

namespace {

struct LanguageCase {
  const char* name;
  // The language field's choices on the way from English to this language.
  std::vector<std::string> choices;
  // Texts of the screens on the way, in the language.
  const char* signOn;
  const char* mainMenuLine;
  const char* serviceMenu;
  const char* alignmentMenu;
  const char* lowPortScreen;
  // A line of each help topic, and the notice that must not show.
  const char* mainMenuHelp;
  const char* lowPortHelp;
  const char* englishNotice;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

const LanguageCase kLanguages[] = {
    {"Spanish", {"Español"}, "Pulse una tecla para continuar", "F2  - SERVICIO", "MENU DE SERVICIO",
     "MENU DE AJUSTE", "TX DESACTIVADO", "ajuste e información de las radios VX27",
     "Esta pantalla fija el nivel de modulación", "No hay ayuda en"},
    {"French", {"Español", "Français"}, "Appuyez sur une touche pour continuer", "F2  - SERVICE",
     "MENU SERVICE", "MENU D'ALIGNEMENT", "EMISSION COUPEE", "alignement et informations des radios VX27",
     "Cet écran règle le niveau de modulation", "Pas d'aide en"},
};

class HelpLanguageEndToEnd : public ::testing::TestWithParam<LanguageCase> {
 protected:
  void SetUp() override {
    if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(e_.StartRadio()) << e_.RadioLog();
    ASSERT_TRUE(e_.StartProgram());
  }
  // A screen may still change after it shows (the low-port screen reads the
  // radio): the key again while stillShowing is on the screen.
  void PressUntil(const std::string& key, const std::string& text, const std::string& stillShowing = "") {
    ASSERT_TRUE(e_.PressUntil(key, text, stillShowing)) << key << " for \"" << text << "\"\n" << e_.Screen();
  }
  void ExpectHelpShowing(const std::string& line, const std::string& notice) {
    const std::string screen = e_.Screen();
    EXPECT_NE(screen.find(line), std::string::npos) << screen;
    EXPECT_EQ(screen.find(notice), std::string::npos) << screen;
  }
  EndToEnd e_;
};

TEST_P(HelpLanguageEndToEnd, F1ShowsTheChosenLanguagesHelp) {
  const LanguageCase& c = GetParam();
  ASSERT_TRUE(e_.WaitForText("CONFIGURE COMPUTER")) << e_.Screen();
  PressUntil("F3", "LANGUAGE.");
  ASSERT_TRUE(e_.TabToFieldOf("LANGUAGE.")) << e_.Screen();
  for (const std::string& choice : c.choices) PressUntil("Up", choice);
  PressUntil("F10", "F3  - CONFIG");
  PressUntil("F10", c.signOn);
  PressUntil("Space", c.mainMenuLine);
  PressUntil("F1", c.mainMenuHelp, c.mainMenuLine);
  ExpectHelpShowing(c.mainMenuHelp, c.englishNotice);

  PressUntil("F10", c.mainMenuLine);
  PressUntil("F2", c.serviceMenu);
  PressUntil("F2", c.alignmentMenu);
  PressUntil("F4", c.lowPortScreen);
  PressUntil("F1", c.lowPortHelp, c.lowPortScreen);
  ExpectHelpShowing(c.lowPortHelp, c.englishNotice);

  e_.Signal(SIGTERM);
  ASSERT_TRUE(e_.WaitForProgramEnd()) << e_.Screen();
  ASSERT_TRUE(e_.StopRadio());
  EXPECT_NE(e_.RadioLog().find("radio left with the transmitter off, 1200 bits per second, running"), std::string::npos)
      << e_.RadioLog();
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpLanguageEndToEnd, ::testing::ValuesIn(kLanguages), CaseName());

}  // namespace
