#include "app/live_check.h"

#include <algorithm>
#include <span>
#include <utility>

#include "app/record_marks.h"
#include "assembler/assembler.h"
#include "verdict/verdict.h"
#include "text/codepage1250.h"
#include "text/file_codec.h"
#include "text/ascii.h"

TLiveCheck::TLiveCheck(TDocument& document, TMarkPlace& place, QObject* parent)
    : QObject(parent), document_(document), place_(place) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, [this] { Start(); });
  slice_.setSingleShot(true);
  slice_.setInterval(0);
  connect(&slice_, &QTimer::timeout, this, [this] { CopySlice(); });
  document_.AddListener(this);
  worker_ = std::thread([this] { Work(); });
  // The text the window starts with is checked as well.
  revision_ = 1;
  pause_.start(kPauseMs);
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
    pause_.start(kPauseMs);
  } else {
    pause_.stop();
    slice_.stop();
    copying_.reset();
    {
      std::lock_guard lock(mutex_);
      next_.reset();
    }
    place_.ClearMarks(kLiveMarks);
    records_.clear();
  }
}

void TLiveCheck::CheckNow() {
  pause_.stop();
  Start();
}

bool TLiveCheck::Busy() const { return enabled_ && shown_ != revision_; }

void TLiveCheck::TextChanged(const TTextChange& change) {
  if (change.Kind == TTextChange::Highlighting) return;
  ++revision_;
  if (change.Kind == TTextChange::WholeText) wholeText_ = revision_;
  // A copy under way is of an older text.
  copying_.reset();
  slice_.stop();
  // Every change starts the pause again: the check runs once typing rests.
  // A whole new text (a file read) is nobody's typing: it is checked as
  // soon as the window has shown it, not a pause later.
  if (enabled_) pause_.start(change.Kind == TTextChange::WholeText ? 0 : kPauseMs);
}

void TLiveCheck::Start() {
  if (!enabled_) return;
  // Only the copy of the lines is done here; the capitals, the encoding
  // and the assembly are the worker's.
  copying_.emplace();
  TJob& job = *copying_;
  job.revision = revision_;
  // A change during the copy ends it, so the stamp holds for every slice.
  job.stamp = place_.MarkStamp();
  const TFileEncoding& encoding = document_.Encoding();
  job.capitalsAscii = encoding.Raw;
  job.utf8 = encoding.Kind == TTextEncoding::Utf8 && !encoding.Raw;
  job.bom = encoding.Bom;
  job.ends.reserve(static_cast<std::size_t>(document_.LineCount()));
  copied_ = 0;
  CopySlice();
}

void TLiveCheck::CopySlice() {
  // About a millisecond's worth of lines.
  constexpr int kSliceLines = 50'000;
  if (!copying_) return;
  TJob& job = *copying_;
  const int count = document_.LineCount();
  const int end = std::min(count, copied_ + kSliceLines);
  const bool first = copied_ == 0;
  for (; copied_ < end; ++copied_) {
    job.bytes += document_.Line(copied_);
    job.ends.push_back(job.bytes.size());
  }
  if (first && copied_ < count) {
    // Sized once from the first slice's lines (a pass over all of them
    // would take the window several milliseconds): grown as it fills, the
    // buffer would for a while be held twice over.
    const double perLine = static_cast<double>(job.bytes.size()) / copied_;
    job.bytes.reserve(static_cast<std::size_t>(perLine * count * 1.05) + 64);
  }
  if (copied_ < count) {
    slice_.start();
    return;
  }
  started_ = job.revision;
  {
    std::lock_guard lock(mutex_);
    next_ = std::move(job);
  }
  copying_.reset();
  wake_.notify_one();
}

void TLiveCheck::Finished(std::uint64_t revision, TMarkStamp stamp, std::vector<TVerdictRecord> records,
                          std::vector<TLineMark> marks) {
  if (!enabled_) return;
  if (revision == revision_) {
    shown_ = revision;
    records_ = std::move(records);
    place_.SetMarks(kLiveMarks, std::move(marks));
    emit Checked();
    return;
  }
  // For an older text: better than the marks before it, once moved with
  // the edits since, unless a whole new text came in between (its marks
  // would be cleared, and its own check is on the way).
  if (wholeText_ > revision) return;
  records_ = std::move(records);
  place_.SetMarks(kLiveMarks, std::move(marks), stamp);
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
    // The capitals in place, byte by byte, so the whole copy at once is
    // the same as line by line; and the assembler reads the lines in the
    // one buffer: the text is held once more, not twice and a string per
    // line.
    if (job.capitalsAscii) {
      UpperCaseAscii(std::span<char>(job.bytes));
    } else {
      for (char& c : job.bytes) c = static_cast<char>(Cp1250UpperChar(static_cast<unsigned char>(c)));
    }
    if (job.utf8 || job.bom) {
      // The assembler reads the byte-order mark as part of the first line,
      // and says so.
      std::string converted = job.bom ? std::string(kUtf8Bom) : std::string();
      converted.reserve(job.bytes.size() + job.bytes.size() / 8 + converted.size());
      std::size_t start = 0;
      for (std::size_t& end : job.ends) {
        const std::string_view line(job.bytes.data() + start, end - start);
        start = end;
        converted += job.utf8 ? Cp1250ToUtf8(line) : std::string(line);
        end = converted.size();
      }
      job.bytes = std::move(converted);
    }
    const TAsmResult result = Assemble(job.bytes, job.ends, TAsmOptions{.checkOnly = true});
    job.bytes = {};
    job.ends = {};
    std::vector<TVerdictRecord> records;
    for (const TAsmRecord& record : result.records) {
      // Warnings wait for the assembler's verdict: a line being written is
      // flagged only where the assembler would refuse it.
      if (record.kind == TAsmRecord::TKind::Error) records.push_back(RecordOf(record));
    }
    std::vector<TLineMark> marks = RecordMarks(records, true);
    QMetaObject::invokeMethod(
        this,
        [this, revision = job.revision, stamp = job.stamp, records = std::move(records),
         marks = std::move(marks)]() mutable { Finished(revision, stamp, std::move(records), std::move(marks)); },
        Qt::QueuedConnection);
  }
}
