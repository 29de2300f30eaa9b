/*
 * Makes a temporary directory current for the object's life and counts the live objects, which
 * tells the fixture which disk to use.
 */
#include "scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchDir::ScratchDir() {
  char tmpl[] = "/tmp/vxtest-XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl then holds the real name.
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
  // Counted last, so a constructor that throws leaves the count unchanged.
  ++live_;
}

ScratchDir::~ScratchDir() {
  --live_;
  std::error_code ec;
  // Leaves the directory before deleting it; the error code keeps the destructor from throwing.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ScratchDir::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ScratchDir::Exists(const std::string& name) { return std::filesystem::exists(name); }
