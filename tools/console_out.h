#pragma once
// What the command-line tools write to standard output and standard
// error, in one place for all of them. The tools hold their text as UTF-8.
// A Windows console shows bytes through its own code page (852 on a
// Polish system, 437 or whatever the user set), so UTF-8 bytes come out
// as "BÅÄD"; a console is given the characters themselves instead
// (WriteConsoleW), whatever its code page. A file or a pipe gets the UTF-8
// bytes as they are, on every system.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// Where the characters go when a stream is a console.
class TConsoleSink {
 public:
  virtual ~TConsoleSink() = default;
  // False when the console refused them.
  virtual bool WriteWide(std::u16string_view text) = 0;
};

// The UTF-8 text in pieces as UTF-16, a sequence split between pieces
// kept until its end comes; a broken sequence becomes U+FFFD.
class TUtf16Pieces {
 public:
  std::u16string Feed(std::string_view utf8);
  std::u16string Finish();

 private:
  std::string carry_;
};

// One per stream and writer: what a writer writes in pieces may cut a
// character, which the next piece ends.
class TConsoleOut {
 public:
  // A console on Windows when the stream is one, else the stream's bytes.
  explicit TConsoleOut(std::FILE* stream);
  TConsoleOut(const TConsoleOut&) = delete;
  TConsoleOut& operator=(const TConsoleOut&) = delete;

  // For tests: the stream counts as a console whose characters go to sink
  // (null: back to what the system says the stream is). Taken by the
  // writers made afterwards.
  static void UseSinkFor(std::FILE* stream, std::shared_ptr<TConsoleSink> sink);

  bool IsConsole() const { return sink_ != nullptr; }
  // Writes UTF-8 text; false once a write failed.
  bool Write(std::string_view utf8);
  // printf's format with UTF-8 arguments.
#if defined(__GNUC__)
  __attribute__((format(printf, 2, 3)))
#endif
  bool Printf(const char* format, ...);
  // Ends a sequence left unfinished and flushes the stream.
  bool Flush();

 private:
  std::FILE* stream_;
  std::shared_ptr<TConsoleSink> sink_;
  TUtf16Pieces pieces_;
  bool failed_ = false;
};

// A whole text at once, flushed.
inline bool ConsoleWrite(std::FILE* stream, std::string_view utf8) {
  TConsoleOut out(stream);
  const bool written = out.Write(utf8);
  return out.Flush() && written;
}
