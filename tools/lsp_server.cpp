#include "tools/lsp_server.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembler/asm_syntax_p.h"
#include "meaning/builtin_cards.h"
#include "meaning/describe.h"
#include "text/ascii.h"
#include "text/codepage1250.h"

using nlohmann::json;
using meaning::TSpan;
using meaning::TSymbol;
using meaning::TSymbolKind;

namespace {

// JSON-RPC's and LSP's error codes.
enum : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

struct TLspError : std::runtime_error {
  int code;
  TLspError(int c, const std::string& message) : std::runtime_error(message), code(c) {}
};

// A position's number: an integer, clamped to int (a client's nonsense
// stays a position past the text, never an overflow).
int IntAt(const json& object, const char* key) {
  const json& value = object.at(key);
  if (!value.is_number_integer()) throw TLspError(kInvalidParams, std::string("Błędna liczba: ") + key);
  if (value.is_number_unsigned()) return static_cast<int>(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT32_MAX));
  return static_cast<int>(std::clamp<std::int64_t>(value.get<std::int64_t>(), INT32_MIN, INT32_MAX));
}

std::string Utf8(std::string_view cp1250) { return Cp1250ToUtf8(cp1250); }

// LSP's SymbolKind and CompletionItemKind for each kind of name.
int SymbolKindOf(TSymbolKind kind) {
  switch (kind) {
    case TSymbolKind::Label: return 12;  // Function
    case TSymbolKind::Equ: return 14;    // Constant
    case TSymbolKind::Set: return 13;    // Variable
    case TSymbolKind::Bit: return 17;    // Boolean
    case TSymbolKind::Reg: return 8;     // Field
    case TSymbolKind::Macro: return 6;   // Method
  }
  return 13;
}

int CompletionKindOf(TSymbolKind kind) {
  switch (kind) {
    case TSymbolKind::Label: return 3;   // Function
    case TSymbolKind::Equ: return 21;    // Constant
    case TSymbolKind::Set: return 6;     // Variable
    case TSymbolKind::Bit: return 21;
    case TSymbolKind::Reg: return 5;     // Field
    case TSymbolKind::Macro: return 15;  // Snippet
  }
  return 6;
}

int CompletionKindOf(meaning::TCompletionKind kind) {
  switch (kind) {
    case meaning::TCompletionKind::Symbol: return 6;        // Variable
    case meaning::TCompletionKind::Instruction: return 14;  // Keyword
    case meaning::TCompletionKind::Directive: return 14;
    case meaning::TCompletionKind::Register: return 6;
    case meaning::TCompletionKind::Sfr: return 5;           // Field
    case meaning::TCompletionKind::Bit: return 21;          // Constant
    case meaning::TCompletionKind::BoardAddress: return 21;
    case meaning::TCompletionKind::Routine: return 3;       // Function
  }
  return 1;
}

}  // namespace

TLspServer::TLspServer(TSend send) : send_(std::move(send)) {}

void TLspServer::Send(const json& message) { send_(message.dump(-1, ' ', false, json::error_handler_t::replace)); }

void TLspServer::Receive(std::string_view body) {
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    Send({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", kParseError}, {"message", "Błędny komunikat JSON"}}}});
    return;
  }
  Dispatch(message);
}

void TLspServer::Dispatch(const json& message) {
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // An answer to a request of ours (we send none) is dropped; anything
    // else is no request.
    if (message.is_object() && message.contains("id") && !message.contains("result") && !message.contains("error"))
      Send({{"jsonrpc", "2.0"}, {"id", message["id"]}, {"error", {{"code", kInvalidRequest}, {"message", "Brak metody"}}}});
    else if (!message.is_object())
      Send({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", kInvalidRequest}, {"message", "Komunikat nie jest obiektem"}}}});
    return;
  }
  const std::string method = message["method"];
  const json params = message.value("params", json::object());
  if (!message.contains("id")) {
    try {
      Notification(method, params);
    } catch (const std::exception&) {
      // A notification has no answer: a broken one is dropped.
    }
    return;
  }
  const json& id = message["id"];
  try {
    json result = Request(method, params);
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
  } catch (const TLspError& e) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", e.code}, {"message", e.what()}}}});
  } catch (const json::exception& e) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", kInvalidParams}, {"message", std::string("Błędne parametry: ") + e.what()}}}});
  } catch (const std::exception& e) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", kInternalError}, {"message", e.what()}}}});
  }
}

