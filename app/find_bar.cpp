#include "app/find_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "editor/view/editor_view.h"
#include "editor/view/qt_text.h"
#include "editor/view/regex_matcher.h"
#include "text/polish.h"

std::string ReplacedCountText(int count) {
  return "Zamieniono " + PolishCount(static_cast<std::uintmax_t>(count), "wystąpienie", "wystąpienia", "wystąpień");
}

namespace {

// The field's background when nothing was found.
const QColor kNotFoundBack(255, 204, 204);

// Buttons and options are reached by Tab and by their access keys; a
// click leaves the focus where it was (in the field, usually).
QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::TabFocus);
  button->setAutoDefault(false);
  return button;
}

QCheckBox* Option(const char* caption, const char* name, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  box->setFocusPolicy(Qt::TabFocus);
  return box;
}

}  // namespace

TFindBar::TFindBar(TEditorView* view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName("FindBar");

  auto* findLabel = new QLabel(QString::fromUtf8("&Znajdź:"), this);
  findField_ = new QLineEdit(this);
  findField_->setObjectName("PoleZnajdz");
  findLabel->setBuddy(findField_);
  QPushButton* next = Button("Nas&tępny", "Nastepny", this);
  QPushButton* previous = Button("Poprze&dni", "Poprzedni", this);
  message_ = new QLabel(this);
  message_->setObjectName("Komunikat");
  message_->setTextFormat(Qt::PlainText);
  // A long message (a pattern's error) wraps in the room the row has; it
  // never widens the bar, and with it the window.
  QSizePolicy messagePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  messagePolicy.setHeightForWidth(true);
  message_->setSizePolicy(messagePolicy);
  message_->setWordWrap(true);

  replaceRow_ = new QWidget(this);
  auto* replaceLabel = new QLabel(QString::fromUtf8("Za&mień na:"), replaceRow_);
  replaceField_ = new QLineEdit(replaceRow_);
  replaceField_->setObjectName("PoleZamien");
  replaceLabel->setBuddy(replaceField_);
  QPushButton* replace = Button("Zam&ień", "Zamien", replaceRow_);
  QPushButton* replaceAll = Button("Zamień wsz&ystko", "ZamienWszystko", replaceRow_);
  inSelection_ = Option("Tylko w zaznaczeni&u", "TylkoWZaznaczeniu", replaceRow_);

  matchCase_ = Option("Uwzględniaj wie&lkość liter", "WielkoscLiter", this);
  wholeWords_ = Option("Całe wy&razy", "CaleWyrazy", this);
  regex_ = Option("Wyrażenie re&gularne", "WyrazenieRegularne", this);

  // Tab goes through the bar's own controls in this order, round and
  // round; only Escape leads back to the text.
  tabCycle_ = {findField_, next, previous, replaceField_, replace, replaceAll, inSelection_,
               matchCase_, wholeWords_, regex_};

  // The two fields line up under their labels.
  const int labelWidth = std::max(findLabel->sizeHint().width(), replaceLabel->sizeHint().width());
  findLabel->setFixedWidth(labelWidth);
  replaceLabel->setFixedWidth(labelWidth);
  const int fieldWidth = findField_->fontMetrics().averageCharWidth() * 28;
  findField_->setFixedWidth(fieldWidth);
  replaceField_->setFixedWidth(fieldWidth);

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(findLabel);
  findRow->addWidget(findField_);
  findRow->addWidget(next);
  findRow->addWidget(previous);
  findRow->addWidget(message_, 1);

  auto* replaceLayout = new QHBoxLayout(replaceRow_);
  replaceLayout->setContentsMargins(0, 0, 0, 0);
  replaceLayout->addWidget(replaceLabel);
  replaceLayout->addWidget(replaceField_);
  replaceLayout->addWidget(replace);
  replaceLayout->addWidget(replaceAll);
  replaceLayout->addWidget(inSelection_);
  replaceLayout->addStretch(1);

  auto* optionRow = new QHBoxLayout;
  optionRow->addWidget(matchCase_);
  optionRow->addWidget(wholeWords_);
  optionRow->addWidget(regex_);
  optionRow->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 3, 4, 3);
  layout->setSpacing(3);
  layout->addLayout(findRow);
  layout->addWidget(replaceRow_);
  layout->addLayout(optionRow);
  replaceRow_->hide();

  connect(findField_, &QLineEdit::textChanged, this, [this] { SearchAsYouType(); });
  for (QCheckBox* box : {matchCase_, wholeWords_, regex_}) {
    connect(box, &QCheckBox::toggled, this, [this] { SearchAsYouType(); });
  }
  connect(findField_, &QLineEdit::returnPressed, this, [this] {
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) FindPrevious();
    else FindNext();
  });
  connect(replaceField_, &QLineEdit::returnPressed, this, [this] { ReplaceCurrent(); });
  connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(previous, &QPushButton::clicked, this, [this] { FindPrevious(); });
  connect(replace, &QPushButton::clicked, this, [this] { ReplaceCurrent(); });
  connect(replaceAll, &QPushButton::clicked, this, [this] { ReplaceAllMatches(); });

  QPointer<TFindBar> self(this);
  view_->SetLineMarker([self](int index, std::vector<TLineMatch>& out) {
    if (self) self->MarkLine(index, out);
  });
}

