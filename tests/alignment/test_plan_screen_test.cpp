// The model's test plan as the test set screens take it: a plan that is
// there but refused is told on the status lines, in every language within
// them, and nothing is started; a model without a plan works to the
// defaults.
#include <gtest/gtest.h>

#include <string>

#include "alignment/alignment_screens.h"
#include "alignment_fixture.h"
#include "case_names.h"
#include "files/configuration.h"
#include "files/texts.h"
#include "scratch_dir.h"

namespace {

struct Case {
  int language;
  const char* status;
};
void PrintTo(const Case& c, std::ostream* os) { *os << "language " << c.language; }

class TestPlanScreenTest : public AlignmentTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TestPlanScreenTest, ARefusedPlanIsToldAndNothingStarts) {
  ScratchDir::WriteFile("VX27.PLAN.TOML", "model = \"VX27\"\n[low_port]\nduty_cycle = 4\n");
  Identify();
  SetLanguage(static_cast<uint16_t>(GetParam().language));
  EXPECT_TRUE(Run(BenchTestScreen));
  EXPECT_EQ(StatusText(), GetParam().status);
  EXPECT_GE(Beeps(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TestPlanScreenTest,
    ::testing::Values(Case{1, "Test Plan Cannot Be Used:| VX27.PLAN.TOML:3: a value is wrong"},
                      Case{2, "Plan De Prueba No Valido:| VX27.PLAN.TOML:3: valor err\xA2neo"},
                      Case{3, "Plan De Test Inutilisable:| VX27.PLAN.TOML:3 : valeur fausse"}),
    CaseName());

TEST_F(AlignmentTest, WithoutAPlanFileTheDefaultsGoOnToTheTestSet) {
  Identify();
  EXPECT_TRUE(Run(BenchTestScreen));
  EXPECT_EQ(StatusText(), std::string(Say(TextId::auto_no_test_set)) + "|" + std::string(Say(TextId::auto_not_started)));
}

}  // namespace