json TLspServer::Request(const std::string& method, const json& params) {
  if (method == "initialize") {
    initialized_ = true;
    return {
        {"capabilities",
         {
             {"positionEncoding", "utf-16"},
             {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
             {"hoverProvider", true},
             {"definitionProvider", true},
             {"referencesProvider", true},
             {"documentSymbolProvider", true},
             {"completionProvider", {{"triggerCharacters", json::array()}}},
             {"renameProvider", {{"prepareProvider", true}}},
         }},
        {"serverInfo", {{"name", "velmora-lsp"}}},
    };
  }
  if (!initialized_) throw TLspError(kServerNotInitialized, "Serwer nie został zainicjowany");
  if (shutdown_) throw TLspError(kInvalidRequest, "Serwer kończy pracę");
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/definition") return Definition(params);
  if (method == "textDocument/references") return References(params);
  if (method == "textDocument/documentSymbol") return DocumentSymbols(params);
  if (method == "textDocument/completion") return Completion(params);
  if (method == "textDocument/prepareRename") return PrepareRename(params);
  if (method == "textDocument/rename") return Rename(params);
  throw TLspError(kMethodNotFound, "Nieznana metoda: " + method);
}

void TLspServer::Notification(const std::string& method, const json& params) {
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    const json& item = params.at("textDocument");
    Open(item.at("uri").get<std::string>(), item.at("text").get<std::string>());
  } else if (method == "textDocument/didChange") {
    const std::string uri = params.at("textDocument").at("uri");
    const auto it = documents_.find(uri);
    if (it == documents_.end()) return;
    TDocument& doc = *it->second;
    for (const json& change : params.at("contentChanges")) {
      const std::string text = change.at("text");
      if (change.contains("range")) {
        const json& r = change.at("range");
        const json& from = r.at("start");
        const json& to = r.at("end");
        try {
          doc.text.Replace(IntAt(from, "line"), IntAt(from, "character"), IntAt(to, "line"), IntAt(to, "character"), text);
        } catch (...) {
          // What came before the broken change stands, and is checked.
          Check(uri, doc);
          throw;
        }
      } else {
        doc.text.SetText(text);
      }
    }
    Check(uri, doc);
  } else if (method == "textDocument/didClose") {
    const std::string uri = params.at("textDocument").at("uri");
    if (documents_.erase(uri) != 0)
      Send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
  }
}

void TLspServer::Open(const std::string& uri, std::string_view text) {
  auto doc = std::make_unique<TDocument>();
  doc->text.SetText(text);
  TDocument& ref = *doc;
  documents_[uri] = std::move(doc);
  Check(uri, ref);
}

// The same check as the window's while typing: the assembler's records
// on the text in capitals, told as DSM51ASS tells them.
void TLspServer::Check(const std::string& uri, TDocument& doc) {
  doc.symbols = meaning::TProgramSymbols::Analyse(doc.text.Bytes());
  json diagnostics = json::array();
  for (const TAsmRecord& r : doc.symbols.Check().records) {
    const int line = std::clamp(r.line - 1, 0, std::max(doc.text.LineCount() - 1, 0));
    const std::string& bytes = doc.text.Bytes()[static_cast<std::size_t>(line)];
    int first = 0;
    while (first < static_cast<int>(bytes.size()) && asm51::IsBlank(bytes[static_cast<std::size_t>(first)])) ++first;
    std::string message = Utf8(AsmKindWord(r.kind));
    message += ' ';
    message += std::to_string(r.code);
    message += ": ";
    message += Utf8(r.text);
    diagnostics.push_back({
        {"range", Range(doc, {line + 1, first, static_cast<int>(bytes.size())})},
        {"severity", r.kind == TAsmRecord::TKind::Error ? 1 : 2},
        {"code", r.code},
        {"source", "velmora"},
        {"message", std::move(message)},
    });
  }
  Send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"diagnostics", std::move(diagnostics)}}}});
}

TLspServer::TDocument& TLspServer::DocumentOf(const json& params) {
  const std::string uri = params.at("textDocument").at("uri");
  const auto it = documents_.find(uri);
  if (it == documents_.end()) throw TLspError(kInvalidParams, "Nieznany dokument: " + uri);
  return *it->second;
}

json TLspServer::Range(const TDocument& doc, const TSpan& span) const {
  const int line = span.line - 1;
  return {{"start", {{"line", line}, {"character", doc.text.Utf16Column(line, span.begin)}}},
          {"end", {{"line", line}, {"character", doc.text.Utf16Column(line, span.end)}}}};
}

const TSymbol* TLspServer::SymbolAt(const TDocument& doc, const json& params, TSpan* span, std::string* word) {
  const json& position = params.at("position");
  const int line = IntAt(position, "line");
  if (line < 0 || line >= doc.text.LineCount()) return nullptr;
  const int column = doc.text.ByteColumn(line, IntAt(position, "character"));
  const std::string_view name = doc.symbols.NameAt(line + 1, column, span);
  if (word != nullptr) *word = name;
  if (name.empty()) return nullptr;
  return doc.symbols.Find(name);
}

