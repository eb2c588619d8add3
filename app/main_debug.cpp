// The window's Run menu: the program assembled as Ctrl+F9 does, loaded
// onto the simulated board and debugged on its source lines.

#include <QAction>
#include <QLabel>
#include <QStatusBar>

#include "app/board_debugger.h"
#include "app/elided_label.h"
#include "app/main_prog.h"
#include "assembler/assembler.h"
#include "debugger/board_target.h"
#include "editor/view/editor_view.h"

void TOkno::BuildBoardDebugger() {
  // Cut with "…" like the bar's other notes; the debugger sets the whole
  // note as its tooltip.
  boardNote_ = new TElidedLabel(StatusBar1);
  boardNote_->setObjectName("BoardNote");
  boardNote_->hide();
  StatusBar1->insertPermanentWidget(3, boardNote_);
  boardDebugger_ = new TBoardDebugger(this, Edytor, boardNote_, [] { return MakeBoardTarget(); });
}

bool TOkno::EnsureProgramLoaded(bool& fresh) {
  TBoardDebugger& debugger = *boardDebugger_;
  fresh = false;
  if (debugger.Loaded() && !debugger.Stale()) return true;
  const std::optional<TAsmResult> result = AssembleOwn();
  // Not assembled (the question answered Nie, the save cancelled): the
  // program on the board, if any, goes on as it was.
  if (!result) return debugger.Loaded();
  // An error in the text: the verdict shows it, and nothing runs.
  if (result->errors != 0 || result->hex.empty()) return false;
  debugger.Load(*result);
  fresh = true;
  return true;
}

void TOkno::Uruchomkontynuuj1Click() {
  bool fresh = false;
  if (!EnsureProgramLoaded(fresh)) return;
  boardDebugger_->Continue();
}

void TOkno::Przerwij1Click() { boardDebugger_->Pause(); }

void TOkno::Zatrzymaj1Click() { boardDebugger_->Reset(); }

// A step with nothing on the board loads the program and stops at its
// first line: the step is the one after it.
void TOkno::Krok1Click() {
  bool fresh = false;
  if (EnsureProgramLoaded(fresh) && !fresh) boardDebugger_->StepInto();
}

void TOkno::Kroknad1Click() {
  bool fresh = false;
  if (EnsureProgramLoaded(fresh) && !fresh) boardDebugger_->StepOver();
}

void TOkno::Wyjdzzprocedury1Click() {
  bool fresh = false;
  if (EnsureProgramLoaded(fresh) && !fresh) boardDebugger_->StepOut();
}

void TOkno::Uruchomdokursora1Click() {
  const int line = Edytor->Editor().CaretY();
  bool fresh = false;
  if (!EnsureProgramLoaded(fresh)) return;
  if (!boardDebugger_->RunToLine(line)) {
    Dialogs().ShowWarning(this, "Uwaga", "Od wiersza z kursorem do końca tekstu nie ma żadnej instrukcji.");
  }
}

void TOkno::Pulapka1Click() { boardDebugger_->ToggleBreakpoint(Edytor->Editor().CaretY()); }

void TOkno::Predkosc1Click() { boardDebugger_->SetRealTime(Czasrzeczywisty1->isChecked()); }
