#pragma once
// The menu's pictures and the program icon, drawn from the PNG files the
// build makes of each SVG picture.

#include <QIcon>
#include <QString>

// The image list's pictures by motif, in the list's order.
enum class TPicture : int {
  NewPage,      // a blank page
  OpenFolder,   // an open folder with an arrow
  Floppy,       // a floppy disk
  Scissors,
  TwoPages,     // two overlapping pages
  Clipboard,
  UndoArrow,    // anticlockwise arrow
  RedoArrow,    // clockwise arrow
  Question,     // a question mark in a circle
  Console,      // a console window with a prompt
  TwoFloppies,
  RedCross,
  Count
};

// The picture's file name (":/icons/<name>-<size>.png").
const char* PictureName(TPicture picture);

// A picture read only when it is first drawn, at the size drawn.
QIcon LoadPicture(const QString& name);
// The same with its sizes up to largest pixels only.
QIcon LoadPicture(const QString& name, int largest);
