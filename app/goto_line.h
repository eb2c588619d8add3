#pragma once
// The "Przejdź do wiersza" dialog: a line number between 1 and the
// document's line count.

#include <optional>

class QWidget;

// Asks for a line (1..lineCount, current offered first); empty when
// cancelled.
std::optional<int> AskLineNumber(QWidget* parent, int lineCount, int current);
