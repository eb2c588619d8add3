#include "app/board_debugger.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>

#include "app/board_panel.h"
#include "app/debug_views.h"
#include "assembler/assembler.h"
#include "editor/view/editor_view.h"

namespace {

// The kind the debugger's own marks of the lines with code carry; they
// are in a set of marks of their own, never shown.
constexpr TMarkKind kCodeLineKind = TMarkKind::CurrentLine;

// How often the window looks at the board: 60 times a second at most;
// the views of registers and memory while running, every sixth time.
constexpr int kRefreshMs = 16;
constexpr int kViewsEvery = 6;

}  // namespace

// Edits of the text while a program is on the board make it the older
// text's program.
struct TBoardDebugger::TEditWatch final : TDocumentListener {
  TBoardDebugger& owner;
  TDocument& document;
  TEditWatch(TBoardDebugger& o, TDocument& d) : owner(o), document(d) { document.AddListener(this); }
  ~TEditWatch() override { document.RemoveListener(this); }
  void TextChanged(const TTextChange&) override {
    if (!owner.loaded_ || owner.stale_) return;
    owner.stale_ = true;
    owner.SetNote(QStringLiteral("Tekst zmieniono: na płytce jest program ze starszej wersji tekstu, "
                                 "do ponownego uruchomienia (F5)."),
                  QStringLiteral("Na płytce starsza wersja tekstu"));
  }
};

TBoardDebugger::TBoardDebugger(QMainWindow* window, TEditorView* editor, QLabel* statusNote, TTargetFactory makeTarget)
    : QObject(window), window_(window), editor_(editor), statusNote_(statusNote), makeTarget_(std::move(makeTarget)) {
  TDocument& document = editor_->Editor().Document();
  codeLines_ = std::make_unique<TLineMarks>(document);
  editWatch_ = std::make_unique<TEditWatch>(*this, document);
  editor_->viewport()->installEventFilter(this);
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
}

TBoardDebugger::~TBoardDebugger() {
  refresh_.stop();
  runner_.reset();
  editor_->viewport()->removeEventFilter(this);
}

void TBoardDebugger::BuildDocks() {
  panel_ = new TBoardPanel();
  boardDock_ = new QDockWidget(QStringLiteral("Płytka DSM-51"), window_);
  boardDock_->setObjectName("BoardDock");
  boardDock_->setWidget(panel_);
  boardDock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  window_->addDockWidget(Qt::RightDockWidgetArea, boardDock_);
  boardDock_->hide();

  tabs_ = new QTabWidget();
  tabs_->setObjectName("DebugViews");
  registers_ = new TRegistersView(tabs_);
  sfrs_ = new TSfrView(tabs_);
  iram_ = new TMemoryView(256, tabs_);
  iram_->setObjectName("InternalRam");
  xram_ = new TMemoryView(0x10000, tabs_);
  xram_->setObjectName("ExternalRam");
  tabs_->addTab(registers_, QStringLiteral("Rejestry"));
  tabs_->addTab(sfrs_, QStringLiteral("SFR"));
  tabs_->addTab(iram_, QStringLiteral("Pamięć wewnętrzna"));
  tabs_->addTab(xram_, QStringLiteral("Pamięć zewnętrzna"));
  // The tab shows the terminal when it is chosen: shown by hand, it stayed
  // visible under the other tabs' pages.
  tabs_->addTab(panel_->Terminal(), QStringLiteral("Port szeregowy"));
  viewsDock_ = new QDockWidget(QStringLiteral("Rejestry i pamięć"), window_);
  viewsDock_->setObjectName("ViewsDock");
  viewsDock_->setWidget(tabs_);
  window_->addDockWidget(Qt::RightDockWidgetArea, viewsDock_);
  window_->splitDockWidget(boardDock_, viewsDock_, Qt::Vertical);
  viewsDock_->hide();

  connect(panel_, &TBoardPanel::KeyDown, this, [this](TBoardKey key) {
    if (runner_) runner_->SetKey(key, true);
  });
  connect(panel_, &TBoardPanel::KeyUp, this, [this](TBoardKey key) {
    if (runner_) runner_->SetKey(key, false);
  });
  connect(panel_->Terminal(), &TSerialTerminal::BytesTyped, this, [this](const std::vector<std::uint8_t>& bytes) {
    if (runner_) runner_->SerialIn(bytes);
  });
  const auto written = [this](int address, std::uint8_t value) {
    if (!runner_) return;
    runner_->WriteIram(static_cast<std::uint8_t>(address), value);
    AfterEdit();
  };
  connect(registers_, &TRegistersView::Written, this, written);
  connect(sfrs_, &TSfrView::Written, this, written);
  connect(iram_->Model(), &TMemoryModel::Written, this, written);
  connect(registers_, &TRegistersView::PcWritten, this, [this](std::uint16_t pc) {
    if (!runner_) return;
    runner_->SetPc(pc);
    AfterEdit();
  });
  connect(xram_->Model(), &TMemoryModel::Written, this, [this](int address, std::uint8_t value) {
    if (!runner_) return;
    runner_->WriteXram(static_cast<std::uint16_t>(address), value);
    AfterEdit();
  });
}

