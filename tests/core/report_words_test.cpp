// The record's English in the reports' words: a bench test line by its parts,
// an alignment's name, unit and outcome as the alignment screens say them,
// and in English, or where no table has the words, the record's own text.
#include <gtest/gtest.h>

#include <string>

#include "core/report_words.h"
#include "files/configuration.h"
#include "files/texts.h"

namespace {

struct WordsCase {
  int language;
  std::string english, expected;  // expected in PC codes
};

class ReportWordsTest : public ::testing::TestWithParam<WordsCase> {
 protected:
  void TearDown() override { gConfig = ConfigRecord{}; }
};

TEST_P(ReportWordsTest, SaysTheRecordsEnglishInTheLanguage) {
  gConfig.Language = static_cast<uint16_t>(GetParam().language);
  EXPECT_EQ(ReportWords(GetParam().english), GetParam().expected) << GetParam().english;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportWordsTest,
    ::testing::Values(
        WordsCase{1, "bench test RF power 420.100 MHz", "bench test RF power 420.100 MHz"},
        WordsCase{1, "within tolerance", "within tolerance"},
        WordsCase{2, "bench test RF power 420.100 MHz", "potencia RF 420.100 MHz"},
        WordsCase{3, "bench test FM deviation 403.100 MHz", "excursion FM 403.100 MHz"},
        WordsCase{2, "bench test signal strength 435.100 MHz at -110.0 dBm", "intensidad se\xA4" "al 435.100 MHz a -110.0 dBm"},
        WordsCase{3, "bench test signal strength 435.100 MHz at -90.0 dBm", "force du signal 435.100 MHz \x85 -90.0 dBm"},
        // Not the form of a bench test line: as recorded.
        WordsCase{2, "bench test RF power", "bench test RF power"},
        WordsCase{2, "bench test 420.100 MHz", "bench test 420.100 MHz"},
        WordsCase{2, "low-port modulation", "modulaci\xA2n del puerto bajo"},
        WordsCase{3, "counts", "points"},
        WordsCase{2, "kHz", "kHz"},
        WordsCase{2, "reading plus one stored, generator at -110.0 dBm", "Lectura m\xA0s uno guardada, generador a -110.0 dBm."},
        // An outcome of parts has the words of each, a whole the screens know stays whole.
        WordsCase{2, "set to the plan's voltage; no programmable supply, the radio's warning not checked",
                  "Fijado a la tensi\xA2n del plan. Sin fuente programable, aviso de la radio sin comprobar."},
        WordsCase{3, "within tolerance; value found restored", "Dans la tol\x82rance. Valeur trouv\x82" "e remise."},
        WordsCase{2, "the radio holds a value above 31; nothing written", "Valor en la radio sobre 31: nada."},
        WordsCase{2, "a fault of the test set; value found restored", "a fault of the test set Valor encontrado repuesto."},
        WordsCase{2, "a fault of the test set", "a fault of the test set"}));

}  // namespace
