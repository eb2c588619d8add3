// Moving and copying the selection by dragging it with the mouse. The
// offscreen platform has no drag loop of its own, so the view below plays
// the platform's part: it carries the drag's data to a point of the
// viewport (or to another program) with the events a real drag delivers.
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "view_fixture.h"

namespace {

class TPlatformDragView : public TEditorView {
 public:
  // Where the drag ends: a point of this viewport, or another program that
  // answers with outsideAction.
  std::optional<QPoint> dropAt;
  Qt::KeyboardModifiers dropModifiers = Qt::NoModifier;
  Qt::DropAction outsideAction = Qt::IgnoreAction;
  QString draggedText;
  int drags = 0;

 protected:
  Qt::DropAction ExecDrag(QDrag* drag) override {
    ++drags;
    const QMimeData* data = drag->mimeData();
    draggedText = data->text();
    if (!dropAt) return outsideAction;
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(*dropAt, actions, data, Qt::LeftButton, dropModifiers);
    QApplication::sendEvent(viewport(), &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent move(*dropAt, actions, data, Qt::LeftButton, dropModifiers);
    QApplication::sendEvent(viewport(), &move);
    if (!move.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(*dropAt), actions, data, Qt::LeftButton, dropModifiers);
    QApplication::sendEvent(viewport(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }
};

class DragDropTest : public ViewTest {
 protected:
  std::unique_ptr<TEditorView> MakeView() override { return std::make_unique<TPlatformDragView>(); }
  TPlatformDragView& DragView() { return static_cast<TPlatformDragView&>(*view); }

  // Presses inside the selection and moves far enough to start a drag.
  void PressAndDrag(QPoint from) {
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Viewport(), from + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, from);
  }
};

}  // namespace

TEST_F(DragDropTest, DraggingTheSelectionMovesIt) {
  SetLines("abc ż\nxyz");
  Editor().SetSelection({1, 1}, {6, 1});
  DragView().dropAt = At({4, 2});
  PressAndDrag(At({2, 1}));
  ASSERT_EQ(DragView().drags, 1);
  EXPECT_EQ(DragView().draggedText, QString::fromUtf8("abc ż"));
  EXPECT_EQ(LineUtf8(0), "");
  EXPECT_EQ(LineUtf8(1), "xyzabc ż");
  // One undo step puts it back.
  Editor().Undo();
  EXPECT_EQ(LineUtf8(0), "abc ż");
  EXPECT_EQ(LineUtf8(1), "xyz");
}

TEST_F(DragDropTest, DraggingWithCtrlHeldCopies) {
  SetLines("abc def\nxyz");
  Editor().SetSelection({5, 1}, {8, 1});
  DragView().dropAt = At({1, 2});
  DragView().dropModifiers = Qt::ControlModifier;
  PressAndDrag(At({6, 1}));
  EXPECT_EQ(Editor().GetText(), "abc def\r\ndefxyz");
}

TEST_F(DragDropTest, DroppingInsideTheSelectionChangesNothing) {
  SetLines("abc def\nxyz");
  Editor().SetSelection({1, 1}, {8, 1});
  DragView().dropAt = At({3, 1});
  PressAndDrag(At({2, 1}));
  EXPECT_EQ(DragView().drags, 1);
  EXPECT_EQ(Editor().GetText(), "abc def\r\nxyz");
  EXPECT_FALSE(Editor().Modified());
}

TEST_F(DragDropTest, MovedOutToAnotherProgramTheTextLeaves) {
  SetLines("abc def");
  Editor().SetSelection({1, 1}, {5, 1});
  DragView().outsideAction = Qt::MoveAction;
  PressAndDrag(At({2, 1}));
  EXPECT_EQ(Editor().GetText(), "def");

  // A copy, or a drag nobody took, leaves the text alone.
  for (Qt::DropAction action : {Qt::CopyAction, Qt::IgnoreAction}) {
    Editor().SetSelection({1, 1}, {3, 1});
    DragView().outsideAction = action;
    PressAndDrag(At({2, 1}));
    EXPECT_EQ(Editor().GetText(), "def");
  }
}

TEST_F(DragDropTest, NoDragWithoutDragAndDropEditing) {
  SetLines("abc def");
  Editor().SetOptions(kDefaultEditorOptions & ~eoDragDropEditing);
  Editor().SetSelection({1, 1}, {4, 1});
  DragView().dropAt = At({8, 1});
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At({2, 1}));
  QTest::mouseMove(Viewport(), At({6, 1}));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  EXPECT_EQ(DragView().drags, 0);
  // The press started a new selection instead.
  EXPECT_EQ(Editor().SelText(), "bc d");
}
