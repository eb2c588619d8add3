// A stand-in for the assembler in tests: writes the folder it was started
// in and what it was given to "standin.txt" in that folder, in UTF-8:
//   line 1: the working folder
//   line 2: the command line after the program's own name, as it came
//   then:   each argument as the C runtime splits it, and "end"
// When "standin-print.bin" lies in that folder, its bytes go to standard
// output first, unchanged (as a console program writes its code page).
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text, int length) {
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), static_cast<int>(text.size())); }

// The command line without the program's name and the blanks after it.
std::wstring Tail(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

}  // namespace

int main() {
  if (std::FILE* print = _wfopen(L"standin-print.bin", L"rb")) {
    _setmode(_fileno(stdout), _O_BINARY);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, print)) > 0) std::fwrite(buf, 1, n, stdout);
    std::fclose(print);
    std::fflush(stdout);
  }
  wchar_t dir[MAX_PATH * 4];
  const DWORD dirLength = GetCurrentDirectoryW(MAX_PATH * 4, dir);
  const wchar_t* line = GetCommandLineW();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(line, &argc);

  std::string text = Utf8(dir, static_cast<int>(dirLength)) + "\n" + Utf8(Tail(line)) + "\n";
  for (int i = 1; i < argc; ++i) text += Utf8(argv[i]) + "\n";
  text += "end\n";
  LocalFree(argv);

  // Written under another name first, so that a reader never sees half.
  std::FILE* f = _wfopen(L"standin.tmp", L"wb");
  if (f == nullptr) return 1;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return 1;
  return MoveFileExW(L"standin.tmp", L"standin.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