TFindBar::~TFindBar() = default;

QString TFindBar::Message() const { return message_->text(); }

bool TFindBar::ReplaceRowShown() const { return isVisible() && replaceRow_->isVisible(); }

void TFindBar::ShowFind() { Open(false); }

void TFindBar::ShowReplace() { Open(true); }

void TFindBar::Open(bool replace) {
  TEditor& ed = view_->Editor();
  // Its picture comes from the icon theme, whose search costs the window's
  // start-up several milliseconds: looked up when the bar is first wanted.
  findField_->setClearButtonEnabled(true);
  replaceRow_->setVisible(replace);
  show();
  RememberOrigin();
  QString text;
  if (ed.SelAvail() && ed.BlockBegin().Line == ed.BlockEnd().Line) {
    text = BytesToQString(ed.SelText());
  } else if (!ed.SelAvail()) {
    text = WordAtCaret();
    // The word's own occurrence is the first match.
    const TBufferCoord caret = ed.CaretXY();
    const std::string_view line = ed.LineBytes(caret.Line - 1);
    const TCharSet words = ed.WordCharsAt(caret.Line - 1);
    int start = std::min(caret.Char - 1, static_cast<int>(line.size()));
    while (start > 0 && words[static_cast<unsigned char>(line[start - 1])]) --start;
    origin_.start = {start + 1, caret.Line};
  }
  // A selection over several lines stays, for "Tylko w zaznaczeniu"; the
  // field keeps its text then.
  if (!text.isEmpty()) {
    if (regex_->isChecked()) text = QRegularExpression::escape(text);
    if (text == findField_->text()) SearchAsYouType();
    else findField_->setText(text);
  } else {
    SetMessage(QString(), false);
    view_->viewport()->update();
  }
  findField_->selectAll();
  findField_->setFocus();
}

void TFindBar::Close() {
  hide();
  SetMessage(QString(), false);
  view_->viewport()->update();
  view_->setFocus();
}

void TFindBar::RememberOrigin() {
  const TEditor& ed = view_->Editor();
  origin_.start = ed.BlockBegin();
  origin_.caret = ed.CaretXY();
  origin_.anchor = ed.CaretXY() == ed.BlockBegin() ? ed.BlockEnd() : ed.BlockBegin();
  origin_.topLine = ed.TopLine();
}

void TFindBar::BackToOrigin() {
  TEditor& ed = view_->Editor();
  ed.SetSelection(origin_.anchor, origin_.caret);
  ed.SetTopLine(origin_.topLine);
  ed.EnsureCursorPosVisible();
}

