#include "app/system_look.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// What the systems Velmora runs on draw their menus and dialogs in, and
// what a Linux or wine system has in their place.
const char* const kUiFaces[] = {"Segoe UI", "Tahoma", "Verdana", "DejaVu Sans", "Liberation Sans", "Arial",
                                "Noto Sans"};

// The classes Qt (and its platform themes) give fonts of their own.
const char* const kFontClasses[] = {"QMenu",       "QMenuBar",          "QTipLabel",        "QStatusBar",
                                    "QMessageBoxLabel", "QLabel",       "QPushButton",      "QAbstractItemView",
                                    "QHeaderView", "QComboBoxMenuItem", "QDockWidgetTitle", "QMdiSubWindowTitleBar",
                                    "QToolButton", "QCheckBox",         "QRadioButton",     "QLineEdit",
                                    "QComboBox",   "QListView",         "QTreeView",        "QTabBar",
                                    "QGroupBox",   "QSmallFont",        "QMiniFont"};

#ifdef _WIN32
QColor SystemColor(int index) {
  const COLORREF c = GetSysColor(index);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Qt's tooltip, as wine runs it, draws its text in the system's grey for
// disabled text (its palette's tooltip text comes out as that), light grey
// on the tooltip's white. Each tooltip gets the system's tooltip colours
// as it shows.
class TTooltipColours : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && object->inherits("QTipLabel")) {
      auto* tip = static_cast<QWidget*>(object);
      QPalette palette = tip->palette();
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipText, SystemColor(COLOR_INFOTEXT));
        palette.setColor(group, QPalette::ToolTipBase, SystemColor(COLOR_INFOBK));
      }
      tip->setPalette(palette);
    }
    return false;
  }
};
#endif

}  // namespace

QFont UiFontFrom(const QFont& font, const QString& drawnFace, const QStringList& families) {
  // The face asked for, or one of the usual ones the system drew in its
  // place (Tahoma for "MS Shell Dlg" on Windows), is the system's.
  if (drawnFace.compare(font.family(), Qt::CaseInsensitive) == 0) return font;
  for (const char* face : kUiFaces) {
    if (drawnFace.compare(QString::fromLatin1(face), Qt::CaseInsensitive) == 0) return font;
  }
  for (const char* face : kUiFaces) {
    if (!families.contains(QString::fromLatin1(face), Qt::CaseInsensitive)) continue;
    QFont out = font;
    out.setFamilies({QString::fromLatin1(face)});
    out.setStyleHint(QFont::SansSerif);
    return out;
  }
  // None of them: Qt's own choice of a sans face.
  QFont out = font;
  out.setStyleHint(QFont::SansSerif);
  return out;
}

QFont UiFontFrom(const QFont& font) { return UiFontFrom(font, QFontInfo(font).family(), QFontDatabase::families()); }

QFont SystemUiFont() { return UiFontFrom(QFontDatabase::systemFont(QFontDatabase::GeneralFont)); }

void UseSystemLook() {
  // Asked once: the font database's families and each family's drawn face
  // cost a search of the system's fonts each time (a start-up matters).
  const QStringList families = QFontDatabase::families();
  QHash<QString, QString> drawn;
  const auto fitted = [&](const QFont& font) {
    auto face = drawn.find(font.family());
    if (face == drawn.end()) face = drawn.insert(font.family(), QFontInfo(font).family());
    return UiFontFrom(font, *face, families);
  };
  QApplication::setFont(fitted(QApplication::font()));
  for (const char* name : kFontClasses) {
    const QFont classFont = QApplication::font(name);
    const QFont fixed = fitted(classFont);
    if (fixed != classFont) QApplication::setFont(fixed, name);
  }
  QToolTip::setFont(fitted(QToolTip::font()));
#ifdef _WIN32
  static TTooltipColours* colours = nullptr;
  if (!colours) {
    colours = new TTooltipColours(qApp);
    qApp->installEventFilter(colours);
  }
#endif
}
