#include "app/record_marks.h"

#include "verdict/verdict_text.h"

std::vector<TLineMark> RecordMarks(const std::vector<TVerdictRecord>& records, bool live) {
  std::vector<TLineMark> marks;
  marks.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    TLineMark mark;
    mark.Line = records[i].line;
    mark.Kind = live                                          ? TMarkKind::LiveError
                : records[i].kind == TRecordKind::Warning ? TMarkKind::VerdictWarning
                                                          : TMarkKind::VerdictError;
    mark.Tag = i;
    marks.push_back(mark);
  }
  return marks;
}

QString RecordMarkWords(const std::vector<TVerdictRecord>& records, TMarkTag tag) {
  if (tag >= records.size()) return {};
  return QString::fromStdString(RecordMessage(records[tag]));
}
