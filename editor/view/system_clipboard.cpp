#include "editor/view/system_clipboard.h"

#include <QGuiApplication>

#include "editor/view/qt_text.h"

QStringList TLazyTextMime::formats() const { return {QStringLiteral("text/plain")}; }

bool TLazyTextMime::hasFormat(const QString& mimeType) const { return mimeType == QLatin1String("text/plain"); }

QVariant TLazyTextMime::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != QLatin1String("text/plain")) return {};
  if (!converted_) {
    text_ = BytesToClipboardText(bytes_);
    converted_ = true;
  }
  if (type.id() == QMetaType::QByteArray) return text_.toUtf8();
  return text_;
}

bool TSystemClipboard::HasText() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode_);
  return data != nullptr && data->hasText() && !data->text().isEmpty();
}

std::string TSystemClipboard::GetText() const {
  bool lost = false;
  std::string bytes = ClipboardTextToBytes(QGuiApplication::clipboard()->text(mode_), &lost);
  if (lost && onReplaced) onReplaced();
  return bytes;
}

void TSystemClipboard::SetText(std::string_view text) {
  QGuiApplication::clipboard()->setMimeData(new TLazyTextMime(std::string(text)), mode_);
}
