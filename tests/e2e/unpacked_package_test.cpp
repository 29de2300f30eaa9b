// The programs as a package unpacked somewhere other than its prefix leaves
// them (dpkg -x into a scratch root, a copy under /opt): bin/ and
// share/vxtool/ side by side, run from an empty folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 512> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  pclose(p);
  return out;
}

class UnpackedPackage : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vx-unpacked-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "usr/bin");
    fs::create_directories(root_ / "usr/share/vxtool");
    fs::create_directories(root_ / "empty");
    for (const char* f : {"VX27.MDF", "VX27.HLP", "VX29.MDF", "VX29.HLP"}) {
      fs::copy_file(fs::path(VX_BINARY_DIR) / "data" / f, root_ / "usr/share/vxtool" / f);
    }
    fs::copy_file(fs::path(VX_BINARY_DIR) / GetParam(), root_ / "usr/bin" / GetParam());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_P(UnpackedPackage, FindsTheDataFilesBesideItself) {
  const std::string out =
      Output("cd '" + (root_ / "empty").string() + "' && '" + (root_ / "usr/bin" / GetParam()).string() + "' --help");
  EXPECT_NE(out.find((root_ / "usr/share/vxtool").string()), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Programs, UnpackedPackage, ::testing::Values("vx27", "vx29"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
