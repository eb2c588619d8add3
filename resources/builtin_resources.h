#pragma once
// Texts built into the program at build time, readable without Qt.

#include <stdexcept>
#include <string_view>

// Raised for a resource name that the program does not carry.
class EResourceNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of the named resource ("ID_AM8051": the 8051 rule text). The
// view stays valid for the whole run. Throws EResourceNotFound for an
// unknown name.
std::string_view BuiltinResource(std::string_view name);
