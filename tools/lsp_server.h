#pragma once
// velmora-lsp's server: Language Server Protocol 3.17 messages in, the
// answers and notifications out, over the meaning library. The transport
// (Content-Length framing on stdio) is TLspTransport's; the server itself
// takes one JSON message at a time, so it is driven the same way by the
// program and by the tests and benchmarks.

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "meaning/symbols.h"
#include "tools/lsp_text.h"

class TLspServer {
 public:
  // Called with every message the server sends (a JSON text).
  using TSend = std::function<void(const std::string&)>;
  explicit TLspServer(TSend send);

  // One message's body as it came. A body that is no JSON is answered
  // with a parse error.
  void Receive(std::string_view body);

  // After "exit": the code the program ends with (0 after a shutdown).
  bool Exited() const { return exited_; }
  int ExitCode() const { return shutdown_ ? 0 : 1; }

 private:
  struct TDocument {
    TLspText text;
    meaning::TProgramSymbols symbols;
  };

  void Dispatch(const nlohmann::json& message);
  nlohmann::json Request(const std::string& method, const nlohmann::json& params);
  void Notification(const std::string& method, const nlohmann::json& params);

  void Open(const std::string& uri, std::string_view text);
  void Check(const std::string& uri, TDocument& doc);
  TDocument& DocumentOf(const nlohmann::json& params);

  nlohmann::json Hover(const nlohmann::json& params);
  nlohmann::json Definition(const nlohmann::json& params);
  nlohmann::json References(const nlohmann::json& params);
  nlohmann::json DocumentSymbols(const nlohmann::json& params);
  nlohmann::json Completion(const nlohmann::json& params);
  nlohmann::json PrepareRename(const nlohmann::json& params);
  nlohmann::json Rename(const nlohmann::json& params);

  // The user symbol at a request's position, and the name's span there.
  const meaning::TSymbol* SymbolAt(const TDocument& doc, const nlohmann::json& params, meaning::TSpan* span,
                                   std::string* word = nullptr);
  nlohmann::json Range(const TDocument& doc, const meaning::TSpan& span) const;

  void Send(const nlohmann::json& message);

  TSend send_;
  std::map<std::string, std::unique_ptr<TDocument>> documents_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
};

// Reads Content-Length framed messages from in and hands each to the
// server; writes the server's messages framed to out. Returns the exit
// code: the server's after "exit", 1 when the input ends without it.
int RunLspTransport(std::istream& in, std::ostream& out);
