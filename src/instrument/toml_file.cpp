#include "instrument/toml_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace {

// Far above any plan or definitions file; a larger one is not read on.
constexpr size_t kMaxTomlBytes = 1 << 20;

// The whole of the regular file path into text; false with why. Read here
// rather than by toml++, whose words for a file it cannot read are English.
bool ReadTomlText(const std::string& path, std::string& text, TomlProblem& why) {
  const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = ProblemOf(TomlFault::NotOpened, path);
    return false;
  }
  text.clear();
  char buffer[8192];
  ssize_t n = 0;
  while (text.size() <= kMaxTomlBytes) {
    n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (n < 0 || text.size() > kMaxTomlBytes) {
    why = ProblemOf(TomlFault::Unreadable, path);
    return false;
  }
  return true;
}

}  // namespace

TomlProblem SyntaxProblem(const std::string& file, const toml::parse_error& error) {
  TomlProblem problem = ProblemOf(TomlFault::Syntax, file, static_cast<int>(error.source().begin.line));
  problem.detail = std::string(error.description());
  return problem;
}

bool ParseTomlFile(const std::string& path, toml::table& into, TomlProblem& why) {
  std::string text;
  if (!ReadTomlText(path, text, why)) return false;
  try {
    into = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    why = SyntaxProblem(path, e);
    return false;
  }
  return true;
}
