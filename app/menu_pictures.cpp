#include "app/menu_pictures.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The pictures are drawn from their SVG files at build time, at every size
// a screen of any density asks for (":/icons/<name>-<size>.png"), so no SVG
// support is needed at run time. A picture is read only when it is first
// drawn, at the size drawn, so the start costs no decoding: the window
// builds a dozen icons of seven sizes each and most are never shown.
class TPictureEngine final : public QIconEngine {
 public:
  explicit TPictureEngine(const QString& name, int largest = INT_MAX) : name_(name) {
    for (const int side : Sides().value(name)) {
      if (side <= largest) sides_.push_back(side);
    }
  }

  QIconEngine* clone() const override { return new TPictureEngine(*this); }
  bool isNull() override { return sides_.empty(); }
  QString key() const override { return QStringLiteral("TPictureEngine"); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int side : sides_) sizes.append(QSize(side, side));
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (sides_.empty()) return {};
    const int side = BestSide(size);
    return QSize(side, side).boundedTo(size);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
    if (sides_.empty() || size.isEmpty()) return {};
    const int side = BestSide(size);
    const QString key = QStringLiteral("velmora-picture:%1:%2:%3:%4:%5")
                            .arg(name_)
                            .arg(side)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(mode == QIcon::Normal ? 0 : QGuiApplication::palette().cacheKey() * 4 + mode);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap.load(QStringLiteral("%1/%2-%3.png").arg(kFolder, name_).arg(side));
    if (side > size.width() || side > size.height()) {
      pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Disabled and selected pictures look as the style draws them.
    if (mode != QIcon::Normal) {
      QStyleOption option;
      option.palette = QGuiApplication::palette();
      const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
      if (!styled.isNull()) pixmap = styled;
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPixmap pixmap = scaledPixmap(rect.size() * scale, mode, state, scale);
    painter->drawPixmap(rect, pixmap);
  }

 private:
  static constexpr QLatin1StringView kFolder{":/icons"};

  // The sides each picture is drawn at, from the folder's names
  // ("<name>-<side>.png"), read once: a listing per picture cost the
  // window's start-up more than a millisecond.
  static const QHash<QString, std::vector<int>>& Sides() {
    static const QHash<QString, std::vector<int>> sides = [] {
      QHash<QString, std::vector<int>> found;
      for (const QString& file : QDir(kFolder).entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const qsizetype dash = file.lastIndexOf(QLatin1Char('-'));
        bool ok = false;
        const int side = dash > 0 ? QStringView(file).sliced(dash + 1).chopped(4).toInt(&ok) : 0;
        if (ok) found[file.left(dash)].push_back(side);
      }
      for (std::vector<int>& list : found) std::sort(list.begin(), list.end());
      return found;
    }();
    return sides;
  }
  // The smallest picture at least as large as asked for, else the largest.
  int BestSide(const QSize& size) const {
    const int wanted = std::max(size.width(), size.height());
    const auto it = std::lower_bound(sides_.begin(), sides_.end(), wanted);
    return it == sides_.end() ? sides_.back() : *it;
  }

  QString name_;
  std::vector<int> sides_;
};

}  // namespace

const char* PictureName(TPicture picture) {
  static const char* const kNames[] = {
      "new", "open", "save", "cut", "copy", "paste", "undo", "redo", "about", "assemble", "saveas", "close",
  };
  static_assert(std::size(kNames) == static_cast<std::size_t>(TPicture::Count));
  return kNames[static_cast<int>(picture)];
}

QIcon LoadPicture(const QString& name) { return QIcon(new TPictureEngine(name)); }

QIcon LoadPicture(const QString& name, int largest) { return QIcon(new TPictureEngine(name, largest)); }