void TBoardDebugger::AfterEdit() {
  // What the user wrote is the new state to compare the next step with:
  // the highlight shows what the program changed.
  const TBoardRunner::TReport report = runner_->Take();
  panel_->Show(report.shown);
  panel_->Terminal()->AddSent(report.serial);
  atLastStop_ = report.cpu;
  haveLastStop_ = true;
  xramAtLastStop_ = runner_->Xram();
  SetCurrentLine(LineOfPc(report.cpu));
  // Shown without the highlight of the stop before: every value is as
  // the user left it. The views are refilled after the edit's own signal.
  QTimer::singleShot(0, this, [this, report] {
    registers_->Show(report.cpu, nullptr);
    sfrs_->Show(report.cpu, nullptr);
    iram_->Model()->Show(std::vector<std::uint8_t>(report.cpu.iram.begin(), report.cpu.iram.end()), {});
  });
}

void TBoardDebugger::ShowDocks() {
  Docks();
  if (!docksShownOnce_) {
    docksShownOnce_ = true;
    // The board needs room beside the text: the window grows to take it
    // where the screen has it.
    const QRect free = window_->screen() ? window_->screen()->availableGeometry() : QRect();
    QSize size = window_->size();
    const QSize wanted(std::max(size.width(), 1100), std::max(size.height(), 860));
    if (free.isValid()) size = wanted.boundedTo(free.size() - QSize(16, 48));
    else size = wanted;
    window_->resize(size);
  }
  const bool first = !boardDock_->isVisible() && !viewsDock_->isVisible();
  boardDock_->show();
  viewsDock_->show();
  if (first) {
    // The board as tall as it needs, the views below it taking the rest;
    // the text keeps the width the board leaves.
    const QSize board = panel_->sizeHint();
    window_->resizeDocks({boardDock_, viewsDock_}, {board.height(), window_->height()}, Qt::Vertical);
    window_->resizeDocks({boardDock_}, {board.width() + 8}, Qt::Horizontal);
  }
}

