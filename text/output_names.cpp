#include "text/output_names.h"

#include "text/ascii.h"

namespace {

// Where the extension of source's last part starts; source.size() for none.
std::size_t ExtensionStart(const std::string& source) {
  std::size_t nameStart = source.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  const std::size_t dot = source.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) return source.size();
  return dot;
}

}  // namespace

std::string OutputNameFor(const std::string& source, std::string_view extension) {
  return source.substr(0, ExtensionStart(source)) + std::string(extension);
}

bool NamedLikeOutput(const std::string& source) {
  std::string ext = source.substr(ExtensionStart(source));
  LowerCaseAscii(ext);
  return ext == ".hex" || ext == ".lst";
}
