// The widget's fonts and the zoom: the text drawn larger or smaller than
// set, in steps, with the gutter in proportion.
#include <QFontMetrics>
#include <algorithm>

#include "editor/view/editor_view_impl.h"

namespace {

// How far the text can be drawn smaller or larger than set.
constexpr int kZoomSmallestPercent = 50;
constexpr int kZoomLargestPercent = 400;

}  // namespace

QFont TEditorView::Impl::AtPixels(const QFont& font, int pixels) {
  QFont out = font;
  out.setPixelSize(std::max(1, pixels));
  return out;
}

// The text, the gutter (in proportion) and the right edge (it stands
// after a character column) all follow the drawn size; the top line
// stays.
void TEditorView::Impl::ApplyZoom() {
  const int base = PixelsOf(baseFont);
  if (zoomPixels <= 0 || zoomPixels == base) {
    zoomPixels = 0;
    font = baseFont;
    gutterFont = baseGutterFont;
  } else {
    font = AtPixels(baseFont, zoomPixels);
    gutterFont = AtPixels(baseGutterFont, (PixelsOf(baseGutterFont) * zoomPixels + base / 2) / std::max(1, base));
  }
  UpdateMetrics();
  UpdateWindowSize();
  SyncScrollBars();
  q->viewport()->update();
}

// One step is the next pixel size at which the characters are wider or
// narrower: a size whose cells come out as wide as before would look
// like a key that did nothing.
void TEditorView::Impl::Zoom(TZoom zoom) {
  const int base = std::max(1, PixelsOf(baseFont));
  const int smallest = std::max(4, base * kZoomSmallestPercent / 100);
  const int largest = base * kZoomLargestPercent / 100;
  const int now = TextPixels();
  int pixels = now;
  if (zoom == TZoom::Reset) {
    pixels = base;
  } else if (zoom == TZoom::In || zoom == TZoom::Out) {
    const int step = zoom == TZoom::In ? 1 : -1;
    const int width = QFontMetrics(AtPixels(baseFont, now)).horizontalAdvance(QLatin1Char('0'));
    for (int p = now + step; p >= smallest && p <= largest; p += step) {
      if (QFontMetrics(AtPixels(baseFont, p)).horizontalAdvance(QLatin1Char('0')) != width) {
        pixels = p;
        break;
      }
    }
  }
  if (pixels == now) return;
  zoomPixels = pixels;
  ApplyZoom();
  // Fewer lines and columns fit at a larger size: the caret stays shown,
  // the top line moving only as far as that needs.
  editor.EnsureCursorPosVisible();
  SyncScrollBars();
}

void TEditorView::Impl::UpdateMetrics() {
  renderer.SetFont(font);
  gutterCharWidth = QFontMetrics(gutterFont).horizontalAdvance(QLatin1Char('0'));
}

void TEditorView::SetEditorFont(const QFont& font) {
  // A zoomed view stays zoomed as much.
  if (d_->zoomPixels > 0) {
    const int before = std::max(1, QFontInfo(d_->baseFont).pixelSize());
    d_->zoomPixels = (d_->zoomPixels * QFontInfo(font).pixelSize() + before / 2) / before;
  }
  d_->baseFont = font;
  d_->ApplyZoom();
}

QFont TEditorView::EditorFont() const { return d_->font; }

void TEditorView::SetGutterFont(const QFont& font) {
  d_->baseGutterFont = font;
  d_->ApplyZoom();
}

void TEditorView::Zoom(TZoom zoom) { d_->Zoom(zoom); }

int TEditorView::ZoomPercent() const {
  const int base = std::max(1, QFontInfo(d_->baseFont).pixelSize());
  return (d_->TextPixels() * 100 + base / 2) / base;
}

