#pragma once
// The check while typing: after a pause in the edits the document's lines,
// as the assembler would get them from a save (in capitals, in the file's
// encoding), are assembled on a worker thread, and the errors found become
// the live marks of the editor. The window's thread only copies the lines;
// a key never waits for an assembly.

#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "editor/document.h"
#include "editor/line_marks.h"
#include "verdict/verdict_record.h"


class TLiveCheck final : public QObject, private TDocumentListener {
  Q_OBJECT

 public:
  // The pause after the last change before the text is checked.
  static constexpr int kPauseMs = 300;

  // Checks document, on from now while enabled (it starts so), and puts
  // the errors found in place as live marks. Both must outlive it.
  TLiveCheck(TDocument& document, TMarkPlace& place, QObject* parent = nullptr);
  ~TLiveCheck() override;

  // Off: the live marks go and nothing is checked; on: the text is checked
  // after the pause.
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  // Hands the text to the worker now instead of after the pause (while
  // enabled).
  void CheckNow();

  // Whether the lines are being copied for the worker, a slice at a time.
  bool Copying() const { return copying_.has_value(); }

  // True while the marks may not yet be those of the text as it stands: a
  // pause is running, or an assembly whose result is still to come.
  bool Busy() const;

  // The errors whose marks are shown; a live mark's tag is its place here.
  const std::vector<TVerdictRecord>& Records() const { return records_; }

 signals:
  // The live marks now tell what is wrong with the text as it stands.
  void Checked();

 private:
  struct TJob {
    std::uint64_t revision = 0;
    TMarkStamp stamp = 0;  // the marks' point in the text's history
    // The lines one after another, and where each ends: one buffer copies
    // many times faster than a string per line.
    std::string bytes;
    std::vector<std::size_t> ends;
    bool capitalsAscii = false;  // raw bytes: a to z only
    bool utf8 = false;           // the file holds UTF-8: Polish letters go as two bytes
    bool bom = false;            // the file starts with UTF-8's byte-order mark
  };

  void TextChanged(const TTextChange& change) override;
  // After the pause: the lines are copied, a slice per turn of the event
  // loop so that a key pressed meanwhile waits for one slice at most (and
  // ends the copy, the text having changed), then go to the worker.
  void Start();
  void CopySlice();
  void Finished(std::uint64_t revision, TMarkStamp stamp, std::vector<TVerdictRecord> records,
                std::vector<TLineMark> marks);
  void Work();

  TDocument& document_;
  TMarkPlace& place_;
  QTimer pause_;
  QTimer slice_;
  // The snapshot being copied, from line copied_ on.
  std::optional<TJob> copying_;
  int copied_ = 0;
  bool enabled_ = true;
  std::vector<TVerdictRecord> records_;
  // Counts the text's changes. A result for an older text is moved
  // through the edits since, until the one for the text as it stands
  // comes (it is on its way: every change starts the pause again).
  std::uint64_t revision_ = 0;
  // The last revision handed to the worker.
  std::uint64_t started_ = 0;
  // The last revision whose marks are shown.
  std::uint64_t shown_ = 0;
  // The revision of the last whole new text (a file read, the capitals).
  std::uint64_t wholeText_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  // The newest job waiting; a newer one takes its place, so the worker
  // never assembles a text that was outdated before it began.
  std::optional<TJob> next_;
  bool stop_ = false;
  std::thread worker_;
};
