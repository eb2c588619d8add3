#include "app/board_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "debugger/lcd_font.h"

namespace {

// The LCD's look: a dot's size and gaps in pixels, and its colours (a
// yellow-green panel with dark dots, the unlit dots faintly seen).
constexpr int kDot = 3;
constexpr int kDotGap = 0;
constexpr int kCharGap = 3;
constexpr int kLineGap = 5;
constexpr int kLcdBorder = 8;
const QColor kLcdBack(150, 180, 40);
const QColor kLcdDotOff(140, 168, 38);
const QColor kLcdDotOn(30, 40, 20);

constexpr int kCellWidth = 5 * (kDot + kDotGap) + kCharGap;
constexpr int kCellHeight = 8 * (kDot + kDotGap) + kLineGap;

// The 7-segment digits' size.
constexpr int kDigitWidth = 34;
constexpr int kDigitHeight = 54;
constexpr int kSegment = 5;
const QColor kDigitBack(25, 10, 10);
const QColor kSegmentOn(255, 40, 30);
const QColor kSegmentOff(48, 18, 18);

// Bytes the terminal keeps: a program that floods the port leaves the
// last of them, and the view never grows without end.
constexpr std::size_t kTerminalBytes = 16384;

constexpr int kKeyCount = 22;

// Captions of the keys in TBoardKey's order: the matrix keyboard's as
// the board labels them (A-F are its arrows, Esc and Enter).
const char* const kKeyCaptions[kKeyCount] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A ←", "B →", "C ↑", "D ↓", "E Esc", "F Enter",
    "Enter", "Esc", "←", "→", "↑", "↓"};

}  // namespace

std::optional<TBoardKey> PanelKeyFor(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return shift ? TBoardKey::Enter : MatrixKey(15);
    case Qt::Key_Escape: return shift ? TBoardKey::Esc : MatrixKey(14);
    case Qt::Key_Left: return shift ? TBoardKey::Left : MatrixKey(10);
    case Qt::Key_Right: return shift ? TBoardKey::Right : MatrixKey(11);
    case Qt::Key_Up: return shift ? TBoardKey::Up : MatrixKey(12);
    case Qt::Key_Down: return shift ? TBoardKey::Down : MatrixKey(13);
    default: break;
  }
  if (shift) return std::nullopt;
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return MatrixKey(qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_F) return MatrixKey(10 + qtKey - Qt::Key_A);
  return std::nullopt;
}

// ------------------------------------------------------------------ LCD ---

TLcdView::TLcdView(QWidget* parent) : QWidget(parent) {
  setObjectName("Lcd");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TLcdView::sizeHint() const {
  return {2 * kLcdBorder + 16 * kCellWidth - kCharGap, 2 * kLcdBorder + 2 * kCellHeight - kLineGap};
}

void TLcdView::Show(const TLcdShown& lcd) {
  if (lcd == lcd_) return;
  lcd_ = lcd;
  update();
}

void TLcdView::SetBlinkPhase(bool on) {
  if (blinkOn_ == on) return;
  blinkOn_ = on;
  if (lcd_.blinkOn) update();
}

void TLcdView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kLcdBack);
  for (int line = 0; line < 2; ++line) {
    const int cursorColumn = lcd_.displayOn ? lcd_.CursorColumn(line) : -1;
    for (int column = 0; column < 16; ++column) {
      TLcdGlyph glyph{};
      if (lcd_.displayOn) glyph = LcdGlyph(lcd_.At(line, column), lcd_.cgram.data());
      if (column == cursorColumn) {
        if (lcd_.cursorOn) glyph[7] = 0x1F;
        if (lcd_.blinkOn && blinkOn_) glyph.fill(0x1F);
      }
      const int x0 = kLcdBorder + column * kCellWidth;
      const int y0 = kLcdBorder + line * kCellHeight;
      for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < 5; ++x) {
          const bool on = glyph[row] & (0x10 >> x);
          painter.fillRect(x0 + x * (kDot + kDotGap), y0 + row * (kDot + kDotGap), kDot, kDot,
                           on ? kLcdDotOn : kLcdDotOff);
        }
      }
    }
  }
}

// --------------------------------------------------------------- digits ---

