#include "verdict/intel_hex.h"

#include "text/intel_hex.h"

std::optional<std::uintmax_t> IntelHexDataBytes(std::string_view hex) {
  const THexImage image = ParseIntelHex(hex);
  if (!image.Ok() || image.textAfterEnd) return std::nullopt;
  return image.Size();
}
