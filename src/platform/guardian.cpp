/*
 * Holds the one guardian pointer the whole process shares, falling back to a built-in in-memory
 * guardian whenever that pointer is null.
 */
#include "platform/guardian.h"

namespace {

struct GuardianState {
  MemoryGuardian memory;
  Guardian* installed = nullptr;
};
GuardianState gGuardian;

}  // namespace

Guardian& TheGuardian() { return gGuardian.installed != nullptr ? *gGuardian.installed : gGuardian.memory; }

// Only the pointer is kept, so an installed guardian must outlive its installation.
Guardian* SetGuardian(Guardian* guardian) {
  Guardian* before = gGuardian.installed;
  gGuardian.installed = guardian;
  return before;
}

MemoryGuardian& InMemoryGuardian() { return gGuardian.memory; }
