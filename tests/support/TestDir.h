#pragma once

// A directory of its own for each test, under the temporary directory, named
// after the process and the running test so that tests running side by side
// never share one. It starts empty and is removed with everything in it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

class TestDir {
 public:
  // `prefix` tells the folders of different fixtures apart; `create` false
  // leaves making the directory to the code under test.
  explicit TestDir(const std::string& prefix, bool create = true) : path_(pathFor(prefix)) {
    std::filesystem::remove_all(path_);
    if (create) std::filesystem::create_directories(path_);
  }
  ~TestDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to the file `name` in it, and gives its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    const std::filesystem::path p = path_ / name;
    std::ofstream(p) << text;
    return p;
  }

 private:
  // "offroad-<prefix>-<pid>-<suite>-<test>", with the '/' of parameterised
  // names made '_'.
  static std::filesystem::path pathFor(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "offroad-" + prefix + "-" + std::to_string(::getpid());
    if (info) name += std::string("-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    return std::filesystem::temp_directory_path() / name;
  }

  std::filesystem::path path_;
};

}  // namespace testsupport