json TLspServer::Hover(const json& params) {
  TDocument& doc = DocumentOf(params);
  TSpan span;
  std::string word;
  SymbolAt(doc, params, &span, &word);
  const std::string card = meaning::DescribeName(doc.symbols, word, true);
  if (card.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", card}}}, {"range", Range(doc, span)}};
}

json TLspServer::Definition(const json& params) {
  TDocument& doc = DocumentOf(params);
  TSpan span;
  const TSymbol* s = SymbolAt(doc, params, &span);
  if (s == nullptr) return nullptr;
  return {{"uri", params.at("textDocument").at("uri")}, {"range", Range(doc, s->definition)}};
}

json TLspServer::References(const json& params) {
  TDocument& doc = DocumentOf(params);
  TSpan span;
  const TSymbol* s = SymbolAt(doc, params, &span);
  json out = json::array();
  if (s == nullptr) return out;
  const bool declaration = params.value("context", json::object()).value("includeDeclaration", true);
  const json uri = params.at("textDocument").at("uri");
  for (const TSpan& at : doc.symbols.Occurrences(*s)) {
    if (!declaration && at == s->definition) continue;
    out.push_back({{"uri", uri}, {"range", Range(doc, at)}});
  }
  return out;
}

json TLspServer::DocumentSymbols(const json& params) {
  TDocument& doc = DocumentOf(params);
  json out = json::array();
  for (const TSymbol& s : doc.symbols.Symbols()) {
    const json range = Range(doc, s.definition);
    std::string detail = meaning::KindWord(s.kind);
    if (s.kind != TSymbolKind::Macro) {
      detail += ' ';
      detail += meaning::HexText(s.value);
    }
    out.push_back({{"name", s.name}, {"detail", detail}, {"kind", SymbolKindOf(s.kind)}, {"range", range}, {"selectionRange", range}});
  }
  return out;
}

json TLspServer::Completion(const json& params) {
  TDocument& doc = DocumentOf(params);
  // Every name: the client filters by what is typed.
  json items = json::array();
  for (const meaning::TCompletionItem& item : meaning::CompletionItems(doc.symbols, "")) {
    const int kind = item.symbol != nullptr ? CompletionKindOf(item.symbol->kind) : CompletionKindOf(item.kind);
    items.push_back({{"label", item.label}, {"kind", kind}, {"detail", item.detail}});
  }
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

json TLspServer::PrepareRename(const json& params) {
  TDocument& doc = DocumentOf(params);
  TSpan span;
  std::string word;
  const TSymbol* s = SymbolAt(doc, params, &span, &word);
  if (s == nullptr) {
    if (word.empty()) throw TLspError(kRequestFailed, "Tu nie ma nazwy do zmiany");
    throw TLspError(kRequestFailed, "„" + word + "” nie jest nazwą zdefiniowaną w tym programie");
  }
  return {{"range", Range(doc, span)}, {"placeholder", s->name}};
}

json TLspServer::Rename(const json& params) {
  TDocument& doc = DocumentOf(params);
  TSpan span;
  std::string word;
  const TSymbol* s = SymbolAt(doc, params, &span, &word);
  if (s == nullptr) throw TLspError(kRequestFailed, "Tu nie ma nazwy zdefiniowanej w tym programie");
  const std::string newName = params.at("newName");
  if (const std::string refusal = meaning::RenameRefusal(doc.symbols, *s, newName); !refusal.empty())
    throw TLspError(kRequestFailed, refusal);
  // Written as the assembler reads names and as the refusal judged it, in
  // capitals: a name left in small letters would be another, unknown name
  // to DSM51ASS. A valid name is ASCII.
  std::string written = newName;
  UpperCaseAscii(written);
  json edits = json::array();
  for (const TSpan& at : doc.symbols.Occurrences(*s)) {
    if (at.begin == at.end) continue;  // defined by a macro's expansion: the name is in the body
    edits.push_back({{"range", Range(doc, at)}, {"newText", written}});
  }
  return {{"changes", {{params.at("textDocument").at("uri").get<std::string>(), std::move(edits)}}}};
}

// ---- the transport ----

int RunLspTransport(std::istream& in, std::ostream& out) {
  TLspServer server([&out](const std::string& body) {
    out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
    out.flush();
  });
  // A message larger than this is refused unread: no document is that big.
  constexpr std::size_t kMaxMessage = std::size_t{1} << 30;
  std::string line;
  std::string body;
  while (in) {
    long long length = -1;
    bool any = false;
    // The header: lines up to an empty one.
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) {
        if (any) break;
        continue;
      }
      any = true;
      constexpr std::string_view kLength = "content-length:";
      if (line.size() > kLength.size()) {
        std::string head = line.substr(0, kLength.size());
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == kLength) {
          try {
            length = std::stoll(line.substr(kLength.size()));
          } catch (const std::exception&) {
            length = -1;
          }
        }
      }
    }
    if (!in) break;
    if (length < 0 || static_cast<unsigned long long>(length) > kMaxMessage) {
      // No length to go by: the header is answered as a broken message,
      // and the next header is looked for.
      server.Receive("");
      continue;
    }
    body.resize(static_cast<std::size_t>(length));
    in.read(body.data(), length);
    if (in.gcount() != length) break;
    server.Receive(body);
    if (server.Exited()) return server.ExitCode();
  }
  return 1;
}
