#pragma once
// The find bar under the text: the search field with its options, search
// as you type, the next and previous match, and the replace row. It works
// on the editor widget it is given; the window only shows it and hands it
// the menu's commands.

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/buffer_coord.h"
#include "editor/search.h"

// "Zamieniono N wystąpień" with the Polish plural of the count (UTF-8).
std::string ReplacedCountText(int count);

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEditorView;

class TFindBar : public QWidget {
  Q_OBJECT

 public:
  explicit TFindBar(TEditorView* view, QWidget* parent = nullptr);
  ~TFindBar() override;

  // Shows the bar (with the replace row, or without it), fills the field
  // with the selection (one line) or the word at the caret, selects the
  // field's text and gives it the focus.
  void ShowFind();
  void ShowReplace();
  // The next and previous match from the selection; with an empty field
  // the bar opens instead.
  void FindNext();
  void FindPrevious();
  // Replaces the selected match and goes to the next one.
  void ReplaceCurrent();
  // Replaces every match (in the selection when so ticked) as one undo
  // step, and gives the text the focus.
  void ReplaceAllMatches();
  // Hides the bar, forgets the marks and gives the focus to the text.
  void Close();

  // What the bar says (empty: nothing).
  QString Message() const;
  QLineEdit* FindField() const { return findField_; }
  QLineEdit* ReplaceField() const { return replaceField_; }
  QCheckBox* MatchCaseBox() const { return matchCase_; }
  QCheckBox* WholeWordsBox() const { return wholeWords_; }
  QCheckBox* RegexBox() const { return regex_; }
  QCheckBox* InSelectionBox() const { return inSelection_; }
  bool ReplaceRowShown() const;
  // The matches of a line (0-based) while the bar is shown, for the view's
  // marks.
  void MarkLine(int index, std::vector<TLineMatch>& out);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab go round the bar's controls, never into the text.
  bool focusNextPrevChild(bool next) override;

 private:
  void Open(bool replace);
  // Where search as you type starts, and what it goes back to when it
  // finds nothing: the selection as the bar was opened or as the last
  // search or replacement left it.
  void RememberOrigin();
  void BackToOrigin();
  // The pattern or an option changed: search again from where the typing
  // started.
  void SearchAsYouType();
  bool Search(bool forward, TBufferCoord from, std::optional<TBufferCoord> skipEmptyAt);
  // The matcher for the field and the options; null for an empty field.
  const TLineMatcher* Matcher();
  TSearchOptions Options() const;
  void ShowHit(const TSearchHit& hit);
  void SetMessage(const QString& text, bool failed);
  QString WordAtCaret() const;

  TEditorView* view_;
  QLineEdit* findField_;
  QLineEdit* replaceField_;
  QCheckBox* matchCase_;
  QCheckBox* wholeWords_;
  QCheckBox* regex_;
  QCheckBox* inSelection_;
  QLabel* message_;
  QWidget* replaceRow_;
  std::unique_ptr<TLineMatcher> matcher_;
  bool matcherStale_ = true;
  struct TOrigin {
    TBufferCoord start{1, 1};  // the search starts here
    TBufferCoord anchor{1, 1};
    TBufferCoord caret{1, 1};
    int topLine = 1;
  };
  TOrigin origin_;
  std::vector<QWidget*> tabCycle_;
};
