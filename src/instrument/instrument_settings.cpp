/*
 * Keeps one global settings record in step with a small TOML file. Loading empties the record
 * first and fills it only once the whole text has been read, parsed and checked, so a failed load
 * leaves it empty rather than half filled. Saving renders the record as TOML, writes that to a
 * second file and renames it over the first.
 */
#include "instrument/instrument_settings.h"

#include <sstream>

#include "files/configuration.h"
#include "instrument/toml_file.h"
#include "platform/file_system.h"
#include "platform/platform.h"

InstrumentSettings gInstrumentSettings;

namespace {
constexpr long kMaxFileBytes = 4096;
}

void ResetInstrumentSettings() { gInstrumentSettings = InstrumentSettings{}; }

std::string InstrumentSettingsFileName() {
  std::string name = ConfigurationFileName();
  // Takes the last four characters for the extension: "ABC.CFG" becomes "ABC.INS". A name of four
  // characters or fewer is kept whole.
  if (name.size() > 4) name.resize(name.size() - 4);
  return name + ".INS";
}

bool ValidDateText(const std::string& t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  // With every digit checked first, std::stoi below cannot throw.
  for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  const int month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(8, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool LoadInstrumentSettings(TomlProblem& why) {
  ResetInstrumentSettings();
  FileSystem& fs = ThePlatform().Files();
  const std::string name = InstrumentSettingsFileName();
  const int handle = fs.Open(name, OpenMode::Read);
  if (handle < 0) return true;
  const long size = fs.Size(handle);
  // The clamp keeps a negative or huge size from becoming the buffer's length; the next line then
  // refuses such a size without reading.
  std::string text(static_cast<size_t>(std::clamp(size, 0L, kMaxFileBytes)), '\0');
  const bool read = size >= 0 && size <= kMaxFileBytes && fs.Read(handle, text.data(), size) == size;
  fs.Close(handle);
  if (!read) {
    why = ProblemOf(TomlFault::Unreadable, name);
    return false;
  }
  try {
    const toml::table t = toml::parse(text, name);
    InstrumentSettings s;
    s.address = t["instrument"].value_or(std::string());
    s.calibrationDue = t["calibration_due"].value_or(std::string());
    if (!s.calibrationDue.empty() && !ValidDateText(s.calibrationDue)) {
      why = ProblemOf(TomlFault::NotADate, name);
      why.key = "calibration_due";
      return false;
    }
    gInstrumentSettings = s;
  } catch (const toml::parse_error& e) {
    why = SyntaxProblem(name, e);
    return false;
  }
  return true;
}

bool SaveInstrumentSettings() {
  toml::table t;
  t.insert("instrument", gInstrumentSettings.address);
  t.insert("calibration_due", gInstrumentSettings.calibrationDue);
  std::ostringstream out;
  out << "# The bench's test set, set in PC CONFIG.\n" << t << "\n";
  const std::string text = out.str();
  FileSystem& fs = ThePlatform().Files();
  const std::string name = InstrumentSettingsFileName();
  const std::string fresh = name + ".new";
  const int handle = CreateAnew(fs, fresh);
  if (handle < 0) return false;
  const long length = static_cast<long>(text.size());
  const bool written = fs.Write(handle, text.data(), length) == length && fs.Sync(handle);
  const bool closed = fs.Close(handle);
  // The rename comes last, so an earlier failure leaves the old file as it was.
  if (!written || !closed || !fs.Rename(fresh, name)) {
    fs.Remove(fresh);
    return false;
  }
  return true;
}
