#pragma once
// Buffered output to a C stream: one large buffer written at once, so
// that writing many small pieces costs no call per piece. A console gets
// the characters (see console_out.h), anything else the bytes.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "tools/console_out.h"

class TOutputBuffer {
 public:
  static constexpr std::size_t kCapacity = 1 << 20;

  explicit TOutputBuffer(std::FILE* stream)
      : console_(stream), data_(std::make_unique<char[]>(kCapacity)) {}
  TOutputBuffer(const TOutputBuffer&) = delete;
  TOutputBuffer& operator=(const TOutputBuffer&) = delete;

  void Put(char c) {
    if (used_ == kCapacity) Flush();
    data_[used_++] = c;
  }

  void Write(std::string_view text) {
    if (text.empty()) return;
    if (text.size() > kCapacity - used_) {
      Flush();
      if (text.size() > kCapacity) {
        WriteThrough(text);
        return;
      }
    }
    std::memcpy(data_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }

  // Room for at least `bytes` (at most kCapacity) contiguous bytes; the
  // caller fills them and then calls Commit with the number written.
  char* Reserve(std::size_t bytes) {
    if (bytes > kCapacity - used_) Flush();
    return data_.get() + used_;
  }
  void Commit(std::size_t bytes) { used_ += bytes; }

  // Writes what is buffered and flushes the stream. Returns false once any
  // write has failed (errno then holds the reason of the first failure).
  bool Flush() {
    if (used_ > 0) {
      WriteThrough(std::string_view(data_.get(), used_));
      used_ = 0;
    }
    if (!failed_ && !console_.Flush()) Fail();
    return !failed_;
  }

  bool Failed() const { return failed_; }
  int Error() const { return error_; }

 private:
  void WriteThrough(std::string_view text) {
    if (failed_) return;
    if (!console_.Write(text)) Fail();
  }
  void Fail() {
    failed_ = true;
    error_ = errno;
  }

  TConsoleOut console_;
  std::unique_ptr<char[]> data_;
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
};
