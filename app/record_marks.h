#pragma once
// An assembler's records as marks on their lines, and what the marks say:
// a record's mark carries its place in the list as its tag, so that the
// list's owner finds the record of a mark, and the mark of a record, by it.

#include <QString>
#include <vector>

#include "editor/line_marks.h"
#include "verdict/verdict_record.h"

// Record i marked on its line with tag i: of kind LiveError for the check
// while typing (live), else VerdictError or VerdictWarning.
std::vector<TLineMark> RecordMarks(const std::vector<TVerdictRecord>& records, bool live);

// "BŁĄD 10: ZŁY OPERAND 1" for the mark of tag in records; empty when it is
// none of them.
QString RecordMarkWords(const std::vector<TVerdictRecord>& records, TMarkTag tag);