TDigitsView::TDigitsView(QWidget* parent) : QWidget(parent) {
  setObjectName("Digits");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TDigitsView::sizeHint() const { return {6 * kDigitWidth + 12, kDigitHeight + 12}; }

void TDigitsView::Show(const std::array<std::uint8_t, 6>& digits) {
  if (digits == digits_) return;
  digits_ = digits;
  update();
}

void TDigitsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), kDigitBack);
  // One digit's segments as lines from point to point, in a box of 20 x
  // 40 with a slight slant: a, b, c, d, e, f, g.
  const QLineF segments[7] = {
      {QPointF(6, 2), QPointF(22, 2)},   {QPointF(23, 4), QPointF(22, 19)}, {QPointF(22, 23), QPointF(21, 38)},
      {QPointF(4, 40), QPointF(20, 40)}, {QPointF(3, 23), QPointF(2, 38)},  {QPointF(5, 4), QPointF(4, 19)},
      {QPointF(5, 21), QPointF(21, 21)}};
  const double scale = (kDigitHeight - 6) / 42.0;
  for (int position = 0; position < 6; ++position) {
    // CSDS bit 5 drives the leftmost digit.
    const std::uint8_t lit = digits_[5 - position];
    painter.save();
    painter.translate(8 + position * kDigitWidth, 8);
    painter.scale(scale, scale);
    for (int s = 0; s < 7; ++s) {
      QPen pen(lit & (1 << s) ? kSegmentOn : kSegmentOff, kSegment / scale + 1.2, Qt::SolidLine, Qt::RoundCap);
      painter.setPen(pen);
      painter.drawLine(segments[s]);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit & 0x80 ? kSegmentOn : kSegmentOff);
    painter.drawEllipse(QPointF(26, 40), 2.2, 2.2);
    painter.restore();
  }
}

// ---------------------------------------------------------------- lamps ---

TLampView::TLampView(const QString& caption, QColor lit, QWidget* parent)
    : QWidget(parent), caption_(caption), litColor_(lit) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TLampView::sizeHint() const { return {fontMetrics().horizontalAdvance(caption_) + 28, 22}; }

void TLampView::SetLit(bool lit) {
  if (lit_ == lit) return;
  lit_ = lit;
  update();
}

void TLampView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(lit_ ? litColor_ : litColor_.darker(400));
  painter.drawEllipse(QRectF(3, 4, 14, 14));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(22, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

// ------------------------------------------------------------- terminal ---

TSerialTerminal::TSerialTerminal(QWidget* parent) : QWidget(parent) {
  setObjectName("SerialTerminal");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QPlainTextEdit(this);
  view_->setObjectName("SerialView");
  view_->setReadOnly(true);
  view_->setFont(QFont(QStringLiteral("Monospace")));
  view_->setMaximumBlockCount(2000);
  layout->addWidget(view_, 1);
  auto* row = new QHBoxLayout();
  auto* label = new QLabel(QStringLiteral("Wyślij:"), this);
  input_ = new QLineEdit(this);
  input_->setObjectName("SerialInput");
  label->setBuddy(input_);
  hex_ = new QCheckBox(QStringLiteral("Szesnastkowo"), this);
  hex_->setObjectName("SerialHex");
  row->addWidget(label);
  row->addWidget(input_, 1);
  row->addWidget(hex_);
  layout->addLayout(row);
  connect(hex_, &QCheckBox::toggled, this, [this] { Redraw(); });
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    // Typed as Windows-1250 would send it is beyond this line's need: the
    // board's programs speak ASCII, and Enter ends a line with CR.
    std::vector<std::uint8_t> bytes;
    for (const QChar c : input_->text()) bytes.push_back(c.unicode() < 0x100 ? static_cast<std::uint8_t>(c.unicode()) : '?');
    bytes.push_back('\r');
    input_->clear();
    const std::size_t from = log_.size();
    for (std::uint8_t b : bytes) log_.push_back({b, true});
    Append(from);
    emit BytesTyped(bytes);
  });
}

void TSerialTerminal::AddSent(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return;
  const std::size_t from = log_.size();
  for (std::uint8_t b : bytes) log_.push_back({b, false});
  if (log_.size() > kTerminalBytes) {
    // The oldest bytes go, and the view is drawn anew from what stays.
    log_.erase(log_.begin(), log_.end() - static_cast<std::ptrdiff_t>(kTerminalBytes / 2));
    Redraw();
    return;
  }
  // Only the new bytes are added to what the view shows: a program that
  // floods the port costs the window what it sent since the last look.
  Append(from);
}

void TSerialTerminal::Clear() {
  log_.clear();
  Redraw();
}

