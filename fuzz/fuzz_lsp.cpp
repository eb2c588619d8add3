// The language server on the fuzzer's bytes, after an initialize: with a
// first byte below 128 the bytes are message bodies cut at each zero byte;
// else the rest is a document's text, opened, changed at a place and asked
// about at places the bytes choose. The server must end every request
// with exactly one answer and never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/lsp_server.h"

namespace {

struct TCounter {
  int answers = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TCounter counter;
  TLspServer server([&counter](const std::string& body) {
    const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    if (message.is_discarded()) std::abort();  // the server writes JSON only
    if (message.contains("id")) ++counter.answers;
  });
  server.Receive(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] < 128) {
    std::size_t start = 0;
    while (start <= bytes.size()) {
      std::size_t end = bytes.find('\0', start);
      if (end == std::string_view::npos) end = bytes.size();
      server.Receive(bytes.substr(start, end - start));
      start = end + 1;
    }
    return 0;
  }
  // A document: the bytes as its text (replaced where they are no UTF-8).
  const std::string text = nlohmann::json(std::string(bytes)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  server.Receive(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///f.asm","languageId":"asm","version":1,"text":)" +
                 text + "}}}");
  const int line = data[0] & 7;
  const int character = static_cast<int>(size % 23);
  const std::string at = R"("textDocument":{"uri":"file:///f.asm"},"position":{"line":)" + std::to_string(line) +
                         R"(,"character":)" + std::to_string(character) + "}";
  const char* methods[] = {"textDocument/hover", "textDocument/definition", "textDocument/references",
                           "textDocument/completion", "textDocument/prepareRename", "textDocument/documentSymbol"};
  int requests = 1;
  for (const char* method : methods) {
    server.Receive(std::string(R"({"jsonrpc":"2.0","id":1,"method":")") + method + R"(","params":{)" + at + "}}");
    ++requests;
  }
  server.Receive(R"({"jsonrpc":"2.0","id":2,"method":"textDocument/rename","params":{)" + at + R"(,"newName":"NOWA"}})");
  ++requests;
  server.Receive(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///f.asm","version":2},"contentChanges":[{"range":{"start":{"line":)" +
                 std::to_string(line) + R"(,"character":1},"end":{"line":)" + std::to_string(line + 1) +
                 R"(,"character":0}},"text":"X:"}]}})");
  server.Receive(std::string(R"({"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{)") + at + "}}");
  ++requests;
  if (counter.answers != requests) std::abort();
  return 0;
}
