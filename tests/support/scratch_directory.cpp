/*
 * Makes a temporary directory current for the object's life and puts the former one back at the
 * end. File helpers build their paths from path_, so they reach the directory even if a test has
 * changed the current one.
 */
#include "scratch_directory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vxtest-XXXXXX").string();
  // mkdtemp writes the final name into the string's own buffer, so path_ is taken only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  // One error code serves the whole clean-up, so a failed step does not throw out of the
  // destructor.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  // A test may have made a file read-only; give write permission back first.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchDirectory::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

// Copies the characters into bytes unchanged, with no line-end conversion, and uses the overload
// above.
void ScratchDirectory::WriteFile(const std::string& name, const std::string& text) const {
  WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ScratchDirectory::ReadFile(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  // A missing file throws, so it cannot pass for an empty one.
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
