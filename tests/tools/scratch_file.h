#pragma once
// A read-write scratch file for a tool's streams, in the system's temporary
// folder under a random name, removed when it goes. std::tmpfile is not
// used: under wine it can give no file when two test programs ask at once.

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

class TScratchFile {
 public:
  TScratchFile() {
    std::random_device random;
    for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
      path_ = std::filesystem::temp_directory_path() /
              ("velmora-scratch-" + std::to_string(random()) + "-" + std::to_string(random()) + ".tmp");
      if (!std::filesystem::exists(path_)) file_ = std::fopen(path_.string().c_str(), "w+b");
    }
    if (file_ == nullptr) throw std::runtime_error("no scratch file could be made in the temporary folder");
  }
  ~TScratchFile() {
    std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  std::FILE* Get() const { return file_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

// Everything written to f so far, read from its start.
inline std::string StreamContents(std::FILE* f) {
  std::string text;
  std::fflush(f);
  std::rewind(f);
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}