namespace {

// A byte as the text view shows it: printable ASCII as itself, CR LF as
// a line break, anything else as a dot.
QChar ShownChar(std::uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return QChar(b);
  return QChar('.');
}

}  // namespace

QString TSerialTerminal::Text() const {
  QString text;
  for (const TByte& b : log_) {
    if (b.value == '\n') text += '\n';
    else if (b.value != '\r') text += ShownChar(b.value);
  }
  return text;
}

QString TSerialTerminal::Hex() const {
  QString text;
  for (const TByte& b : log_) {
    if (!text.isEmpty()) text += ' ';
    text += QStringLiteral("%1").arg(b.value, 2, 16, QChar('0')).toUpper();
    if (b.fromPc) text += '<';
  }
  return text;
}

QString TSerialTerminal::Shown(std::size_t from) const {
  QString shown;
  if (hex_->isChecked()) {
    for (std::size_t k = from; k < log_.size(); ++k) {
      const TByte& b = log_[k];
      shown += QStringLiteral("%1%2").arg(b.value, 2, 16, QChar('0')).arg(b.fromPc ? "<" : " ").toUpper();
      if (k % 16 == 15) shown += '\n';
    }
    return shown;
  }
  for (std::size_t k = from; k < log_.size(); ++k) {
    const std::uint8_t b = log_[k].value;
    if (b == '\n') shown += '\n';
    else if (b != '\r') shown += ShownChar(b);
  }
  return shown;
}

