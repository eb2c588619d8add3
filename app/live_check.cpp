#include "app/live_check.h"

#include <span>
#include <utility>

#include "assembler/assembler.h"
#include "editor/view/editor_view.h"
#include "platform/codepage1250.h"
#include "platform/text_encoding.h"
#include "text/ascii.h"

std::string WholeTextCapitals(std::string_view text, const TFileEncoding& encoding) {
  if (encoding.Raw) {
    std::string out(text);
    UpperCaseAscii(std::span<char>(out));
    return out;
  }
  return Cp1250UpperCase(text);
}

TLiveCheck::TLiveCheck(TEditorView& view, QObject* parent)
    : QObject(parent), view_(view), document_(view.Editor().Document()) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, [this] { Start(); });
  document_.AddListener(this);
  worker_ = std::thread([this] { Work(); });
  // The text the window starts with is checked as well.
  revision_ = 1;
  pause_.start();
}

TLiveCheck::~TLiveCheck() {
  document_.RemoveListener(this);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    next_.reset();
  }
  wake_.notify_one();
  // An assembly under way ends first; what it sends back is dropped with
  // this object's pending events.
  worker_.join();
}

void TLiveCheck::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Either way, what is shown or on its way belongs to the old state.
  ++revision_;
  if (enabled_) {
    pause_.start();
  } else {
    pause_.stop();
    {
      std::lock_guard lock(mutex_);
      next_.reset();
    }
    view_.ClearMarks(kLiveMarks);
  }
}

std::optional<int> TLiveCheck::NextRecordLine(int line, bool forward) const {
  return view_.Marks().NextMarkedLine(line, forward, kLiveMarks);
}

bool TLiveCheck::Busy() const { return enabled_ && shown_ != revision_; }

void TLiveCheck::TextChanged(const TTextChange& change) {
  if (change.Kind == TTextChange::Highlighting) return;
  ++revision_;
  // Every change starts the pause again: the check runs once typing rests.
  if (enabled_) pause_.start();
}

void TLiveCheck::Start() {
  if (!enabled_) return;
  // Only the copy of the lines is done here; the capitals, the encoding
  // and the assembly are the worker's.
  TJob job;
  job.revision = revision_;
  const TFileEncoding& encoding = document_.Encoding();
  job.capitalsAscii = encoding.Raw;
  job.utf8 = encoding.Kind == TTextEncoding::Utf8 && !encoding.Raw;
  job.bom = encoding.Bom;
  const int count = document_.LineCount();
  job.lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) job.lines.emplace_back(document_.Line(i));
  started_ = job.revision;
  {
    std::lock_guard lock(mutex_);
    next_ = std::move(job);
  }
  wake_.notify_one();
}

void TLiveCheck::Finished(std::uint64_t revision, std::vector<TLineMark> marks) {
  // A result for an older text is dropped: its lines may have moved, and
  // the pause for the newer one is already running.
  if (!enabled_ || revision != revision_) return;
  shown_ = revision;
  view_.SetMarks(kLiveMarks, std::move(marks));
  emit Checked();
}

void TLiveCheck::Work() {
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || next_.has_value(); });
      if (stop_) return;
      job = std::move(*next_);
      next_.reset();
    }
    TFileEncoding encoding;
    encoding.Raw = job.capitalsAscii;
    for (std::string& line : job.lines) {
      line = WholeTextCapitals(line, encoding);
      if (job.utf8) line = Cp1250ToUtf8(line);
    }
    // The assembler reads the byte-order mark as part of the first line,
    // and says so.
    if (job.bom && !job.lines.empty()) job.lines.front().insert(0, kUtf8Bom);
    const TAsmResult result = Assemble(job.lines, TAsmOptions{.checkOnly = true});
    job.lines = {};
    std::vector<TLineMark> marks;
    for (const TAsmRecord& record : result.records) {
      // Warnings wait for the assembler's verdict: a line being written is
      // flagged only where the assembler would refuse it.
      if (record.kind != TAsmRecord::TKind::Error) continue;
      TLineMark mark;
      mark.Line = record.line;
      mark.Kind = TMarkKind::LiveError;
      mark.Code = record.code;
      mark.Text = Cp1250ToUtf8(record.text);
      marks.push_back(std::move(mark));
    }
    QMetaObject::invokeMethod(
        this, [this, revision = job.revision, marks = std::move(marks)]() mutable { Finished(revision, std::move(marks)); },
        Qt::QueuedConnection);
  }
}
