/*
 * Turns the two-key text of the settings file into a ShopRecordSetting and back, lays the
 * environment over it, and reads and replaces the file on disk. Text and file access are kept
 * apart: ReadShopRecordSettingFile yields the raw text that ShopRecordSettingInForce parses. A
 * server RefusedConnectionString objects to is dropped on parsing and stops a save.
 */
#include "record/shop_record_setting.h"

#include <cstdlib>
#include <sstream>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "record/pg_session.h"

namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  return s;
}

}  // namespace

ShopRecordSetting ParseShopRecordSetting(const std::string& text) {
  ShopRecordSetting s;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Only the first '=' splits the line, so "record=service=shop" gives the key "record" and the
    // value "service=shop".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, eq)), value = Trimmed(line.substr(eq + 1));
    // A repeated key takes its last value; unknown keys are skipped, and a later save drops them.
    if (key == "record") s.server = value;
    if (key == "bench") s.bench = value;
  }
  s.refused = RefusedConnectionString(s.server);
  if (!s.refused.empty()) s.server.clear();
  return s;
}

std::string ShopRecordSettingText(const ShopRecordSetting& s) {
  std::string text;
  if (!s.server.empty()) text += "record=" + s.server + "\n";
  if (!s.bench.empty()) text += "bench=" + s.bench + "\n";
  return text;
}

ShopRecordSetting ShopRecordSettingInForce(const std::string& fileText) {
  ShopRecordSetting s = ParseShopRecordSetting(fileText);
  // A variable that is set but empty still counts: it switches the file's server off.
  if (const char* server = std::getenv("VXTOOL_RECORD")) {
    s.server = server;
    // The reason concerned the file's server, which is no longer the one in use.
    s.refused.clear();
  }
  if (const char* bench = std::getenv("VXTOOL_BENCH")) s.bench = bench;
  return s;
}

std::string ReadShopRecordSettingFile() {
  FileSystem& fs = ThePlatform().Files();
  const int handle = fs.Open(kShopRecordSettingFile, OpenMode::Read);
  if (handle < 0) return "";
  std::string text;
  char buffer[512];
  // A setting is a few lines; anything longer is not ours.
  for (long got; text.size() < 8192 && (got = fs.Read(handle, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  fs.Close(handle);
  return text;
}

bool SaveShopRecordSetting(const ShopRecordSetting& setting) {
  if (!RefusedConnectionString(setting.server).empty()) return false;
  FileSystem& fs = ThePlatform().Files();
  const std::string fresh = std::string(kShopRecordSettingFile) + ".new";
  const std::string text = ShopRecordSettingText(setting);
  // A leftover of a save cut short, or a link planted under the new name, is
  // taken away rather than followed or left to refuse every later save.
  const int handle = CreateAnew(fs, fresh);
  if (handle < 0) return false;
  // Synced before the rename, so that the real name never points at contents not yet on disk.
  const bool written = fs.Write(handle, text.data(), static_cast<long>(text.size())) == static_cast<long>(text.size()) &&
                       fs.Sync(handle);
  // Closed even after a failed write, so the handle is not leaked.
  const bool closed = fs.Close(handle);
  if (!written || !closed || !fs.Rename(fresh, kShopRecordSettingFile)) {
    fs.Remove(fresh);
    return false;
  }
  return true;
}
