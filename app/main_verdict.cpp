// Assembling and its verdict: F9 starts DSM51ASS.EXE and watches its run
// from the event loop; the listing it writes becomes the panel under the
// text, the marks on the faulty lines and the status bar's summary; F8 and
// Shift+F8 walk the records.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/find_bar.h"
#include "app/main_prog.h"
#include "app/record_marks.h"
#include "app/verdict_panel.h"
#include "editor/view/editor_view.h"
#include "dsm51ass/listing_reader.h"
#include "verdict/verdict.h"
#include "verdict/verdict_text.h"
#include "dsm51ass/assembler.h"
#include "dsm51ass/assembler_watch.h"
#include "platform/file_io.h"
#include "text/console_decoder.h"

// Off unless asked for (QT_LOGGING_RULES="velmora.assembler.debug=true"):
// when F9 started the run, when it was seen to end, when its listing was
// ready and when the panel showed it, in milliseconds since the start.
Q_LOGGING_CATEGORY(lcAssembler, "velmora.assembler", QtWarningMsg)

namespace {

const char* const kAssembleQuestion = "Uwaga! Plik zostanie nadpisany! Czy chcesz kontynuować?";
const char* const kAssemblerMissing =
    "Plik DSM51ASS.EXE nie istnieje w katalogu z zapisanym plikiem. Kompilacja nie może być "
    "przeprowadzona.";
const char* const kAssemblerBusy = "Asembler jeszcze pracuje.";
const char* const kAssemblerWorking = "Asembler pracuje...";

// How often a run is looked at: well under what a person notices, and the
// listing must stay the same for longer than this anyway.
constexpr int kPollMs = 50;

// What the assembler wrote: code page 852, Windows-1250 or UTF-8, line by
// line whichever gives Polish text.
QString OutputText(const std::string& bytes) { return QString::fromStdString(DecodeConsoleOutput(bytes)); }

QString WithFullStop(QString text) {
  if (!text.isEmpty() && !text.endsWith('.')) text += '.';
  return text;
}

// The reader's note begins in small letters, as a part of a sentence; in
// the status bar it stands alone.
QString Sentence(const std::string& utf8) {
  QString text = QString::fromStdString(utf8);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

struct TOkno::TAssemblerJob {
  std::unique_ptr<TAssemblerWatch> watch;
  // The source as handed over: DSM51ASS numbers the pieces of long lines.
  TSourcePieces source;
  QTimer* timer = nullptr;
  QElapsedTimer since;  // from F9's start
};

// ---------------------------------------------------------- assemble ---

bool TOkno::AssemblerRunning(const QString& path) const { return assembling_.count(path) > 0; }

bool TOkno::PrepareToAssemble() {
  // One assembler at a time on a file: a second would write the same
  // listing and object files while the first still does (the real one
  // keeps its window, and runs, until the user closes it).
  const QString running = QFileInfo(SciezkaPliku).absoluteFilePath();
  if (!SciezkaPliku.isEmpty() && AssemblerRunning(running)) {
    dialogs_->ShowWarning(this, "Uwaga", kAssemblerBusy);
    return false;
  }
  // The warning is about a file that exists. A document without one gets
  // its name first; the save dialog asks about a file it would replace.
  if (SciezkaPliku.isEmpty()) {
    if (!SaveDocumentAs()) return false;
  } else if (dialogs_->Ask(this, "Uwaga", kAssembleQuestion, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::Yes) != QMessageBox::Yes) {
    return false;
  }
  Zmienaduelitery1Click();
  // Without a saved file there is nothing to hand the assembler.
  return SaveDocument();
}

void TOkno::Kompilujw1Click() {
  // DSM51ASS writes its listing and HEX beside the source: a folder where
  // it cannot is said before anything changes (and again for a name the
  // first save chose), not found out from a listing that never comes.
  const auto outputsUnwritable = [this] {
    if (SciezkaPliku.isEmpty()) return false;
    const QFileInfo file(SciezkaPliku);
    const auto why = OutputsUnwritable(PathToNative(file.absolutePath()), PathToNative(file.fileName()));
    if (why) dialogs_->ShowError(this, "Błąd", QString::fromStdString(*why));
    return why.has_value();
  };
  if (outputsUnwritable() || !PrepareToAssemble() || outputsUnwritable()) return;

  const QFileInfo source(SciezkaPliku);
  const QString folder = source.absolutePath();
  const std::string program = FindAssemblerIn(PathToNative(folder));
  if (program.empty()) {
    dialogs_->ShowError(this, "Błąd", kAssemblerMissing);
    return;
  }
  auto job = std::make_shared<TAssemblerJob>();
  job->since.start();
  job->source = TSourcePieces::OfFile(PathFromUtf8(source.absoluteFilePath().toUtf8().toStdString()));
  try {
    // A program of this system may print into a terminal window, where
    // this program itself, in its helper mode, runs it and decodes what it
    // writes.
    job->watch = TAssemblerWatch::Start(program, PathToNative(source.fileName()), PathToNative(folder),
                                        PathToNative(QCoreApplication::applicationFilePath()));
  } catch (const std::exception& e) {
    dialogs_->ShowError(this, "Błąd", WithFullStop(QString::fromUtf8(e.what())));
    return;
  }
  qCDebug(lcAssembler) << "started" << job->since.elapsed() << "ms";

  // Watched from the event loop, so that the editor stays usable while the
  // assembler runs; the window's end ends the watch, not the assembler.
  const QString key = source.absoluteFilePath();
  assembling_[key] = job;
  SetAssemblerNote(kAssemblerWorking);
  job->timer = new QTimer(this);
  connect(job->timer, &QTimer::timeout, this, [this, key] { Guarded([&] { PollAssembler(key); }); });
  job->timer->start(kPollMs);
}

void TOkno::PollAssembler(const QString& source) {
  const auto found = assembling_.find(source);
  if (found == assembling_.end()) return;
  // Kept alive through this call: what is shown below may run the event
  // loop.
  const std::shared_ptr<TAssemblerJob> job = found->second;
  TAssemblerWatch& watch = *job->watch;
  const TAssemblerWatch::TNews news = watch.Poll();
  if (!watch.Running()) {
    job->timer->stop();
    job->timer->deleteLater();
    assembling_.erase(source);
  }
  if (news.ended) qCDebug(lcAssembler) << "ended" << job->since.elapsed() << "ms";
  if (news.listingReady) {
    qCDebug(lcAssembler) << "listing ready" << job->since.elapsed() << "ms";
    // The document may have gone to another file meanwhile: the verdict is
    // only ever shown over the text it is about.
    if (QFileInfo(SciezkaPliku).absoluteFilePath() == source) {
      const TListingResult listing = ReadListing(watch.Listing(), job->source);
      if (listing.ok()) {
        ShowVerdict(listing, source, QString::fromStdString(watch.HexPath()));
        qCDebug(lcAssembler) << "verdict shown" << job->since.elapsed() << "ms";
      } else {
        // Nothing else changes: an earlier verdict stays as it was.
        SetAssemblerNote(Sentence(listing.problem));
      }
    }
  }
  // The note says the assembler works only while nothing else came of it.
  if ((news.listingReady || !watch.Running()) && assemblerNote_->text() == kAssemblerWorking) SetAssemblerNote({});
  if (news.ended) {
    const TAssemblerOutcome& outcome = watch.Outcome();
    if (!watch.ListingReady() && !outcome.failure && QFileInfo(SciezkaPliku).absoluteFilePath() == source) {
      const QString name = QString::fromStdString(Utf8FromPath(PathFromUtf8(watch.ListingPath()).filename()));
      // The likely cause: the folder (or the file) stopped taking writes,
      // else the program ended before it wrote.
      const QFileInfo file(source);
      const auto unwritable = OutputsUnwritable(PathToNative(file.absolutePath()), PathToNative(file.fileName()));
      SetAssemblerNote(QString("Nie można odczytać listingu: %1 nie zapisał pliku %2. %3")
                           .arg(QString::fromLatin1(kAssemblerName), name,
                                unwritable ? QString::fromStdString(*unwritable)
                                           : QString("Zakończył pracę przed zapisaniem listingu (np. zamknięto jego "
                                                     "okno albo nie przeczytał pliku źródłowego).")));
    }
    ShowAssemblerOutcome(outcome, watch.ListingReady());
  }
}

void TOkno::ShowAssemblerOutcome(const TAssemblerOutcome& outcome, bool listingRead) {
  if (outcome.failure) {
    dialogs_->ShowError(this, "Błąd", WithFullStop(QString::fromStdString(*outcome.failure)));
    return;
  }
  // In a terminal window the user has read the messages already.
  if (outcome.inTerminal) return;
  QString text = OutputText(outcome.output);
  while (text.endsWith('\n')) text.chop(1);
  // The real assembler prints nothing: its verdict is the listing.
  if (text.trimmed().isEmpty()) {
    if (listingRead) return;
    text = QString("Program %1 zakończył pracę bez komunikatów.").arg(kAssemblerName);
  }
  dialogs_->ShowOutput(this, kAssemblerName, text, QString("Kod wyjścia: %1").arg(outcome.exitStatus));
}

// ----------------------------------------------------------- verdict ---

void TOkno::BuildVerdictPanel() {
  // Under the text in the find bar's place; the two take turns there.
  VerdictPanel = new TVerdictPanel(centralWidget());
  VerdictPanel->setObjectName("VerdictPanel");
  static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(VerdictPanel);
  VerdictPanel->hide();
  // The panel names the record by the line the listing gave it; of the
  // records on that line the current one is meant, else the first.
  connect(VerdictPanel, &TVerdictPanel::recordActivated, this, [this](int line) {
    int row = VerdictPanel->Records()->currentRow();
    if (row < 0 || row >= static_cast<int>(verdict_.size()) || verdict_[row].line != line) {
      const auto found =
          std::find_if(verdict_.begin(), verdict_.end(), [&](const TVerdictRecord& r) { return r.line == line; });
      row = found == verdict_.end() ? -1 : static_cast<int>(found - verdict_.begin());
    }
    GoToRecord(row);
  });
  connect(VerdictPanel, &TVerdictPanel::closeRequested, this, [this] { CloseVerdictPanel(); });
}

void TOkno::ShowVerdict(const TListingResult& listing, const QString& source, const QString& hexPath) {
  // The program's size from its X.hex, as the Intel HEX records count it.
  std::optional<std::uintmax_t> bytes;
  if (listing.errors == 0) {
    std::string hex;
    try {
      ReadFileInPieces(PathToNative(hexPath), [&](std::string_view piece) { hex.append(piece); }, 64u << 20);
      bytes = IntelHexDataBytes(hex);
    } catch (const std::exception&) {
    }
  }
  ShowVerdict(RecordsOf(listing.records), listing.errors, listing.warnings, source, QFileInfo(hexPath).fileName(), bytes);
}

void TOkno::ShowVerdict(std::vector<TVerdictRecord> records, std::uintmax_t errors, std::uintmax_t warnings,
                        const QString& source, const QString& hexName, std::optional<std::uintmax_t> hexBytes) {
  verdict_ = std::move(records);
  verdictSource_ = source;
  QString summary;
  if (errors == 0 && hexBytes) {
    summary = QString::fromStdString(NoErrorsSummary(hexName.toStdString(), *hexBytes));
    if (warnings > 0) summary += "; " + QString::fromStdString(VerdictSummary(0, warnings)).section(", ", 1);
  }
  if (summary.isEmpty()) summary = QString::fromStdString(VerdictSummary(errors, warnings));
  Edytor->SetMarks(kVerdictMarks, RecordMarks(verdict_, false));
  EnableRecordItems();
  VerdictPanel->SetVerdict(verdict_, summary);
  SetAssemblerNote(summary);
  // Nothing to list: a panel from an earlier run would only mislead.
  if (verdict_.empty()) {
    CloseVerdictPanel();
  } else {
    ShowVerdictPanel();
  }
}

void TOkno::ClearVerdict() {
  verdict_.clear();
  verdictSource_.clear();
  Edytor->ClearMarks(kVerdictMarks);
  EnableRecordItems();
  VerdictPanel->Clear();
  if (VerdictPanel->isVisible()) CloseVerdictPanel();
  SetAssemblerNote({});
}

void TOkno::SetAssemblerNote(const QString& text) {
  assemblerNote_->setText(text);
  assemblerNote_->setVisible(!text.isEmpty());
}

void TOkno::ShowVerdictPanel() {
  if (FindBar->isVisible()) {
    // Closing the bar gives the text the focus only when the bar had it.
    const bool barHadFocus = FindBar->isAncestorOf(QApplication::focusWidget());
    QWidget* focus = QApplication::focusWidget();
    FindBar->Close();
    if (!barHadFocus && focus) focus->setFocus();
  }
  VerdictPanel->show();
}

void TOkno::CloseVerdictPanel() {
  const bool hadFocus = VerdictPanel->isAncestorOf(QApplication::focusWidget());
  VerdictPanel->hide();
  if (hadFocus || QApplication::focusWidget() == nullptr) Edytor->setFocus();
}

int TOkno::RecordLineNow(int row) const {
  if (row < 0 || row >= static_cast<int>(verdict_.size())) return 0;
  const TVerdictRecord& record = verdict_[static_cast<std::size_t>(row)];
  const TMarkKind kind = record.kind == TRecordKind::Warning ? TMarkKind::VerdictWarning : TMarkKind::VerdictError;
  if (const std::optional<int> line = Edytor->Marks().LineOf(kind, static_cast<TMarkTag>(row))) return *line;
  // The mark went with its line: the line the listing named, in the text.
  return std::clamp(record.line, 1, std::max(1, Edytor->Editor().LineCount()));
}

void TOkno::GoToRecord(int row) {
  const int line = RecordLineNow(row);
  if (line < 1) return;
  Edytor->ShowMarkedLine(line);
  Edytor->setFocus();
}

void TOkno::GoToNextRecord(bool forward) {
  // Without a verdict the walk goes through what the check while typing
  // found.
  if (!Edytor->Marks().Any(kVerdictMarks)) {
    if (Edytor->GoToMark(forward, kLiveMarks)) Edytor->setFocus();
    return;
  }
  if (!Edytor->GoToMark(forward, kVerdictMarks)) return;
  // The panel comes back (in the find bar's place) with the caret line's
  // first record chosen: of its marks, the one of least tag.
  std::optional<TMarkTag> first;
  for (const TLineMark& m : Edytor->Marks().MarksOf(Edytor->Editor().CaretY())) {
    if ((MarkKindBit(m.Kind) & kVerdictMarks) && (!first || m.Tag < *first)) first = m.Tag;
  }
  if (first && *first < verdict_.size()) VerdictPanel->Records()->setCurrentRow(static_cast<int>(*first));
  if (!verdict_.empty()) ShowVerdictPanel();
  Edytor->setFocus();
}

void TOkno::EnableRecordItems() {
  const bool any = Edytor->Marks().Any(kProblemMarks);
  Nastepnyblad1->setEnabled(any);
  Poprzedniblad1->setEnabled(any);
}

void TOkno::Nastepnyblad1Click() { GoToNextRecord(true); }
void TOkno::Poprzedniblad1Click() { GoToNextRecord(false); }
