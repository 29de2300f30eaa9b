// The guardian process once the program is gone: it runs the rescue with
// the last radio state and the last test set state kept, when it holds a
// device or has a test set to put back, and not at all otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "platform/posix/guardian_process.h"
#include "scratch_dir.h"

namespace {

struct RescueCase {
  const char* name;
  bool device;   // the program handed it a device
  bool testSet;  // the program left a test set to put back
  bool rescued;
  const char* told;  // what the rescue saw: the radio state, then the test set's
};
void PrintTo(const RescueCase& c, std::ostream* os) { *os << c.name; }

class GuardianProcessTest : public ::testing::TestWithParam<RescueCase> {};

TEST_P(GuardianProcessTest, RescuesWithTheLastStatesKept) {
  const RescueCase& c = GetParam();
  ScratchDir dir;
  const std::string told = dir.path() + "/rescued";
  pid_t pid = -1;
  {
    GuardianProcess guardian;
    GuardianProblem problem;
    ASSERT_TRUE(guardian.Start(
        [told](std::span<const uint8_t> state, std::span<const uint8_t> testSet, std::unique_ptr<SerialPorts>) {
          std::ofstream(told) << std::string(state.begin(), state.end()) << "|"
                              << std::string(testSet.begin(), testSet.end());
        },
        &problem));
    pid = guardian.Pid();
    int line[2];
    ASSERT_EQ(pipe(line), 0);
    if (c.device) guardian.DeviceOpened(1, line[0]);
    const std::string radio[] = {"radio before", "radio last"};
    for (const std::string& r : radio) guardian.Keep(std::span(reinterpret_cast<const uint8_t*>(r.data()), r.size()));
    if (c.testSet) {
      const std::string set[] = {"generator off", "generator off, supply back"};
      for (const std::string& s : set) {
        guardian.KeepTestSet(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
      }
    }
    close(line[0]);
    close(line[1]);
  }  // the program gone
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(told);
  EXPECT_EQ(in.good(), c.rescued);
  if (!c.rescued) return;
  std::string seen;
  std::getline(in, seen);
  EXPECT_EQ(seen, c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Kept, GuardianProcessTest,
    ::testing::Values(RescueCase{"NothingHeld", false, false, false, ""},
                      RescueCase{"ATestSetAlone", false, true, true, "|generator off, supply back"},
                      RescueCase{"ADeviceAlone", true, false, true, "radio last|"},
                      RescueCase{"Both", true, true, true, "radio last|generator off, supply back"}),
    CaseName());

}  // namespace
