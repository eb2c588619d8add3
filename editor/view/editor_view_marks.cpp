// The widget's marks on lines: setting them, going to them, and their
// messages for the status bar and the tooltip.
#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>
#include <algorithm>

#include "editor/view/editor_view_impl.h"

void TEditorView::Impl::TellCaretMark() {
  if (caretMarkMessage.isEmpty() && !lineMarks.Any()) return;
  QString message = q->CaretMarkMessage();
  if (message == caretMarkMessage) return;
  caretMarkMessage = std::move(message);
  emit q->CaretMarkChanged(caretMarkMessage);
}

// --- marks ------------------------------------------------------------------

void TEditorView::SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks) {
  d_->lineMarks.SetMarks(kinds, std::move(marks));
  d_->TellCaretMark();
  viewport()->update();
}

TMarkStamp TEditorView::MarkStamp() const { return d_->lineMarks.Stamp(); }

bool TEditorView::SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks, TMarkStamp since) {
  const bool taken = d_->lineMarks.SetMarks(kinds, std::move(marks), since);
  d_->TellCaretMark();
  viewport()->update();
  return taken;
}

void TEditorView::ClearMarks(TMarkKinds kinds) { SetMarks(kinds, {}); }

void TEditorView::SetCurrentLineFault(bool fault) {
  if (d_->currentLineFault == fault) return;
  d_->currentLineFault = fault;
  viewport()->update();
}

bool TEditorView::CurrentLineFault() const { return d_->currentLineFault; }

const TLineMarks& TEditorView::Marks() const { return d_->lineMarks; }

void TEditorView::ShowMarkedLine(int line) {
  TEditor& ed = d_->editor;
  if (ed.LineCount() == 0) return;
  line = std::clamp(line, 1, ed.LineCount());
  const std::span<const TLineMark> marks = d_->lineMarks.MarksOf(line);
  const int ch = !marks.empty() && marks.front().Range ? static_cast<int>(marks.front().Range->Start) + 1 : 1;
  // Asked before the caret moves: moving it scrolls the line in at an edge.
  const bool shown = line >= ed.TopLine() && line < ed.TopLine() + ed.LinesInWindow();
  d_->Act([&] {
    ed.MoveCaretTo({ch, line}, false);
    if (!shown) ed.SetTopLine(line - ed.LinesInWindow() / 2);
  });
}

bool TEditorView::GoToMark(bool forward, TMarkKinds kinds) {
  const std::optional<int> line = d_->lineMarks.NextMarkedLine(d_->editor.CaretY(), forward, kinds);
  if (!line) return false;
  ShowMarkedLine(*line);
  return true;
}

void TEditorView::SetMarkWords(TMarkWords words) {
  d_->markWords = std::move(words);
  d_->TellCaretMark();
}

QString TEditorView::MarkMessages(int line, const QString& separator) const {
  QStringList messages;
  if (!d_->markWords) return {};
  for (const TLineMark& m : d_->lineMarks.MarksOf(line)) {
    // The verdict and the check while typing often say the same of a
    // line; once is enough.
    const QString message = d_->markWords(m);
    if (!message.isEmpty() && !messages.contains(message)) messages << message;
  }
  return messages.join(separator);
}

QString TEditorView::CaretMarkMessage() const { return MarkMessages(d_->editor.CaretY(), QStringLiteral("; ")); }

QString TEditorView::MarkToolTipAt(QPoint pixel) const {
  if (pixel.y() < 0 || !viewport()->rect().contains(pixel)) return {};
  const int line = d_->editor.TopLine() + pixel.y() / LineHeight();
  if (line > d_->editor.LineCount()) return {};
  return MarkMessages(line, QStringLiteral("\n"));
}

bool TEditorView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = MarkToolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, viewport());
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

