#pragma once
// The runs of the outside assembler, one at a time on a source file:
// started here, watched from the event loop by one timer, each with the
// point in the document's history where it started (the text it is
// about). The window asks whether a file's assembler runs, starts one, and
// listens to what the runs bring.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "dsm51ass/assembler_watch.h"
#include "dsm51ass/listing_reader.h"
#include "editor/line_marks.h"

class TAssemblerRuns final : public QObject {
  Q_OBJECT

 public:
  // How often a run is looked at: well under what a person notices, and
  // the listing must stay the same for longer than this anyway.
  static constexpr int kPollMs = 50;

  explicit TAssemblerRuns(QObject* parent = nullptr);
  ~TAssemblerRuns() override;

  // What a run is about: its source (an absolute path, the key of its
  // run), the document's point in its history when it started.
  struct TRunInfo {
    QString source;
    TMarkStamp stamp = 0;
    std::uint64_t fingerprint = 0;  // the text's, as the window gave it
    QElapsedTimer since;            // from the start
    // The source file as handed over: DSM51ASS numbers the pieces of its
    // long lines (see TSourcePieces).
    TSourcePieces pieces;
  };

  // Whether the assembler of source (an absolute path) still runs.
  bool Running(const QString& source) const;

  // Starts program (a native path) on source's file in its folder, as
  // TAssemblerWatch::Start does (windowHelper the same); throws
  // EAssemblerStart when it cannot. One call of Polled follows per look
  // until the run has ended.
  void Start(const std::string& program, const QString& source, TMarkStamp stamp, std::uint64_t fingerprint,
             const std::string& windowHelper);

 signals:
  // A look at a run: what became true in it (news), and the run as it is
  // now. Running(info.source) is false once the watch has ended.
  void Polled(const TRunInfo& info, const TAssemblerWatch& watch, TAssemblerWatch::TNews news);

 private:
  struct TRun {
    TRunInfo info;
    std::unique_ptr<TAssemblerWatch> watch;
  };
  void PollAll();

  std::map<QString, std::shared_ptr<TRun>> runs_;
  QTimer timer_;
};