void TBoardDebugger::Load(const TAsmResult& program) {
  Docks();
  if (!runner_) {
    runner_ = std::make_unique<TBoardRunner>(makeTarget_());
    runner_->SetRealTime(realTimeWanted_);
  }
  TAddressMap map = TAddressMap::FromListing(program.listing, program.listingLines);
  // Every line with code, as a mark that moves with the text.
  std::vector<TLineMark> lines;
  int last = 0;
  for (const TAddressMap::TRange& r : map.Ranges()) {
    if (r.line == last) continue;
    last = r.line;
    TLineMark mark;
    mark.Line = r.line;
    mark.Kind = kCodeLineKind;
    mark.Tag = static_cast<TMarkTag>(r.line);
    lines.push_back(mark);
  }
  std::sort(lines.begin(), lines.end(), [](const TLineMark& a, const TLineMark& b) { return a.Line < b.Line; });
  lines.erase(std::unique(lines.begin(), lines.end(), [](const TLineMark& a, const TLineMark& b) { return a.Line == b.Line; }),
              lines.end());
  runner_->Load(program.hex, std::move(map));
  codeLines_->SetMarks(kAllMarks, std::move(lines));
  loaded_ = true;
  stale_ = false;
  haveLastStop_ = false;
  faulted_ = false;
  panel_->Terminal()->Clear();
  SendBreakpoints();
  ShowDocks();
  refresh_.start();
  Refresh();
}

bool TBoardDebugger::Running() const { return lastState_ == TBoardRunner::TState::Running; }

void TBoardDebugger::BeforeRun() {
  // Docks the user closed come back with the board's next run.
  ShowDocks();
  SendBreakpoints();
  faulted_ = false;
  SetCurrentLine(std::nullopt);
}

void TBoardDebugger::Continue() {
  if (!runner_ || !loaded_) return;
  BeforeRun();
  runner_->Continue();
  Refresh();
}

void TBoardDebugger::Pause() {
  if (runner_) runner_->Pause();
  Refresh();
}

void TBoardDebugger::Reset() {
  if (!runner_ || !loaded_) return;
  runner_->Reset();
  haveLastStop_ = false;
  faulted_ = false;
  panel_->Terminal()->Clear();
  Refresh();
}

void TBoardDebugger::StepInto() {
  if (!runner_ || !loaded_ || Running()) return;
  BeforeRun();
  runner_->StepInto();
  Refresh();
}

void TBoardDebugger::StepOver() {
  if (!runner_ || !loaded_ || Running()) return;
  BeforeRun();
  runner_->StepOver();
  Refresh();
}

void TBoardDebugger::StepOut() {
  if (!runner_ || !loaded_ || Running()) return;
  BeforeRun();
  runner_->StepOut();
  Refresh();
}

bool TBoardDebugger::RunToLine(int line) {
  if (!runner_ || !loaded_) return false;
  const auto address = AddressFrom(line);
  if (!address) return false;
  BeforeRun();
  runner_->RunTo(*address);
  Refresh();
  return true;
}

void TBoardDebugger::SetRealTime(bool realTime) {
  if (runner_) runner_->SetRealTime(realTime);
  realTimeWanted_ = realTime;
}

void TBoardDebugger::ToggleBreakpoint(int line) {
  std::vector<TLineMark> marks;
  bool had = false;
  for (const TLineMark& m : editor_->Marks().All()) {
    if (m.Kind != TMarkKind::Breakpoint) continue;
    if (m.Line == line) had = true;
    else marks.push_back(m);
  }
  if (!had) {
    TLineMark mark;
    mark.Line = line;
    mark.Kind = TMarkKind::Breakpoint;
    mark.Tag = ++breakpointTags_;
    marks.push_back(mark);
    std::sort(marks.begin(), marks.end(), [](const TLineMark& a, const TLineMark& b) { return a.Line < b.Line; });
  }
  editor_->SetMarks(MarkKindBit(TMarkKind::Breakpoint), std::move(marks));
  SendBreakpoints();
}

std::vector<int> TBoardDebugger::BreakpointLines() const {
  std::vector<int> lines;
  for (const TLineMark& m : editor_->Marks().All()) {
    if (m.Kind != TMarkKind::Breakpoint) continue;
    if (lines.empty() || lines.back() != m.Line) lines.push_back(m.Line);
  }
  return lines;
}

std::optional<int> TBoardDebugger::CurrentLine() const {
  return editor_->Marks().LineOf(TMarkKind::CurrentLine, 0);
}

