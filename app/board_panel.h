#pragma once
// The board as the window shows it: the LCD, the six digits, the TEST LED
// and the buzzer drawn from a TBoardShown, the two keyboards as buttons,
// and the serial terminal. The panel holds no board: it shows what it is
// given and reports the keys pressed on it.
//
// From the PC's keyboard, while the panel has the focus: 0-9 and A-F are
// the matrix keyboard's keys 0-15 (Enter is its key 15, Escape 14, the
// arrows left, right, up and down its keys 10-13); with Shift, Enter,
// Escape and the arrows are the sequential keyboard's keys.

#include <QElapsedTimer>
#include <QFrame>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "debugger/board_shown.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The key a PC key stands for in the panel; none for any other.
std::optional<TBoardKey> PanelKeyFor(int qtKey, Qt::KeyboardModifiers modifiers);

// The LCD's two lines of 16 characters, dot by dot.
class TLcdView : public QWidget {
  Q_OBJECT
 public:
  explicit TLcdView(QWidget* parent = nullptr);
  void Show(const TLcdShown& lcd);
  const TLcdShown& Shown() const { return lcd_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The blinking cursor's phase: the character under it is all dots while
  // on (about 0.4 s on, 0.4 s off).
  void SetBlinkPhase(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TLcdShown lcd_;
  bool blinkOn_ = false;
};

// The six 7-segment digits, the leftmost first on screen (CSDS bit 5).
class TDigitsView : public QWidget {
  Q_OBJECT
 public:
  explicit TDigitsView(QWidget* parent = nullptr);
  void Show(const std::array<std::uint8_t, 6>& digits);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<std::uint8_t, 6> digits_{};
};

// A round lamp with its caption: the TEST LED, the buzzer.
class TLampView : public QWidget {
  Q_OBJECT
 public:
  TLampView(const QString& caption, QColor lit, QWidget* parent = nullptr);
  void SetLit(bool lit);
  bool Lit() const { return lit_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QColor litColor_;
  bool lit_ = false;
};

// Bytes to and from the UART: what the program sent as text or as hex
// pairs, and a line whose text (Enter) goes to the program.
class TSerialTerminal : public QWidget {
  Q_OBJECT
 public:
  explicit TSerialTerminal(QWidget* parent = nullptr);
  // Bytes the program sent, and bytes typed here, as they come.
  void AddSent(const std::vector<std::uint8_t>& bytes);
  void Clear();
  // What the terminal holds, for tests: text as shown, and as hex.
  QString Text() const;
  QString Hex() const;
  QLineEdit* Input() const { return input_; }

 signals:
  void BytesTyped(const std::vector<std::uint8_t>& bytes);

 private:
  void Redraw();
  // The log's bytes from from on as the view shows them, and added to it.
  QString Shown(std::size_t from) const;
  void Append(std::size_t from);
  struct TByte {
    std::uint8_t value;
    bool fromPc;
  };
  std::vector<TByte> log_;
  QPlainTextEdit* view_ = nullptr;
  QCheckBox* hex_ = nullptr;
  QLineEdit* input_ = nullptr;
};

class TBoardPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TBoardPanel(QWidget* parent = nullptr);

  // Draws what the board shows; the paint itself is left to Qt's next
  // pass, so several calls between two paints cost one.
  void Show(const TBoardShown& shown);
  const TBoardShown& Shown() const { return shown_; }
  // The note above the board: what runs, why it stopped, that the text
  // changed since.
  void SetNote(const QString& note);
  QString Note() const;

  TLcdView* Lcd() const { return lcd_; }
  TDigitsView* Digits() const { return digits_; }
  TLampView* Led() const { return led_; }
  TLampView* Buzzer() const { return buzzer_; }
  // The six lamps beside the digits: F1, F2, F3, F4, OK, ER.
  TLampView* Lamp(int n) const { return lamps_[n]; }
  TSerialTerminal* Terminal() const { return terminal_; }
  QPushButton* KeyButton(TBoardKey key) const { return keys_[static_cast<int>(key)]; }
  // Whether the key is held down from the panel now.
  bool KeyHeld(TBoardKey key) const { return held_[static_cast<int>(key)]; }

 signals:
  void KeyDown(TBoardKey key);
  void KeyUp(TBoardKey key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Press(TBoardKey key);
  void Release(TBoardKey key);
  void BuildKeys(class QVBoxLayout* layout);

  TBoardShown shown_;
  QLabel* note_ = nullptr;
  TLcdView* lcd_ = nullptr;
  TDigitsView* digits_ = nullptr;
  TLampView* led_ = nullptr;
  TLampView* buzzer_ = nullptr;
  TLampView* lamps_[6] = {};
  TSerialTerminal* terminal_ = nullptr;
  QPushButton* keys_[22] = {};
  bool held_[22] = {};
  QElapsedTimer blink_;
  bool buzzerWas_ = false;
  QElapsedTimer lastBeep_;
};
