#pragma once
// The system clipboard, or its primary selection, as the editor control
// sees it: Windows-1250 bytes with CR LF line breaks, handed to the system
// as text converted only when a program asks for it.

#include <QClipboard>
#include <QMimeData>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "editor/editor_terms.h"

// Text handed to the system as the editor's bytes and converted only when
// a program asks for it: copying or selecting a large text costs little
// until then.
class TLazyTextMime final : public QMimeData {
 public:
  explicit TLazyTextMime(std::string bytes) : bytes_(std::move(bytes)) {}
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::string bytes_;
  mutable QString text_;
  mutable bool converted_ = false;
};

class TSystemClipboard final : public TClipboard {
 public:
  explicit TSystemClipboard(QClipboard::Mode mode) : mode_(mode) {}
  bool HasText() const override;
  std::string GetText() const override;
  void SetText(std::string_view text) override;
  // Told when text taken held characters Windows-1250 cannot hold (they
  // came in as "?").
  std::function<void()> onReplaced;

 private:
  QClipboard::Mode mode_;
};
