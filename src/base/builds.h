// The builds of the service tool, one per radio family, as builds.txt gives
// them: what the programs, the simulated radio and the tools know of each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct BuildRow {
  const char* program;       // "vx27"
  uint8_t variant;           // the build's variant byte
  const char* versionCode;   // 7 characters, "R020000"
  const char* model;         // "VX27": the data files are VX27.MDF, VX27.HLP ...
  const char* overlayFile;   // "vx27.ovr"
  const char* title;         // the sign-on title
  uint8_t radioId;           // the identity byte a radio of the family reports
  const char* factoryModel;  // the radio's factory model name, "VX27U1"
};

// Every build, in the table's order.
std::span<const BuildRow> AllBuilds();
// The build with that variant byte, or nullptr.
const BuildRow* BuildWithVariant(uint8_t variant);
// The build of that program name ("vx29"), or nullptr.
const BuildRow* BuildNamed(std::string_view program);
// The program names joined by separator ("vx27 or vx29").
std::string ProgramNames(const char* separator);
// A data file of the build: its model name and the extension ("VX27.MDF").
std::string BuildFileName(const BuildRow& build, const char* extension);
