#include "tools/console_out.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>

#include "text/utf8.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace {

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

#ifdef _WIN32
class TWindowsConsole : public TConsoleSink {
 public:
  explicit TWindowsConsole(HANDLE handle) : handle_(handle) {}
  bool WriteWide(std::u16string_view text) override {
    while (!text.empty()) {
      // Large writes in parts: old consoles refuse very long ones.
      const DWORD part = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
      DWORD written = 0;
      if (!WriteConsoleW(handle_, text.data(), part, &written, nullptr) || written == 0) return false;
      text.remove_prefix(written);
    }
    return true;
  }

 private:
  HANDLE handle_;
};

std::shared_ptr<TConsoleSink> SystemConsoleOf(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return std::make_shared<TWindowsConsole>(handle);
}
#else
// A terminal here takes UTF-8 bytes; nothing to convert.
std::shared_ptr<TConsoleSink> SystemConsoleOf(std::FILE*) { return nullptr; }
#endif

std::mutex& SinksMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::FILE*, std::shared_ptr<TConsoleSink>>& TestSinks() {
  static std::map<std::FILE*, std::shared_ptr<TConsoleSink>> sinks;
  return sinks;
}

std::shared_ptr<TConsoleSink> SinkOf(std::FILE* stream) {
  {
    std::lock_guard lock(SinksMutex());
    const auto found = TestSinks().find(stream);
    if (found != TestSinks().end()) return found->second;
  }
  return SystemConsoleOf(stream);
}

}  // namespace

// ------------------------------------------------------------ pieces ---

std::u16string TUtf16Pieces::Feed(std::string_view utf8) {
  // Only whole sequences are decoded; the start of one that the piece
  // cuts waits for the rest.
  std::string text = carry_;
  text.append(utf8);
  std::size_t end = text.size();
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t announced = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (byte >= 0xC0 && byte <= 0xF7 && announced > back) end = text.size() - back;
    break;
  }
  carry_ = text.substr(end);
  std::u16string out;
  DecodeUtf8(std::string_view(text).substr(0, end), [&](char32_t cp) { AppendUtf16(out, cp); });
  return out;
}

std::u16string TUtf16Pieces::Finish() {
  std::u16string out;
  DecodeUtf8(carry_, [&](char32_t cp) { AppendUtf16(out, cp); });
  carry_.clear();
  return out;
}

// ------------------------------------------------------------ console ---

TConsoleOut::TConsoleOut(std::FILE* stream) : stream_(stream), sink_(SinkOf(stream)) {}

void TConsoleOut::UseSinkFor(std::FILE* stream, std::shared_ptr<TConsoleSink> sink) {
  std::lock_guard lock(SinksMutex());
  if (sink) {
    TestSinks()[stream] = std::move(sink);
  } else {
    TestSinks().erase(stream);
  }
}

bool TConsoleOut::Write(std::string_view utf8) {
  if (utf8.empty()) return !failed_;
  if (sink_) {
    // Whatever went through the C stream before comes first.
    std::fflush(stream_);
    if (!sink_->WriteWide(pieces_.Feed(utf8))) failed_ = true;
  } else if (std::fwrite(utf8.data(), 1, utf8.size(), stream_) != utf8.size()) {
    failed_ = true;
  }
  return !failed_;
}

bool TConsoleOut::Printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size < 0) {
    va_end(again);
    failed_ = true;
    return false;
  }
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  return Write(text);
}

bool TConsoleOut::Flush() {
  if (sink_) {
    const std::u16string rest = pieces_.Finish();
    if (!rest.empty() && !sink_->WriteWide(rest)) failed_ = true;
  } else if (std::fflush(stream_) != 0) {
    failed_ = true;
  }
  return !failed_;
}
