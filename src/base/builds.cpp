/*
 * Holds the build table, filled at compile time from an included list, and answers lookups by
 * scanning it in order. The span and row pointers it returns refer to that static table, so
 * callers never free them.
 */
#include "base/builds.h"

namespace {

constexpr BuildRow kBuilds[] = {
#include "build_table.inc"
};

}  // namespace

std::span<const BuildRow> AllBuilds() { return kBuilds; }

const BuildRow* BuildWithVariant(uint8_t variant) {
  for (const BuildRow& b : kBuilds) {
    if (b.variant == variant) return &b;
  }
  return nullptr;
}

const BuildRow* BuildNamed(std::string_view program) {
  for (const BuildRow& b : kBuilds) {
    if (program == b.program) return &b;
  }
  return nullptr;
}

std::string BuildFileName(const BuildRow& build, const char* extension) {
  return std::string(build.model) + "." + extension;
}

std::string ProgramNames(const char* separator) {
  std::string names;
  for (const BuildRow& b : kBuilds) {
    // Written before every name but the first, so no separator trails.
    if (!names.empty()) names += separator;
    names += b.program;
  }
  return names;
}
