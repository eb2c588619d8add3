#pragma once
// A shown editor widget of fixed size with the window's editor options,
// and helpers to address character cells.

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/view/editor_view.h"
#include "text/codepage1250.h"

class ViewTest : public testing::Test {
 protected:
  virtual std::unique_ptr<TEditorView> MakeView() { return std::make_unique<TEditorView>(); }

  void SetUp() override {
    view = MakeView();
    view->resize(480, 320);
    Editor().SetOptions(kDefaultEditorOptions);
    view->show();
    view->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (window) view->setParent(nullptr);
    window.reset();
    view.reset();
  }

  // Puts the view into a shown window, below which further widgets can be
  // added; the fixture takes the view back before the window goes.
  QWidget& HostWindow() {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());  // owned by the window
    view->setParent(window.get());
    layout->addWidget(view.get());
    return *window;
  }

  TEditor& Editor() { return view->Editor(); }
  QWidget* Viewport() { return view->viewport(); }

  // Lines given as UTF-8, stored as Windows-1250.
  void SetLines(std::string_view utf8Text) { Editor().SetText(Cp1250FromUtf8(utf8Text)); }
  std::string LineUtf8(int index) { return Cp1250ToUtf8(Editor().LineBytes(index)); }

  // A point just inside the cell of the given position: a click there puts
  // the caret before that character.
  QPoint At(TBufferCoord pos) { return view->PixelForCoord(pos) + QPoint(1, view->LineHeight() / 2); }

  // Types text as a keyboard would, with the Unicode text in each event.
  void TypeUnicode(const QString& text) {
    for (QChar c : text) {
      const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
      QTest::sendKeyEvent(QTest::Click, view.get(), key, QString(c), Qt::NoModifier);
    }
  }

  std::unique_ptr<TEditorView> view;
  std::unique_ptr<QWidget> window;
};
