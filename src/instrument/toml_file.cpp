#include "instrument/toml_file.h"

bool ParseTomlFile(const std::string& path, toml::table& into, std::string& why) {
  try {
    into = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    why = path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return false;
  }
  return true;
}
