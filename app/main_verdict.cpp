// Assembling and its verdict: F9 starts DSM51ASS.EXE and watches its run
// from the event loop; the listing it writes becomes the panel under the
// text, the marks on the faulty lines and the status bar's summary; F8 and
// Shift+F8 walk the records.

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/find_bar.h"
#include "app/main_prog.h"
#include "app/record_marks.h"
#include "app/verdict_panel.h"
#include "editor/view/editor_view.h"
#include "dsm51ass/listing_reader.h"
#include "app/live_check.h"
#include "platform/recovery_store.h"
#include "text/codepage1250.h"
#include "verdict/agreement.h"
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
// Where the two verdicts' differences go, in the user's state folder beside
// the recovery copies.
const char* const kDisagreementLog = "roznice-asemblerow.log";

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

std::uint64_t TextFingerprint(const TDocument& document) {
  std::uint64_t h = 14695981039346656037ull;
  const auto add = [&](unsigned char byte) { h = (h ^ byte) * 1099511628211ull; };
  for (int i = 0; i < document.LineCount(); ++i) {
    for (const char c : document.Line(i)) add(static_cast<unsigned char>(c));
    add('\n');
  }
  return h;
}

// ---------------------------------------------------------- assemble ---

bool TOkno::AssemblerRunning(const QString& path) const { return runs_->Running(path); }

bool TOkno::PrepareToAssemble() {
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
  if (!SaveDocument()) return false;
  // A first save has only now chosen the name: it may be a file whose
  // assembler still runs, which would write into that run's files.
  return !AssemblerBusyWarned();
}

bool TOkno::AssemblerBusyWarned() {
  // One assembler at a time on a file: a second would write the same
  // listing and object files while the first still does (the real one
  // keeps its window, and runs, until the user closes it).
  if (SciezkaPliku.isEmpty() || !AssemblerRunning(QFileInfo(SciezkaPliku).absoluteFilePath())) return false;
  dialogs_->ShowWarning(this, "Uwaga", kAssemblerBusy);
  return true;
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
  if (AssemblerBusyWarned() || outputsUnwritable() || !PrepareToAssemble() || outputsUnwritable()) return;

  const QFileInfo source(SciezkaPliku);
  const QString folder = source.absolutePath();
  const std::string program = FindAssemblerIn(PathToNative(folder));
  if (program.empty()) {
    dialogs_->ShowError(this, "Błąd", kAssemblerMissing);
    return;
  }
  try {
    // The text as saved is the one assembled: its marks move with the
    // edits made while the assembler runs. A program of this system may
    // print into a terminal window, where this program itself, in its
    // helper mode, runs it and decodes what it writes.
    runs_->Start(program, source.absoluteFilePath(), Edytor->MarkStamp(), TextFingerprint(Edytor->Editor().Document()),
                 PathToNative(QCoreApplication::applicationFilePath()));
  } catch (const std::exception& e) {
    dialogs_->ShowError(this, "Błąd", WithFullStop(QString::fromUtf8(e.what())));
    return;
  }
  qCDebug(lcAssembler) << "started";
  // Watched from the event loop, so that the editor stays usable while the
  // assembler runs; the window's end ends the watch, not the assembler.
  SetAssemblerNote(kAssemblerWorking);
}

