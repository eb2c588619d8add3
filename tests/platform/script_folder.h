#pragma once
// For tests that start programs on POSIX systems: a private temporary folder
// with a bin folder, the environment variables a test changes given back
// afterwards, and small shell scripts as stand-in programs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

class TScriptFolderTest : public ::testing::Test {
 protected:
  // prefix names the folder; the variables named are restored at the end.
  TScriptFolderTest(const char* prefix, std::vector<const char*> variables)
      : prefix_(prefix), variables_(std::move(variables)) {}

  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix_) + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    bin_ = dir_ / "bin";
    std::filesystem::create_directories(bin_);
    for (const char* name : variables_) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void WriteScript(const std::filesystem::path& path, const std::string& body, bool executable = true) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
  }
  // A script body that writes its argument count, arguments and working
  // folder to `out` with shell built-ins only, then "end" when asked.
  static std::string RecorderBody(const std::filesystem::path& out, bool endLine) {
    return std::string("{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd;") + (endLine ? " echo end;" : "") +
           " } > '" + out.string() + "'\n";
  }

  std::filesystem::path dir_;
  std::filesystem::path bin_;

 private:
  const char* prefix_;
  std::vector<const char*> variables_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