void TBoardDebugger::SetCurrentLine(std::optional<int> line) {
  std::vector<TLineMark> marks;
  if (line) {
    TLineMark mark;
    mark.Line = *line;
    mark.Kind = TMarkKind::CurrentLine;
    marks.push_back(mark);
  }
  editor_->SetCurrentLineFault(faulted_);
  editor_->SetMarks(MarkKindBit(TMarkKind::CurrentLine), std::move(marks));
}

std::optional<int> TBoardDebugger::LineNow(int loadedLine) const {
  return codeLines_->LineOf(kCodeLineKind, static_cast<TMarkTag>(loadedLine));
}

std::optional<std::uint16_t> TBoardDebugger::AddressFrom(int lineNow) const {
  if (!runner_) return std::nullopt;
  for (const TLineMark& m : codeLines_->All()) {
    if (m.Line < lineNow) continue;
    if (const auto address = runner_->Map().AddressOf(static_cast<int>(m.Tag))) return address;
  }
  return std::nullopt;
}

void TBoardDebugger::SendBreakpoints() {
  if (!runner_) return;
  std::vector<std::uint16_t> addresses;
  for (int line : BreakpointLines()) {
    // A breakpoint on a line without code stops at the next line's.
    if (const auto address = AddressFrom(line)) addresses.push_back(*address);
  }
  runner_->SetBreakpoints(addresses);
}

void TBoardDebugger::SetNote(const QString& note, const QString& shortNote) {
  note_ = note;
  panel_->SetNote(note);
  if (statusNote_) {
    // The status bar has little room: the short form, the whole note as
    // its tooltip.
    statusNote_->setText(shortNote.isEmpty() ? note : shortNote);
    statusNote_->setToolTip(note);
    statusNote_->setVisible(!note.isEmpty());
  }
}

void TBoardDebugger::Refresh() {
  if (!runner_) return;
  const TBoardRunner::TReport report = runner_->Take();
  panel_->Show(report.shown);
  panel_->Terminal()->AddSent(report.serial);
  const bool stopped = report.stops != stopsSeen_;
  if (report.state != lastState_ || stopped) {
    lastState_ = report.state;
    if (report.state == TBoardRunner::TState::Running) {
      const QString running = runner_->RealTime() ? QStringLiteral("Program działa (czas rzeczywisty).")
                                                  : QStringLiteral("Program działa (jak najszybciej).");
      // The note of the last stop would go on saying the program stands.
      if (stale_) {
        SetNote(running + QStringLiteral(" Na płytce jest program ze starszej wersji tekstu."),
                QStringLiteral("Na płytce starsza wersja tekstu"));
      } else {
        SetNote(running);
      }
      registers_->SetEditable(false);
      sfrs_->SetEditable(false);
      iram_->Model()->SetEditable(false);
      xram_->Model()->SetEditable(false);
    }
  }
  if (stopped) {
    stopsSeen_ = report.stops;
    OnStop(report);
  } else if (report.state == TBoardRunner::TState::Running && ++viewTick_ % kViewsEvery == 0) {
    ShowViews(report, false);
  }
  if (report.state == TBoardRunner::TState::Running) {
    if (!refresh_.isActive()) refresh_.start();
  }
}

std::optional<int> TBoardDebugger::LineOfPc(const TCpuShown& cpu) const {
  std::uint16_t pc = cpu.pc;
  if (pc >= 0x8000) {
    // In a monitor routine: the line of its call, whose return address
    // is on the top of the stack.
    const std::uint8_t sp = cpu.Sp();
    const auto back = static_cast<std::uint16_t>(cpu.iram[sp] << 8 | cpu.iram[static_cast<std::uint8_t>(sp - 1)]);
    pc = static_cast<std::uint16_t>(back - 1);
  }
  const auto loaded = runner_->Map().LineOf(pc);
  return loaded ? LineNow(*loaded) : std::nullopt;
}

