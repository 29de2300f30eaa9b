#include "instrument/toml_file.h"

#include <fstream>

TomlProblem SyntaxProblem(const std::string& file, const toml::parse_error& error) {
  TomlProblem problem = ProblemOf(TomlFault::Syntax, file, static_cast<int>(error.source().begin.line));
  problem.detail = std::string(error.description());
  return problem;
}

bool ParseTomlFile(const std::string& path, toml::table& into, TomlProblem& why) {
  if (!std::ifstream(path)) {
    why = ProblemOf(TomlFault::NotOpened, path);
    return false;
  }
  try {
    into = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    why = SyntaxProblem(path, e);
    return false;
  }
  return true;
}
