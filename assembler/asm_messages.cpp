#include "assembler/assembler.h"

#include <iterator>

#include "assembler/asm_messages_p.h"

// The texts of the records, by code, as the listing prints them.
namespace {

struct TMessage {
  int code;
  TAsmRecord::TKind kind;
  const char* text;
};

constexpr TMessage kMessages[] = {
#define VELMORA_MESSAGE(name, kind, code, text) {code, TAsmRecord::TKind::kind, text},
    VELMORA_ASM_MESSAGES(VELMORA_MESSAGE)
#undef VELMORA_MESSAGE
};

// The errors come first, by code from 1, then the warnings: a code's text
// is found by its place.
constexpr int kErrors = 40;
constexpr int kWarnings = 2;

constexpr bool InCodeOrder() {
  if (std::size(kMessages) != kErrors + kWarnings) return false;
  for (int k = 0; k < kErrors + kWarnings; ++k) {
    const bool error = k < kErrors;
    if (kMessages[k].code != (error ? k + 1 : k - kErrors + 1)) return false;
    if ((kMessages[k].kind == TAsmRecord::TKind::Error) != error) return false;
  }
  return true;
}
static_assert(InCodeOrder(), "the messages go errors 1..40, then warnings 1..2");

}  // namespace

const char* AsmErrorText(int code) { return code >= 1 && code <= kErrors ? kMessages[code - 1].text : ""; }

const char* AsmWarningText(int code) {
  return code >= 1 && code <= kWarnings ? kMessages[kErrors + code - 1].text : "";
}

const char* AsmKindWord(TAsmRecord::TKind kind) {
  return kind == TAsmRecord::TKind::Error ? "B\xA3\xA5"
                                            "D"
                                          : "OSTRZE\xAF"
                                            "ENIE";
}