void TBoardDebugger::OnStop(const TBoardRunner::TReport& report) {
  faulted_ = report.why == TBoardRunner::TWhy::Fault;
  SetCurrentLine(LineOfPc(report.cpu));
  const std::optional<int> currentLine = CurrentLine();
  const QString address = QStringLiteral("%1H").arg(report.cpu.pc, 4, 16, QChar('0')).toUpper();
  QString where = currentLine ? QStringLiteral(" (wiersz %1)").arg(*currentLine) : QStringLiteral(" (adres ") + address + ')';
  if (report.cpu.pc >= 0x8000 && report.why != TBoardRunner::TWhy::Fault) {
    where = QStringLiteral(" w procedurze monitora ") + address + where;
  }
  QString note;
  switch (report.why) {
    case TBoardRunner::TWhy::Loaded: note = QStringLiteral("Program wgrany na płytkę, zatrzymany na początku."); break;
    case TBoardRunner::TWhy::Reset: note = QStringLiteral("Płytka wyzerowana, program na początku."); break;
    case TBoardRunner::TWhy::Paused: note = QStringLiteral("Przerwano") + where + '.'; break;
    case TBoardRunner::TWhy::Stepped: note = QStringLiteral("Krok wykonany") + where + '.'; break;
    case TBoardRunner::TWhy::Breakpoint: note = QStringLiteral("Pułapka") + where + '.'; break;
    case TBoardRunner::TWhy::Fault:
      note = QStringLiteral("Program zatrzymany z powodu błędu") + where + ": " + QString::fromStdString(report.fault);
      break;
    case TBoardRunner::TWhy::None: break;
  }
  QString shortNote = note;
  if (stale_ && report.why != TBoardRunner::TWhy::Fault) {
    note += QStringLiteral(" Na płytce jest program ze starszej wersji tekstu.");
    shortNote = QStringLiteral("Na płytce starsza wersja tekstu");
  }
  SetNote(note, shortNote);
  ShowViews(report, true);
  registers_->SetEditable(true);
  sfrs_->SetEditable(true);
  iram_->Model()->SetEditable(true);
  xram_->Model()->SetEditable(true);
  if (currentLine) {
    // The line brought into view; the caret stays where the user left it.
    TEditor& ed = editor_->Editor();
    if (*currentLine < ed.TopLine() || *currentLine >= ed.TopLine() + ed.LinesInWindow()) {
      ed.SetTopLine(std::max(1, *currentLine - ed.LinesInWindow() / 2));
    }
  }
  emit Stopped();
}

void TBoardDebugger::ShowViews(const TBoardRunner::TReport& report, bool stopped) {
  const TCpuShown* before = stopped && haveLastStop_ ? &atLastStop_ : nullptr;
  registers_->Show(report.cpu, before);
  sfrs_->Show(report.cpu, before);
  std::vector<std::uint8_t> iram(report.cpu.iram.begin(), report.cpu.iram.end());
  std::vector<std::uint8_t> iramBefore;
  if (before) iramBefore.assign(before->iram.begin(), before->iram.end());
  iram_->Model()->Show(std::move(iram), std::move(iramBefore));
  if (stopped) {
    std::vector<std::uint8_t> xram = runner_->Xram();
    std::vector<std::uint8_t> xramBefore = haveLastStop_ ? xramAtLastStop_ : std::vector<std::uint8_t>();
    xramAtLastStop_ = xram;
    xram_->Model()->Show(std::move(xram), std::move(xramBefore));
    atLastStop_ = report.cpu;
    haveLastStop_ = true;
  }
}

bool TBoardDebugger::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      if (mouse->button() == Qt::LeftButton && at.x() < editor_->GutterWidth()) {
        // A click in the gutter sets or takes away a breakpoint there.
        const int line = editor_->CoordForPixel(at).Line;
        if (line >= 1 && line <= editor_->Editor().LineCount()) ToggleBreakpoint(line);
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