void TOkno::AssemblerPolled(const TAssemblerRuns::TRunInfo& run, const TAssemblerWatch& watch,
                            TAssemblerWatch::TNews news) {
  const QString& source = run.source;
  if (news.ended) qCDebug(lcAssembler) << "ended" << run.since.elapsed() << "ms";
  if (news.listingReady) {
    qCDebug(lcAssembler) << "listing ready" << run.since.elapsed() << "ms";
    // The document may have gone to another file meanwhile: the verdict is
    // only ever shown over the text it is about.
    if (QFileInfo(SciezkaPliku).absoluteFilePath() == source) {
      const TListingResult listing = ReadListing(watch.Listing(), run.pieces);
      if (listing.ok()) {
        ShowVerdict(listing, source, QString::fromStdString(watch.HexPath()), run.stamp);
        dsmText_ = TAssembledText{source, run.fingerprint};
        qCDebug(lcAssembler) << "verdict shown" << run.since.elapsed() << "ms";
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
  // The panel names the record by the line its row shows; of the records
  // on that line the current one is meant, else the first.
  connect(VerdictPanel, &TVerdictPanel::recordActivated, this, [this](int line) {
    int row = VerdictPanel->Records()->currentRow();
    if (VerdictPanel->RecordLine(row) != line) {
      row = -1;
      for (int r = 0; r < VerdictPanel->RecordCount() && row < 0; ++r) {
        if (VerdictPanel->RecordLine(r) == line) row = r;
      }
    }
    GoToRecord(row);
  });
  connect(VerdictPanel, &TVerdictPanel::closeRequested, this, [this] { CloseVerdictPanel(); });

  runs_ = new TAssemblerRuns(this);
  connect(runs_, &TAssemblerRuns::Polled, this,
          [this](const TAssemblerRuns::TRunInfo& run, const TAssemblerWatch& watch, TAssemblerWatch::TNews news) {
            Guarded([&] { AssemblerPolled(run, watch, news); });
          });

  // The rows follow their marks' lines, once a burst of edits is over.
  rowsTimer_ = new QTimer(this);
  rowsTimer_->setSingleShot(true);
  rowsTimer_->setInterval(0);
  connect(rowsTimer_, &QTimer::timeout, this, [this] { RefreshRecordRows(); });
  struct TRowsFollow final : TDocumentListener {
    TRowsFollow(TDocument& document, TOkno& window) : document_(document), window_(window) {
      document_.AddListener(this);
    }
    ~TRowsFollow() override { document_.RemoveListener(this); }
    void TextChanged(const TTextChange& change) override {
      if (change.Kind != TTextChange::Highlighting && !window_.verdict_.records.empty()) window_.rowsTimer_->start();
    }
    TDocument& document_;
    TOkno& window_;
  };
  rowsFollow_ = std::make_unique<TRowsFollow>(Edytor->Editor().Document(), *this);
}

void TOkno::ShowVerdict(const TListingResult& listing, const QString& source, const QString& hexPath,
                        TMarkStamp stamp) {
  // The program's size from its X.hex, as the Intel HEX records count it.
  std::optional<std::string> hex;
  if (listing.errors == 0) {
    try {
      std::string bytes;
      ReadFileInPieces(PathToNative(hexPath), [&](std::string_view piece) { bytes.append(piece); }, 64u << 20);
      hex = std::move(bytes);
    } catch (const std::exception&) {
    }
  }
  ShowVerdict(VerdictOf(listing, QFileInfo(hexPath).fileName().toStdString(), hex), source, stamp);
}

void TOkno::ShowVerdict(TVerdict verdict, const QString& source, TMarkStamp stamp) {
  verdict_ = std::move(verdict);
  verdictSource_ = source;
  verdictStamp_ = stamp;
  disagreementsLogged_ = false;
  const QString summary = QString::fromStdString(verdict_.summary);
  // Found in the text as it was saved: the marks go where its lines went
  // since.
  Edytor->SetMarks(kVerdictMarks, RecordMarks(verdict_.records, false), stamp);
  EnableRecordItems();
  VerdictPanel->SetVerdict(verdict_.records, summary);
  RefreshRecordRows();
  SetAssemblerNote(summary);
  // Nothing to list: a panel from an earlier run would only mislead.
  if (verdict_.records.empty()) {
    CloseVerdictPanel();
  } else {
    ShowVerdictPanel();
  }
  AgreeWithTheVerdict();
}

bool TOkno::VerdictStandsNow() const {
  return verdict_.by == TVerdict::TBy::Dsm51ass && !verdictSource_.isEmpty() &&
         QFileInfo(SciezkaPliku).absoluteFilePath() == verdictSource_ && Edytor->MarkStamp() == verdictStamp_;
}

void TOkno::AgreeWithTheVerdict() {
  // Only two verdicts on one text are compared: the check's of the text
  // as it is, DSM51ASS's of the same text unedited since.
  if (!liveCheck_ || !liveCheck_->Enabled() || liveCheck_->Busy() || !VerdictStandsNow()) return;
  const std::vector<TVerdictRecord>& check = liveCheck_->Records();
  const std::vector<bool> lacking = CheckErrorsTheVerdictLacks(verdict_.records, check);
  if (std::find(lacking.begin(), lacking.end(), true) != lacking.end()) {
    // The lab's word stands: what the check alone finds is not shown.
    std::vector<TLineMark> marks = RecordMarks(check, true);
    std::erase_if(marks, [&](const TLineMark& m) { return lacking[static_cast<std::size_t>(m.Tag)]; });
    Edytor->SetMarks(kLiveMarks, std::move(marks));
    EnableRecordItems();
  }
  if (disagreementsLogged_) return;
  disagreementsLogged_ = true;
  const std::vector<TDisagreement> differences = Disagreements(verdict_.records, check);
  if (differences.empty()) return;
  const std::string folder = DefaultRecoveryFolder();
  if (folder.empty()) return;
  const std::string when = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  const TEditor& editor = Edytor->Editor();
  const std::string entry =
      DisagreementReport(when, QFileInfo(verdictSource_).fileName().toStdString(), differences, [&](int line) {
        if (line < 1 || line > editor.LineCount()) return std::string();
        const std::string_view bytes = editor.LineBytes(line - 1);
        return editor.Document().Encoding().Raw ? std::string(bytes) : Cp1250ToUtf8(bytes);
      });
  // Best effort: a log that cannot be written costs the user nothing else.
  try {
    std::filesystem::create_directories(PathFromUtf8(folder));
    std::ofstream log(PathFromUtf8(folder) / kDisagreementLog, std::ios::binary | std::ios::app);
    log << entry;
    if (!log.flush()) qCWarning(lcAssembler) << "cannot write the differences' log in" << folder.c_str();
  } catch (const std::exception& e) {
    qCWarning(lcAssembler) << "cannot write the differences' log:" << e.what();
  }
}

void TOkno::RefreshRecordRows() {
  std::vector<int> lines(verdict_.records.size());
  for (std::size_t row = 0; row < lines.size(); ++row) lines[row] = RecordLineNow(static_cast<int>(row));
  VerdictPanel->SetRecordLines(verdict_.records, lines);
}

void TOkno::ClearVerdict() {
  verdict_ = {};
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
  if (row < 0 || row >= static_cast<int>(verdict_.records.size())) return 0;
  const TVerdictRecord& record = verdict_.records[static_cast<std::size_t>(row)];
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
  if (first && *first < verdict_.records.size()) VerdictPanel->Records()->setCurrentRow(static_cast<int>(*first));
  if (!verdict_.records.empty()) ShowVerdictPanel();
  Edytor->setFocus();
}

void TOkno::EnableRecordItems() {
  const bool any = Edytor->Marks().Any(kProblemMarks);
  Nastepnyblad1->setEnabled(any);
  Poprzedniblad1->setEnabled(any);
}

void TOkno::Nastepnyblad1Click() { GoToNextRecord(true); }
void TOkno::Poprzedniblad1Click() { GoToNextRecord(false); }
