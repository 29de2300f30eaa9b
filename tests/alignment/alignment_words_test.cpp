#include <gtest/gtest.h>

#include <string>

#include "alignment/alignment_words.h"
#include "files/configuration.h"
#include "ui/instrument_words.h"

namespace {

// The engine's English as the screen shows it: in the status lines' style,
// each part of a two-part outcome, and a text of numbers as it is.
TEST(AlignmentWords, TheScreenShowsTheEnginesEnglishInItsLanguage) {
  struct Case {
    uint16_t language;
    const char* english;
    const char* shown;
  };
  const Case cases[] = {
      {1, "within tolerance", "Within Tolerance."},
      {1, "measurement cap reached outside tolerance; value found restored",
       "Measurements Used Up, Not Aligned. Value Found Restored."},
      {1, "low-port modulation", "low-port modulation"},
      {1, "no value from 7 to 31 reaches the target", "no value from 7 to 31 reaches the target"},
      {2, "within tolerance", "Dentro de la tolerancia."},
      {2, "receive signal strength", "intensidad de se\xA4" "al recibida"},
      {3, "stopped by the technician; THE VALUE FOUND COULD NOT BE RESTORED",
       "Arr\x88t\x82 par le technicien. Valeur trouv\x82" "e NON remise."},
      {3, "after *IDN? the test set reports -113", "after *IDN? the test set reports -113"},
  };
  for (const Case& c : cases) {
    gConfig.Language = c.language;
    EXPECT_EQ(ScreenWords(c.english), c.shown) << c.english;
  }
  gConfig = ConfigRecord{};
}

// The test set's fault inside an outcome: the record keeps it in English,
// the screen shows it in its language, alone or as one part of two.
TEST(AlignmentWords, TheTestSetsFaultInAnOutcomeIsInTheScreensLanguage) {
  InstrumentProblem fault;
  fault.fault = InstrumentFault::ErrorQueued;
  fault.cause = FaultCause::ErrorAfterCommand;
  fault.command = "RFAN:FREQ 435200000 HZ";
  fault.answer = "-222,\"Data out of range\"";
  const std::string english = InstrumentProblemSentence(fault, ReasonFor::Record);
  ASSERT_EQ(english, "after RFAN:FREQ 435200000 HZ the test set reports -222,\"Data out of range\"");
  EXPECT_EQ(ScreenWords(english, fault), english);
  gConfig.Language = 2;
  EXPECT_EQ(ScreenWords(english, fault), "tras RFAN:FREQ 435200000 HZ el equipo informa -222,\"Data out of range\"");
  EXPECT_EQ(ScreenWords(english + "; value found restored", fault),
            "tras RFAN:FREQ 435200000 HZ el equipo informa -222,\"Data out of range\" Valor encontrado repuesto.");
  EXPECT_EQ(ScreenWords(english), english) << "without the fault the English is shown as it is";
  gConfig = ConfigRecord{};
}

}  // namespace
