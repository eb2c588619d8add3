#pragma once
// Knowing the program in the window: the menu "Nawigacja" after the
// window's own menus, with go to definition (F12, and Ctrl+click) and back
// (Alt+Left), the references of a name in the panel under the text
// (Shift+F12), the outline (Ctrl+Shift+O), completion (Ctrl+Space) and
// rename (F2); and the tooltip with a name's card over the text. The
// program's symbols come from the meaning library over the document's
// lines, taken again after the text changed.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "editor/buffer_coord.h"
#include "editor/document.h"
#include "editor/search.h"
#include "meaning/symbols.h"

class QAction;
class QTimer;
class QMenu;
class TCompletionBox;
class TOkno;
class TOutlineBox;
class TReferencesPanel;

class TNaming final : public QObject, private TDocumentListener {
  Q_OBJECT

 public:
  // Appends the menu to the window's menu bar and the panel under its text.
  explicit TNaming(TOkno& window);
  ~TNaming() override;

  // The menu and its items, named after their captions.
  QMenu* Nawigacja1 = nullptr;
  QAction* Przejdzdodefinicji1 = nullptr;
  QAction* Wroc1 = nullptr;
  QAction* Znajdzodwolania1 = nullptr;
  QAction* Listanazw1 = nullptr;
  QAction* Uzupelnij1 = nullptr;
  QAction* Zmiennazwe1 = nullptr;

  TReferencesPanel* ReferencesPanel() const { return references_; }
  TOutlineBox* OutlineBox() const { return outline_; }
  TCompletionBox* CompletionBox() const { return completion_; }

  // The card shown last (for go to definition of a built-in name, and the
  // tooltip), as plain text.
  QString LastCard() const { return lastCard_; }
  // The card for a point of the editor's viewport; empty over no name.
  QString CardAt(QPoint pixel);

  // The symbols of the text as it stands.
  const meaning::TProgramSymbols& Symbols();

  // The uses of the name at the caret, lightly marked in the view (as the
  // find bar's matches are, which come first while it is open): the
  // places on a line (0-based), as bytes.
  void MarkedUses(int index, std::vector<TLineMatch>& out) const;
  // Beyond this many lines the program's names are read only when a
  // command asks, not after every pause in typing nor for a tooltip.
  static constexpr int kMarkUsesUpTo = 20000;

  void GoToDefinition();
  void GoBack();
  void FindReferences();
  void ShowOutline();
  void Complete();
  void Rename();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TextChanged(const TTextChange& change) override;
  // The name at the caret, its span and its symbol (null for none or a
  // built-in name).
  std::string NameAtCaret(meaning::TSpan* span);
  void SelectPlace(int line, int begin, int end);
  void ShowCard(const QString& card);
  void ShowReferences();
  void CloseReferences();
  QString LineText(int line) const;
  // The marked uses for the caret's name as the text stands.
  void UpdateMarkedUses();

  TOkno& window_;
  TReferencesPanel* references_ = nullptr;
  TOutlineBox* outline_ = nullptr;
  TCompletionBox* completion_ = nullptr;
  meaning::TProgramSymbols symbols_;
  bool stale_ = true;
  std::vector<TBufferCoord> back_;
  QString lastCard_;
  std::vector<meaning::TSpan> marked_;
  QTimer* markPause_ = nullptr;
  // Where the name being completed starts (its caret line's byte, 1-based).
  TBufferCoord completionStart_;
};
