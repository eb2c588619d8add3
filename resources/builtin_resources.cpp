// Name lookup over the texts that the build embeds.

#include "resources/builtin_resources.h"

#include <cstddef>
#include <string>

// Defined in the sources generated from the resource files; each array
// carries one extra byte 0 after its _size bytes.
extern const unsigned char velmora_resource_am8051[];
extern const std::size_t velmora_resource_am8051_size;

std::string_view BuiltinResource(std::string_view name) {
  if (name == "ID_AM8051") {
    return {reinterpret_cast<const char*>(velmora_resource_am8051), velmora_resource_am8051_size};
  }
  throw EResourceNotFound("Resource " + std::string(name) + " not found");
}
