#pragma once
// Where the caret keys take the caret from a position in a document, and
// the indentation Enter carries over. Positions are 1-based; words are
// made of the bytes the highlighter counts as word characters in the
// line's state.

#include <string>

#include "editor/buffer_coord.h"
#include "editor/document.h"

// One character left or right; over a line's end to the next or previous
// line.
TBufferCoord LeftOf(const TDocument& doc, TBufferCoord p);
TBufferCoord RightOf(const TDocument& doc, TBufferCoord p);
// Ctrl+Left: back over non-word bytes, then to the start of the word
// before; from a line's start to the end of the line before.
TBufferCoord WordLeftOf(const TDocument& doc, TBufferCoord p);
// Ctrl+Right: past the rest of the word, then to the start of the next;
// from a line's end to the start of the next line.
TBufferCoord WordRightOf(const TDocument& doc, TBufferCoord p);
// Past the blanks and punctuation and then the word that follows, or to
// the next line's start from a line's end (Ctrl+Delete's reach).
TBufferCoord WordEndRightOf(const TDocument& doc, TBufferCoord p);
// End. Enhanced, it stops first before the blanks that end the line, and
// goes to the true end from there.
TBufferCoord LineEndOf(const TDocument& doc, TBufferCoord p, bool enhanced);
// The blanks that start the nearest non-empty line at or above the caret,
// only as far as the caret when that is the caret's own line.
std::string IndentAbove(const TDocument& doc, TBufferCoord caret);
