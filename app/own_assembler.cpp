// The window's use of the built-in assembler: the check while typing with
// its switch and status-bar note, and Ctrl+F9, which assembles the saved
// file where DSM51ASS cannot run and shows its verdict as DSM51ASS's.

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include "app/elided_label.h"
#include "app/live_check.h"
#include "app/main_prog.h"
#include "assembler/assembler.h"
#include "editor/view/editor_view.h"
#include "app/record_marks.h"
#include "verdict/verdict.h"
#include "verdict/verdict_text.h"
#include "text/codepage1250.h"
#include "tools/asm_tool.h"

void TOkno::BuildLiveCheck() {
  liveCheck_ = std::make_unique<TLiveCheck>(*Edytor);
  // Ticked at every start, like the capitals' switch.
  Sprawdzajskladnie1->setCheckable(true);
  Sprawdzajskladnie1->setChecked(true);

  // The caret line's marks, whichever their kind: after the three
  // panels, left of the file's notes.
  markNote_ = new TElidedLabel(StatusBar1);
  markNote_->setObjectName("MarkNote");
  markNote_->hide();
  StatusBar1->insertPermanentWidget(3, markNote_);
  // The marks' words: each record's own, found by its mark's tag.
  Edytor->SetMarkWords([this](const TLineMark& mark) {
    switch (mark.Kind) {
      case TMarkKind::VerdictError:
      case TMarkKind::VerdictWarning: return RecordMarkWords(verdict_, mark.Tag);
      case TMarkKind::LiveError: return liveCheck_ ? RecordMarkWords(liveCheck_->Records(), mark.Tag) : QString();
      case TMarkKind::Breakpoint:
      case TMarkKind::CurrentLine: break;
    }
    return QString();
  });
  connect(Edytor, &TEditorView::CaretMarkChanged, this, [this](const QString& message) {
    markNote_->setText(message);
    markNote_->setVisible(!message.isEmpty());
  });
}

void TOkno::Sprawdzajskladnie1Click() { liveCheck_->SetEnabled(Sprawdzajskladnie1->isChecked()); }

namespace {

const char* const kNamedLikeOutput =
    "Plik o rozszerzeniu .lst lub .hex zostałby zastąpiony wynikiem asemblacji. Asemblacja nie może być "
    "przeprowadzona.";

}  // namespace

void TOkno::Asemblujprogramem1Click() {
  const auto namedLikeOutput = [this] {
    if (!AsmSourceNamedLikeOutput(QFileInfo(SciezkaPliku).fileName().toStdString())) return false;
    Dialogs().ShowError(this, "Błąd", kNamedLikeOutput);
    return true;
  };
  // Before the question, so that nothing is converted or saved for a run
  // that cannot be; and again for the name a first save chose.
  if (namedLikeOutput()) return;
  if (!PrepareToAssemble() || namedLikeOutput()) return;
  // What velmora-asm does with the file: the listing and HEX beside it.
  // A file that cannot be written is the error box's.
  const QString source = SciezkaPliku;
  ShowOwnVerdict(AssembleFileBeside(PathToNative(source)), source);
}

void TOkno::ShowOwnVerdict(const TAsmResult& result, const QString& source) {
  const std::string hexName = AsmOutputName(QFileInfo(source).fileName().toStdString(), ".hex");
  // The same panel, marks and summary as DSM51ASS's verdict.
  ShowVerdict(RecordsOf(result.records), static_cast<std::uintmax_t>(result.errors),
              static_cast<std::uintmax_t>(result.warnings), QFileInfo(source).absoluteFilePath(),
              QString::fromStdString(hexName), IntelHexDataBytes(result.hex));
  // The first record's line, so that the user sees it.
  if (!result.records.empty()) Edytor->ShowMarkedLine(result.records.front().line);
}