void TSerialTerminal::Redraw() {
  view_->setPlainText(Shown(0));
  view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

void TSerialTerminal::Append(std::size_t from) {
  QTextCursor end(view_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(Shown(from));
  view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

// ---------------------------------------------------------------- panel ---

TBoardPanel::TBoardPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("BoardPanel");
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  note_ = new QLabel(this);
  note_->setObjectName("BoardNote");
  note_->setWordWrap(true);
  layout->addWidget(note_);

  auto* shows = new QGroupBox(QStringLiteral("Wyświetlacz"), this);
  auto* showsLayout = new QVBoxLayout(shows);
  lcd_ = new TLcdView(shows);
  digits_ = new TDigitsView(shows);
  showsLayout->addWidget(lcd_, 0, Qt::AlignHCenter);
  showsLayout->addWidget(digits_, 0, Qt::AlignHCenter);
  auto* lamps = new QHBoxLayout();
  led_ = new TLampView(QStringLiteral("Dioda TEST"), QColor(255, 40, 30), shows);
  led_->setObjectName("Led");
  buzzer_ = new TLampView(QStringLiteral("Brzęczyk"), QColor(255, 200, 0), shows);
  buzzer_->setObjectName("Buzzer");
  lamps->addWidget(led_);
  lamps->addWidget(buzzer_);
  lamps->addStretch(1);
  showsLayout->addLayout(lamps);
  // The lamps of the display's seventh position (CSDS bit 6).
  auto* board = new QHBoxLayout();
  static const char* const kLampCaptions[6] = {"F1", "F2", "F3", "F4", "OK", "ER"};
  for (int n = 0; n < 6; ++n) {
    lamps_[n] = new TLampView(QString::fromLatin1(kLampCaptions[n]), QColor(255, 40, 30), shows);
    lamps_[n]->setObjectName(QStringLiteral("Lamp%1").arg(kLampCaptions[n]));
    board->addWidget(lamps_[n]);
  }
  board->addStretch(1);
  showsLayout->addLayout(board);
  layout->addWidget(shows);

  BuildKeys(layout);

  // The terminal is the panel's, shown where the window puts it (beside
  // the registers and memories).
  terminal_ = new TSerialTerminal(this);
  terminal_->hide();
  blink_.start();
}

void TBoardPanel::BuildKeys(QVBoxLayout* layout) {
  auto* box = new QGroupBox(QStringLiteral("Klawiatura"), this);
  box->setObjectName("Keyboard");
  auto* boxLayout = new QHBoxLayout(box);
  auto* matrix = new QGridLayout();
  matrix->setSpacing(2);
  auto* sequential = new QGridLayout();
  sequential->setSpacing(2);
  for (int k = 0; k < kKeyCount; ++k) {
    auto* button = new QPushButton(QString::fromUtf8(kKeyCaptions[k]), box);
    button->setObjectName(QStringLiteral("Key%1").arg(k));
    // The keys go to the panel, not to each button: the buttons act
    // while held, the panel's keyboard keeps its mapping.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setMinimumWidth(10);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto key = static_cast<TBoardKey>(k);
    connect(button, &QPushButton::pressed, this, [this, key] { Press(key); });
    connect(button, &QPushButton::released, this, [this, key] { Release(key); });
    keys_[k] = button;
    if (k < 16) {
      // As the board's keypad: four rows of four.
      matrix->addWidget(button, k / 4, k % 4);
    }
  }
  // The sequential keyboard: the arrows as a cross, Esc and Enter beside.
  sequential->addWidget(keys_[static_cast<int>(TBoardKey::Up)], 0, 1);
  sequential->addWidget(keys_[static_cast<int>(TBoardKey::Left)], 1, 0);
  sequential->addWidget(keys_[static_cast<int>(TBoardKey::Right)], 1, 2);
  sequential->addWidget(keys_[static_cast<int>(TBoardKey::Down)], 2, 1);
  sequential->addWidget(keys_[static_cast<int>(TBoardKey::Esc)], 3, 0);
  sequential->addWidget(keys_[static_cast<int>(TBoardKey::Enter)], 3, 1, 1, 2);
  auto* matrixBox = new QVBoxLayout();
  matrixBox->addWidget(new QLabel(QStringLiteral("Matrycowa"), box));
  matrixBox->addLayout(matrix);
  auto* sequentialBox = new QVBoxLayout();
  sequentialBox->addWidget(new QLabel(QStringLiteral("Sekwencyjna"), box));
  sequentialBox->addLayout(sequential);
  sequentialBox->addStretch(1);
  boxLayout->addLayout(matrixBox);
  boxLayout->addSpacing(8);
  boxLayout->addLayout(sequentialBox);
  layout->addWidget(box);
}

void TBoardPanel::Show(const TBoardShown& shown) {
  shown_ = shown;
  lcd_->Show(shown.lcd);
  // The HD44780 blinks at about 2.5 Hz; the panel's own clock sets it.
  lcd_->SetBlinkPhase((blink_.elapsed() / 400) % 2 == 0);
  digits_->Show(shown.digits);
  led_->SetLit(shown.led);
  buzzer_->SetLit(shown.buzzer);
  for (int n = 0; n < 6; ++n) lamps_[n]->SetLit(shown.lamps & (1 << n));
  // Heard where the system can: one beep as it starts to sound, and no
  // more than three a second for a program that makes a tone with it.
  if (shown.buzzer && !buzzerWas_ && (!lastBeep_.isValid() || lastBeep_.elapsed() > 300)) {
    QApplication::beep();
    lastBeep_.start();
  }
  buzzerWas_ = shown.buzzer;
}

void TBoardPanel::SetNote(const QString& note) {
  note_->setText(note);
  note_->setVisible(!note.isEmpty());
}

QString TBoardPanel::Note() const { return note_->text(); }

void TBoardPanel::Press(TBoardKey key) {
  const int k = static_cast<int>(key);
  if (held_[k]) return;
  held_[k] = true;
  keys_[k]->setDown(true);
  emit KeyDown(key);
}

void TBoardPanel::Release(TBoardKey key) {
  const int k = static_cast<int>(key);
  if (!held_[k]) return;
  held_[k] = false;
  keys_[k]->setDown(false);
  emit KeyUp(key);
}

void TBoardPanel::keyPressEvent(QKeyEvent* event) {
  const auto key = PanelKeyFor(event->key(), event->modifiers());
  if (!key) {
    QFrame::keyPressEvent(event);
    return;
  }
  if (!event->isAutoRepeat()) Press(*key);
  event->accept();
}

void TBoardPanel::keyReleaseEvent(QKeyEvent* event) {
  // Shift may be let go before the key it began a sequential key with:
  // the key's release lets go of whichever of its two meanings is held.
  const auto plain = PanelKeyFor(event->key(), event->modifiers() & ~Qt::ShiftModifier);
  const auto shifted = PanelKeyFor(event->key(), event->modifiers() | Qt::ShiftModifier);
  if (!plain && !shifted) {
    QFrame::keyReleaseEvent(event);
    return;
  }
  if (!event->isAutoRepeat()) {
    if (plain) Release(*plain);
    if (shifted) Release(*shifted);
  }
  event->accept();
}

void TBoardPanel::focusOutEvent(QFocusEvent* event) {
  // A key held from the PC's keyboard when the focus leaves would stay
  // down for ever.
  for (int k = 0; k < kKeyCount; ++k) {
    if (held_[k]) Release(static_cast<TBoardKey>(k));
  }
  QFrame::focusOutEvent(event);
}
