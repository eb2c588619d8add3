#pragma once
// The contract between the editor control and a highlighter: the
// attributes a token is painted with, the token protocol the control uses
// to colour its lines, and the change notification it listens to. Both
// sides include it; neither includes the other.

#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Colours are 0x00BBGGRR; clNone means "no colour set, use the editor's".
using TColor = std::int32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;

enum TFontStyle : std::uint8_t {
  fsBold = 1 << 0,
  fsItalic = 1 << 1,
  fsUnderline = 1 << 2,
  fsStrikeOut = 1 << 3,
};
using TFontStyles = std::uint8_t;

class THighlighterAttributes {
 public:
  explicit THighlighterAttributes(std::string name) : Name(std::move(name)) {}

  const std::string Name;

  TColor Background() const { return background_; }
  TColor Foreground() const { return foreground_; }
  TFontStyles Style() const { return style_; }
  void SetBackground(TColor value) { background_ = value; }
  void SetForeground(TColor value) { foreground_ = value; }
  void SetStyle(TFontStyles value) { style_ = value; }

 private:
  TColor background_ = clNone;
  TColor foreground_ = clNone;
  TFontStyles style_ = 0;
};

// The state a line ends in; opaque to the editor, compared for equality.
using RangeState = std::uintptr_t;
// Marks a line that has not been scanned yet; no highlighter state has it.
inline constexpr RangeState kRangeNotScanned = ~RangeState{0};

using TCharSet = std::bitset<256>;

class TCustomHighlighter {
 public:
  using ChangeListener = std::function<void(TCustomHighlighter*)>;

  virtual ~TCustomHighlighter() = default;
  TCustomHighlighter() = default;
  TCustomHighlighter(const TCustomHighlighter&) = delete;
  TCustomHighlighter& operator=(const TCustomHighlighter&) = delete;

  // Token protocol, called by the editor one line at a time.
  virtual THighlighterAttributes* DefaultAttribute(int index) = 0;
  virtual TCharSet WordChars() const = 0;
  virtual bool AtEndOfLine() const = 0;
  virtual RangeState CurrentState() const = 0;
  // Valid until the next StartLine; the text passed to StartLine must stay
  // alive and unchanged until then.
  virtual std::string_view TokenText() const = 0;
  virtual THighlighterAttributes* TokenAttribute() const = 0;
  virtual int TokenStart() const = 0;
  virtual void NextToken() = 0;
  virtual void StartLine(std::string_view text, int lineIndex) = 0;
  virtual void RestoreState(RangeState state) = 0;
  virtual void ResetState() = 0;
  // A long line may be scanned from the middle: ContinueLine scans rest, a
  // line's bytes from a place where a scan of the line in the same state
  // ended a token, in the state current there (set with RestoreState), as
  // the scan from the line's start would; lineStartState is the state the
  // line started in, where that matters for the whole line. Token positions
  // count from rest's start. A highlighter that cannot returns false and
  // the caller scans from the line's start.
  virtual bool ContinueLine(std::string_view rest, int lineIndex, RangeState lineStartState) {
    (void)rest, (void)lineIndex, (void)lineStartState;
    return false;
  }
  // How many bytes past a token's end the scan may have looked to decide
  // where that token ends (a longer symbol tried and given up). A token end
  // of an earlier scan stays a token end, in the same state, as long as the
  // bytes before it and this many after it are the same. Unknown by
  // default: no token end can then be trusted once its line changed.
  virtual int TokenLookahead() const { return std::numeric_limits<int>::max(); }

  // Change notification: listeners (the editors using this highlighter)
  // rescan and repaint. Returns a handle for RemoveChangeListener.
  int AddChangeListener(ChangeListener listener) {
    listeners_.push_back({++lastListenerId_, std::move(listener)});
    return lastListenerId_;
  }
  void RemoveChangeListener(int handle) {
    std::erase_if(listeners_, [handle](const auto& l) { return l.id == handle; });
  }

 protected:
  // Called by the derived highlighter when its rules or attributes changed.
  void DefHighlightChange() {
    // A listener may remove itself while being called.
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) l.callback(this);
  }

 private:
  struct Listener {
    int id;
    ChangeListener callback;
  };

  std::vector<Listener> listeners_;
  int lastListenerId_ = 0;
};