bool TFindBar::focusNextPrevChild(bool next) {
  std::vector<QWidget*> shown;
  for (QWidget* w : tabCycle_) {
    if (w->isVisibleTo(this) && w->isEnabled()) shown.push_back(w);
  }
  if (shown.empty()) return false;
  const auto at = std::find(shown.begin(), shown.end(), QApplication::focusWidget());
  std::size_t index = 0;
  if (at != shown.end()) {
    const std::size_t here = static_cast<std::size_t>(at - shown.begin());
    index = next ? (here + 1) % shown.size() : (here + shown.size() - 1) % shown.size();
  } else if (!next) {
    index = shown.size() - 1;
  }
  shown[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void TFindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

QString TFindBar::WordAtCaret() const {
  const TEditor& ed = view_->Editor();
  if (ed.LineCount() == 0) return {};
  const TBufferCoord caret = ed.CaretXY();
  const std::string_view line = ed.LineBytes(caret.Line - 1);
  const TCharSet words = ed.WordCharsAt(caret.Line - 1);
  auto isWord = [&](int i) { return i >= 0 && i < static_cast<int>(line.size()) && words[static_cast<unsigned char>(line[i])]; };
  int start = caret.Char - 1;
  int end = start;
  while (isWord(start - 1)) --start;
  while (isWord(end)) ++end;
  return BytesToQString(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

TSearchOptions TFindBar::Options() const {
  TSearchOptions options;
  options.WholeWord = wholeWords_->isChecked();
  // Only a regular expression can be slow enough to need stopping; plain
  // text is searched to the end, however large the file.
  options.TimeLimit = regex_->isChecked() ? std::chrono::milliseconds(1000) : std::chrono::hours(24);
  return options;
}

const TLineMatcher* TFindBar::Matcher() {
  if (matcherStale_) {
    matcherStale_ = false;
    const QString text = findField_->text();
    if (text.isEmpty()) {
      matcher_.reset();
    } else if (regex_->isChecked()) {
      matcher_ = std::make_unique<TRegexMatcher>(text, matchCase_->isChecked());
    } else {
      matcher_ = std::make_unique<TPlainMatcher>(QStringToBytes(text), matchCase_->isChecked());
    }
  }
  return matcher_.get();
}

void TFindBar::SetMessage(const QString& text, bool failed) {
  message_->setText(text);
  QPalette palette = findField_->palette();
  palette.setColor(QPalette::Base, failed ? kNotFoundBack : findField_->style()->standardPalette().color(QPalette::Base));
  findField_->setPalette(palette);
}

void TFindBar::SearchAsYouType() {
  matcherStale_ = true;
  const TLineMatcher* matcher = Matcher();
  view_->viewport()->update();
  if (!matcher) {
    SetMessage(QString(), false);
    BackToOrigin();
    return;
  }
  // A pattern that finds nothing leaves the caret and the selection where
  // the typing started, not at what its first letters found.
  if (!Search(true, origin_.start, std::nullopt)) BackToOrigin();
}

bool TFindBar::Search(bool forward, TBufferCoord from, std::optional<TBufferCoord> skipEmptyAt) {
  const TLineMatcher* matcher = Matcher();
  if (!matcher) return false;
  if (const std::string error = matcher->Error(); !error.empty()) {
    SetMessage(QString::fromStdString(error), true);
    return false;
  }
  const TDocument& doc = view_->Editor().Document();
  const TSearchResult result = forward ? FindForward(doc, *matcher, Options(), from, skipEmptyAt)
                                       : FindBackward(doc, *matcher, Options(), from);
  QString note;
  if (result.GaveUp) note = QString::fromUtf8(" (wyrażenie zbyt złożone: pominięto część tekstu)");
  if (result.TimedOut) {
    SetMessage(QString::fromUtf8("Przerwano szukanie: trwało zbyt długo") + note, true);
    return false;
  }
  if (!result.Hit) {
    SetMessage(QString::fromUtf8("Nie znaleziono: „%1”").arg(findField_->text()) + note, true);
    return false;
  }
  ShowHit(*result.Hit);
  QString text;
  if (result.Wrapped) text = QString::fromUtf8(forward ? "Przeszukano od początku" : "Przeszukano od końca");
  SetMessage(text + note, false);
  return true;
}

void TFindBar::ShowHit(const TSearchHit& hit) {
  TEditor& ed = view_->Editor();
  const int line = hit.From.Line;
  const bool onScreen = line >= ed.TopLine() && line < ed.TopLine() + std::max(1, ed.LinesInWindow());
  ed.SetSelection(hit.From, hit.To);
  // A match off screen comes to the middle; one already shown stays put.
  if (!onScreen) ed.SetTopLine(line - ed.LinesInWindow() / 2);
  ed.EnsureCursorPosVisible();
}

void TFindBar::FindNext() {
  if (findField_->text().isEmpty()) {
    ShowFind();
    return;
  }
  TEditor& ed = view_->Editor();
  std::optional<TBufferCoord> skip;
  if (!ed.SelAvail()) skip = ed.CaretXY();
  if (Search(true, ed.BlockEnd(), skip)) RememberOrigin();
}

void TFindBar::FindPrevious() {
  if (findField_->text().isEmpty()) {
    ShowFind();
    return;
  }
  TEditor& ed = view_->Editor();
  if (Search(false, ed.BlockBegin(), std::nullopt)) RememberOrigin();
}

void TFindBar::ReplaceCurrent() {
  const TLineMatcher* matcher = Matcher();
  if (!matcher || !matcher->Error().empty()) {
    FindNext();
    return;
  }
  TEditor& ed = view_->Editor();
  const TBufferCoord b = ed.BlockBegin();
  const TBufferCoord e = ed.BlockEnd();
  if (ed.SelAvail() && b.Line == e.Line) {
    // The selection is replaced only when it is a match itself.
    std::vector<TLineMatch> matches;
    MatchesInLine(ed.Document(), *matcher, wholeWords_->isChecked(), b.Line - 1, static_cast<std::size_t>(b.Char - 1),
                  static_cast<std::size_t>(e.Char - 1), matches);
    const TLineMatch selected{static_cast<std::size_t>(b.Char - 1), static_cast<std::size_t>(e.Char - b.Char)};
    if (!matches.empty() && matches.front() == selected) {
      const std::string_view line = ed.LineBytes(b.Line - 1);
      const std::string with = matcher->Replacement(line, selected, QStringToBytes(replaceField_->text()));
      ed.SetSelText(with);
      RememberOrigin();
      Search(true, ed.CaretXY(), std::nullopt);
      return;
    }
  }
  FindNext();
}

void TFindBar::ReplaceAllMatches() {
  const TLineMatcher* matcher = Matcher();
  if (!matcher) return;
  if (const std::string error = matcher->Error(); !error.empty()) {
    SetMessage(QString::fromStdString(error), true);
    return;
  }
  TEditor& ed = view_->Editor();
  const bool inSelection = inSelection_->isChecked() && ed.SelAvail();
  const TBufferCoord from = inSelection ? ed.BlockBegin() : TBufferCoord{1, 1};
  const TBufferCoord to = inSelection ? ed.BlockEnd() : ed.Document().End();
  const std::string with = QStringToBytes(replaceField_->text());
  TReplaceResult result;
  ed.EditAsOneStep([&](TDocument& doc) { result = ReplaceAll(doc, *matcher, Options(), with, from, to); });
  if (inSelection) ed.SetSelection(from, result.End);
  ed.EnsureCursorPosVisible();
  QString text = QString::fromStdString(ReplacedCountText(result.Count));
  if (result.TimedOut) text += QString::fromUtf8(" (przerwano: trwało zbyt długo)");
  else if (result.GaveUp) text += QString::fromUtf8(" (wyrażenie zbyt złożone: pominięto część tekstu)");
  SetMessage(text, false);
  view_->viewport()->update();
  // Back to the text, so that the next keys (Ctrl+Z above all) act on it
  // and not on a field.
  view_->setFocus(Qt::OtherFocusReason);
}

void TFindBar::MarkLine(int index, std::vector<TLineMatch>& out) {
  if (!isVisible()) return;
  const TLineMatcher* matcher = Matcher();
  if (!matcher || !matcher->Error().empty()) return;
  MatchesInLine(view_->Editor().Document(), *matcher, wholeWords_->isChecked(), index, 0, std::string_view::npos, out);
}
