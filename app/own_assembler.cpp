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
#include "asmfile/assemble_file.h"
#include "dsm51ass/assembler.h"
#include "text/output_names.h"

void TOkno::BuildLiveCheck() {
  liveCheck_ = std::make_unique<TLiveCheck>(Edytor->Editor().Document(), *Edytor);
  connect(liveCheck_.get(), &TLiveCheck::Checked, this, [this] { AgreeWithTheVerdict(); });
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
      case TMarkKind::VerdictWarning: return RecordMarkWords(verdict_.records, mark.Tag);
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

void TOkno::Asemblujprogramem1Click() { AssembleOwn(); }

std::optional<TAsmResult> TOkno::AssembleOwn() {
  const auto namedLikeOutput = [this] {
    if (!NamedLikeOutput(QFileInfo(SciezkaPliku).fileName().toStdString())) return false;
    Dialogs().ShowError(this, "Błąd", kNamedLikeOutput);
    return true;
  };
  // Before the question, so that nothing is converted or saved for a run
  // that cannot be; and again for the name a first save chose.
  if (namedLikeOutput() || AssemblerBusyWarned()) return std::nullopt;
  if (!PrepareToAssemble() || namedLikeOutput()) return std::nullopt;
  // What velmora-asm does with the file: the listing and HEX beside it.
  // A file that cannot be written is the error box's.
  const QString source = SciezkaPliku;
  TAsmResult result = AssembleFile(PathToNative(source));
  // A program DSM51ASS made of this very text is not given up for the
  // empty HEX of an error only this assembler finds.
  const QString hexPath = QString::fromStdString(HexNameFor(source.toStdString()));
  const bool keepHex = result.hex.empty() && dsmText_ && dsmText_->source == QFileInfo(source).absoluteFilePath() &&
                       dsmText_->fingerprint == TextFingerprint(Edytor->Editor().Document()) &&
                       QFileInfo(hexPath).size() > 0;
  WriteOutputsBeside(PathToNative(source), result, !keepHex);
  ShowOwnVerdict(result, source);
  if (keepHex) {
    SetAssemblerNote(assemblerNote_->text() + QString("; zachowano %1 zapisany przez %2 dla tego samego tekstu")
                                                  .arg(QFileInfo(hexPath).fileName(), QString::fromLatin1(kAssemblerName)));
  }
  return result;
}

void TOkno::ShowOwnVerdict(const TAsmResult& result, const QString& source) {
  const std::string hexName = HexNameFor(QFileInfo(source).fileName().toStdString());
  // The same panel, marks and summary as DSM51ASS's verdict.
  ShowVerdict(VerdictOf(result, hexName), QFileInfo(source).absoluteFilePath(), Edytor->MarkStamp());
  // The first record's line, so that the user sees it.
  if (!result.records.empty()) Edytor->ShowMarkedLine(result.records.front().line);
}
