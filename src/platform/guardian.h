// The guardian: what outlives the program to leave the radio (and the
// bench's test set) safe when the program dies in a way it cannot handle
// itself (SIGKILL, a crash, an end by force). Whoever knows what the radio
// or the test set has been told keeps here, before each change, what would
// then have to be done; the guardian acts on the last of it only once the
// program is gone, the radio first. The real world gives it to a process of
// its own that holds the serial devices with the program
// (platform/posix/guardian_process.h); elsewhere it stays in memory, where
// the tests read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Why a process of the guardian's could not be started: the step that failed
// and the system's error number.
enum class GuardianStep { None, SharedMemory, Socket, Fork };
struct GuardianProblem {
  GuardianStep step = GuardianStep::None;
  int err = 0;
};

// The most a kept test set state may hold in any guardian.
constexpr size_t kMaxKeptTestSet = 1024;

class Guardian {
 public:
  virtual ~Guardian() = default;
  // Replaces what was kept. Cheap (no system call): made before every
  // radio exchange.
  virtual void Keep(std::span<const uint8_t> state) = 0;
  // Replaces what was kept of the test set, apart from the radio's; one
  // that guards the radio alone lets it go.
  virtual void KeepTestSet(std::span<const uint8_t>) {}
};

// One that keeps the last state in memory, for nobody but a test to read.
class MemoryGuardian : public Guardian {
 public:
  void Keep(std::span<const uint8_t> state) override { kept_.assign(state.begin(), state.end()); }
  void KeepTestSet(std::span<const uint8_t> state) override { testSet_.assign(state.begin(), state.end()); }
  const std::vector<uint8_t>& Kept() const { return kept_; }
  const std::vector<uint8_t>& KeptTestSet() const { return testSet_; }

 private:
  std::vector<uint8_t> kept_, testSet_;
};

// The guardian in use: a MemoryGuardian until SetGuardian installs another.
Guardian& TheGuardian();
// Installs guardian (nullptr: the memory one again); returns the one before.
Guardian* SetGuardian(Guardian* guardian);
// The memory one, whatever is installed.
MemoryGuardian& InMemoryGuardian();
