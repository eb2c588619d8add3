#include "app/assembler_runs.h"

#include <QFileInfo>
#include <vector>

#include "app/native_path.h"

TAssemblerRuns::TAssemblerRuns(QObject* parent) : QObject(parent) {
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, [this] { PollAll(); });
}

TAssemblerRuns::~TAssemblerRuns() = default;

bool TAssemblerRuns::Running(const QString& source) const { return runs_.count(source) > 0; }

void TAssemblerRuns::Start(const std::string& program, const QString& source, TMarkStamp stamp,
                           std::uint64_t fingerprint, const std::string& windowHelper) {
  auto run = std::make_shared<TRun>();
  run->info.source = source;
  run->info.stamp = stamp;
  run->info.fingerprint = fingerprint;
  run->info.since.start();
  run->info.pieces = TSourcePieces::OfFile(PathFromUtf8(source.toUtf8().toStdString()));
  const QFileInfo file(source);
  run->watch = TAssemblerWatch::Start(program, PathToNative(file.fileName()), PathToNative(file.absolutePath()), windowHelper);
  runs_[source] = std::move(run);
  if (!timer_.isActive()) timer_.start();
}

void TAssemblerRuns::PollAll() {
  // Copied first: what a listener shows may run the event loop, and a run
  // may end (or start) meanwhile.
  std::vector<std::shared_ptr<TRun>> runs;
  for (const auto& [source, run] : runs_) runs.push_back(run);
  for (const std::shared_ptr<TRun>& run : runs) {
    TAssemblerWatch& watch = *run->watch;
    const TAssemblerWatch::TNews news = watch.Poll();
    if (!watch.Running()) {
      const auto found = runs_.find(run->info.source);
      if (found != runs_.end() && found->second == run) runs_.erase(found);
    }
    emit Polled(run->info, watch, news);
  }
  if (runs_.empty()) timer_.stop();
}
