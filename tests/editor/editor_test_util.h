#pragma once
// Helpers shared by the editor control's tests.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/file_io.h"

// A folder of its own for one test, removed with everything in it.
class TTempDir {
 public:
  TTempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("velmora-editor-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file into the editor and the editor's text out, as the window does it.
inline TFileIdentity LoadFromFile(TEditor& ed, const std::string& path) {
  TFileIdentity identity;
  ed.LoadFile([&](const std::function<void(std::string_view)>& sink) {
    identity = ReadFileInPieces(path, sink, MaxDocumentFileBytes());
  });
  return identity;
}

inline void SaveToFile(const TEditor& ed, const std::string& path) { WriteFileBytes(path, ed.SaveToBytes()); }

inline std::vector<std::string> LinesOf(const TEditor& ed) {
  std::vector<std::string> out;
  for (int i = 0; i < ed.LineCount(); ++i) out.emplace_back(ed.LineBytes(i));
  return out;
}

// Puts the lines into the editor the way a file would bring them (an
// empty last line is kept), then clears the modified flag. Another style
// than CR LF goes through a real file, which sets it.
inline void Load(TEditor& ed, const std::vector<std::string>& lines, TLineBreak style = TLineBreak::CRLF) {
  if (style != TLineBreak::CRLF) {
    TTempDir dir;
    const std::string file = dir.File("load.asm");
    WriteBytes(file, TEditorLines::JoinFileBytes(lines, style));
    LoadFromFile(ed, file);
  } else {
    ed.ClearLines();
    // A break at the end of a text starts no line, so one more break keeps
    // an empty last line.
    if (!lines.empty()) ed.SetText(TEditorLines::JoinFileBytes(lines, TLineBreak::CRLF) + "\r\n");
  }
  ed.SetModified(false);
}

inline void Type(TEditor& ed, const std::string& text) {
  for (char c : text) ed.ExecuteCommand(ecChar, c);
}

struct TStatusRecorder {
  explicit TStatusRecorder(TEditor& ed) {
    ed.OnStatusChange = [this](TStatusChanges c) { calls.push_back(c); };
  }
  bool Any(TStatusChanges flag) const {
    for (auto c : calls)
      if (c & flag) return true;
    return false;
  }
  std::vector<TStatusChanges> calls;
};
