#include <cstdio>
#include <string>

#include "assembler/assembler_p.h"

// The records of a line, its listing line and the bytes it adds to the
// Intel HEX records.

namespace asm51 {
namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendHex2(std::string& out, int v) {
  out += kHex[(v >> 4) & 15];
  out += kHex[v & 15];
}
void AppendHex4(std::string& out, int v) {
  AppendHex2(out, (v >> 8) & 0xFF);
  AppendHex2(out, v & 0xFF);
}

}  // namespace

void TAssembler::RecordAt(int line, int code, TAsmRecord::TKind kind) {
  pending_.push_back({line, kind, code, {}});
  FlushRecords();
}

void TAssembler::FlushRecords() {
  for (TAsmRecord& r : pending_) {
    const bool error = r.kind == TAsmRecord::TKind::Error;
    r.text = error ? AsmErrorText(r.code) : AsmWarningText(r.code);
    if (error) ++result_.errors;
    else ++result_.warnings;
    if (list_) {
      result_.listing += "***** ";
      result_.listing += AsmKindWord(r.kind);
      result_.listing += ' ';
      result_.listing += std::to_string(r.code);
      result_.listing += " : ";
      result_.listing += r.text;
      result_.listing += " *****\r\n";
    }
    result_.records.push_back(std::move(r));
  }
  pending_.clear();
}

void TAssembler::ListLine(std::string_view text, int number, int expansion, TField field, int value) {
  if (pass_ != 2) return;
  if (lineError_ != 0) pending_.push_back({line_, TAsmRecord::TKind::Error, lineError_, {}});
  else if (lineWarning_ != 0) pending_.push_back({line_, TAsmRecord::TKind::Warning, lineWarning_, {}});
  if (list_) {
    std::string& out = result_.listing;
    char head[32];
    // An expansion's lines are marked with its depth: ">" for the first,
    // "2>" to "9>" below it, "*>" deeper still.
    if (expansion == 0) std::snprintf(head, sizeof head, "%6d  ", number);
    else if (expansion == 1) std::snprintf(head, sizeof head, ">%5d  ", number);
    else if (expansion <= 9) std::snprintf(head, sizeof head, "%d>%4d  ", expansion, number);
    else std::snprintf(head, sizeof head, "*>%4d  ", number);
    out += head;
    const std::size_t fieldStart = out.size();
    switch (field) {
      case TField::Blank: break;
      case TField::Address:
        AppendHex4(out, lineStart_);
        out += ':';
        for (std::size_t k = 0; k < bytes_.size() && k < 3; ++k) {
          out += ' ';
          AppendHex2(out, bytes_[k]);
        }
        break;
      case TField::Value:
        out += "      ";
        AppendHex4(out, value);
        break;
      case TField::IfDepth: {
        // Six blanks on each side, however many digits.
        char depth[32];
        std::snprintf(depth, sizeof depth, "      [%02d]      ", value);
        out += depth;
        break;
      }
    }
    if (out.size() - fieldStart < 16) out.append(16 - (out.size() - fieldStart), ' ');
    out += text;
    out += "\r\n";
    // The record follows the line's first row, before the rows of its
    // further bytes.
    FlushRecords();
    for (std::size_t k = 3; k < bytes_.size(); k += 3) {
      // Past FFFFH the address is shown as it counts on, in five digits.
      char address[16];
      std::snprintf(address, sizeof address, "        %04X", lineStart_ + static_cast<int>(k));
      out += address;
      out += ':';
      for (std::size_t j = k; j < bytes_.size() && j < k + 3; ++j) {
        out += ' ';
        AppendHex2(out, bytes_[j]);
      }
      out += ' ';
      out += "\r\n";
    }
    // A record that reaches past FFFFH goes on in one piece, as the
    // original program writes it.
    for (std::size_t k = 0; k < bytes_.size(); ++k) AppendHexByte(lineStart_ + static_cast<int>(k), bytes_[k]);
  }
  FlushRecords();
}

void TAssembler::AppendHexByte(int address, std::uint8_t byte) {
  if (hexCount_ == 16 || (hexCount_ > 0 && address != hexStart_ + hexCount_)) FlushHex();
  if (hexCount_ == 0) hexStart_ = address;
  hexData_[hexCount_++] = byte;
}

void TAssembler::FlushHex() {
  if (hexCount_ == 0) return;
  std::string& out = result_.hex;
  int sum = hexCount_ + (hexStart_ >> 8) + (hexStart_ & 0xFF);
  out += ':';
  AppendHex2(out, hexCount_);
  AppendHex4(out, hexStart_);
  out += "00";
  for (int k = 0; k < hexCount_; ++k) {
    AppendHex2(out, hexData_[k]);
    sum += hexData_[k];
  }
  AppendHex2(out, (-sum) & 0xFF);
  out += "\r\n";
  hexCount_ = 0;
}

}  // namespace asm51
