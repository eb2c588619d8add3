#include "editor/view/line_renderer.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "editor/view/qt_text.h"

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TColor ToTColor(const QColor& color) {
  return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

void TLineRenderer::SetFont(const QFont& font) {
  const QFontMetrics fm(font);
  charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
  lineHeight_ = std::max(1, fm.height());
  ascent_ = fm.ascent();
  font_ = font;
  // Each style's face is loaded when text in it is first drawn: loading
  // all of them (bold, italic and both) would cost the window's start-up
  // several milliseconds for faces a short file may never show.
  styleReady_.fill(false);
}

int TLineRenderer::Styled(int style) const {
  if (!styleReady_[style]) {
    QFont f = font_;
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    // Advances are fractional (7.8 pixels, say) while cells are whole
    // pixels: spacing the letters by the difference keeps a whole run of
    // text on the cell grid.
    const qreal advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('M'));
    if (std::abs(advance - charWidth_) > 0.001) f.setLetterSpacing(QFont::AbsoluteSpacing, charWidth_ - advance);
    styledFonts_[style] = f;
    styleOnGrid_[style] = std::abs(QFontMetricsF(f).horizontalAdvance(QLatin1Char('M')) - charWidth_) < 0.01;
    styleReady_[style] = true;
  }
  return style;
}

void TLineRenderer::Draw(QPainter& p, const TLinePlan& plan, int left, int firstColumn, int y,
                         const QColor& wave) const {
  const int cw = charWidth_;
  for (const TLineRun& run : plan.runs) {
    const int x = left + (run.start - firstColumn) * cw;
    p.fillRect(QRect(x, y, (run.end - run.start) * cw, lineHeight_), ToQColor(run.back));
    if (run.text.empty()) continue;
    const int style = Styled(run.style & 0xF);
    p.setFont(styledFonts_[style]);
    p.setPen(ToQColor(run.fore));
    const QString text = BytesToQString(run.text);
    if (styleOnGrid_[style]) {
      p.drawText(x, y + ascent_, text);
    } else {
      for (int i = 0; i < text.size(); ++i) p.drawText(x + i * cw, y + ascent_, QString(text[i]));
    }
  }
  if (!plan.waves.empty()) DrawWaves(p, plan.waves, left, firstColumn, y, wave);
}

void TLineRenderer::DrawWaves(QPainter& p, const std::vector<TLineWave>& waves, int left, int firstColumn, int y,
                              const QColor& color) const {
  // A zigzag two pixels high in the row's last pixels, below the letters'
  // descent where the row has room for it.
  const int bottom = y + lineHeight_ - 1;
  const int top = bottom - 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(color, 1.0));
  p.setBrush(Qt::NoBrush);
  for (const TLineWave& wave : waves) {
    const int x0 = left + (wave.start - firstColumn) * charWidth_;
    const int x1 = left + (wave.end - firstColumn) * charWidth_;
    QPainterPath path(QPointF(x0, bottom));
    bool up = true;
    for (int x = x0 + 2; x <= x1; x += 2, up = !up) path.lineTo(QPointF(x, up ? top : bottom));
    p.drawPath(path);
  }
  p.restore();
}

void TLineRenderer::DrawGutter(QPainter& p, const TGutterPlan& plan, const TGutterLook& look, int height) const {
  p.fillRect(QRect(0, 0, look.width, height), look.face);
  if (!plan.signs.empty()) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (std::size_t row = 0; row < plan.signs.size(); ++row) {
      if (plan.signs[row] == TGutterSign::None) continue;
      p.setBrush(plan.signs[row] == TGutterSign::Error ? look.errorSign : look.warningSign);
      const qreal top = static_cast<qreal>(row) * lineHeight_;
      p.drawRoundedRect(QRectF(1, top + 1, look.width - 3, lineHeight_ - 2), 3, 3);
    }
    p.restore();
  }
  const auto debugMark = [&plan](std::size_t row, TMarkKind kind) {
    return row < plan.debug.size() && (plan.debug[row] & MarkKindBit(kind)) != 0;
  };
  if (!plan.debug.empty()) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(look.breakpointFrame, 1.5));
    p.setBrush(look.breakpointTint);
    for (std::size_t row = 0; row < plan.debug.size(); ++row) {
      if (!debugMark(row, TMarkKind::Breakpoint)) continue;
      const qreal top = static_cast<qreal>(row) * lineHeight_;
      p.drawRoundedRect(QRectF(1.5, top + 1.5, look.width - 4, lineHeight_ - 3), 3, 3);
    }
    p.restore();
  }
  p.setFont(look.font);
  p.setPen(look.text);
  const QFontMetrics gfm(look.font);
  const int numberWidth = look.width - 1 - look.left - look.right;
  if (numberWidth > 0) {
    p.setClipRect(QRect(look.left, 0, numberWidth, height));
    for (std::size_t row = 0; row < plan.numbers.size(); ++row) {
      const int top = static_cast<int>(row) * lineHeight_;
      const int baseline = top + (lineHeight_ - gfm.height()) / 2 + gfm.ascent();
      const TGutterSign sign = row < plan.signs.size() ? plan.signs[row] : TGutterSign::None;
      p.setPen(sign == TGutterSign::Error ? look.errorText : sign == TGutterSign::Warning ? look.warningText : look.text);
      p.drawText(look.left, baseline, QString::fromLatin1(plan.numbers[row]));
    }
    p.setClipping(false);
  }
  if (!plan.debug.empty()) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(look.arrow);
    const qreal h = lineHeight_;
    for (std::size_t row = 0; row < plan.debug.size(); ++row) {
      if (!debugMark(row, TMarkKind::CurrentLine)) continue;
      const qreal top = static_cast<qreal>(row) * h;
      const QPointF arrow[3] = {QPointF(look.width - h * 0.35, top + h * 0.2), QPointF(look.width - 1, top + h * 0.5),
                                QPointF(look.width - h * 0.35, top + h * 0.8)};
      p.drawPolygon(arrow, 3);
    }
    p.restore();
  }
  p.setPen(look.border);
  p.drawLine(look.width - 1, 0, look.width - 1, height);
}

void TLineRenderer::DrawCarets(QPainter& p, const std::vector<TCaretMark>& marks, int left, const QColor& color) const {
  for (const TCaretMark& mark : marks) {
    const bool block = mark.shape == TCaretMark::Block;
    const QRect r(left + mark.column * charWidth_, mark.row * lineHeight_, block ? charWidth_ : 2, lineHeight_);
    if (block) {
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.fillRect(r, Qt::white);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
      p.fillRect(r, color);
    }
  }
}
