// Why the guardian could not be started, in each language: English as the
// programs always said it, the others in their own words with the system's
// reason as it is.
#include "files/guardian_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "case_names.h"
#include "english_left.h"
#include "files/configuration.h"
#include "files/texts.h"

namespace {

struct StepCase {
  const char* name;
  GuardianStep step;
  int err;
  const char* english;  // before the system's reason
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class GuardianWords : public ::testing::TestWithParam<StepCase> {};

TEST_P(GuardianWords, EnglishAsBeforeAndEveryLanguageInItsOwnWords) {
  const StepCase& c = GetParam();
  const GuardianProblem problem{c.step, c.err};
  const std::string reason = std::strerror(c.err);
  SetLanguage(1);
  EXPECT_EQ(GuardianProblemSentence(problem), c.english + reason);
  for (int language = 2; language <= kLanguageCount; ++language) {
    SetLanguage(static_cast<uint16_t>(language));
    const std::string sentence = GuardianProblemSentence(problem);
    EXPECT_NE(sentence.find(reason), std::string::npos) << sentence;
    EXPECT_EQ(english_left::NotInTables(sentence.substr(0, sentence.find(reason)), language), std::vector<std::string>{})
        << sentence;
  }
  SetLanguage(1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, GuardianWords,
    ::testing::Values(StepCase{"SharedMemory", GuardianStep::SharedMemory, ENOMEM, "cannot share memory with the guardian: "},
                      StepCase{"Socket", GuardianStep::Socket, EMFILE, "cannot talk to the guardian: "},
                      StepCase{"Fork", GuardianStep::Fork, EAGAIN, "cannot start the guardian: "}),
    CaseName());

TEST(GuardianWords, NothingToSayWhenNothingFailed) { EXPECT_EQ(GuardianProblemSentence({}), ""); }

}  // namespace
