#pragma once
// The paragraph editor's two long spoken passages: reading the text on from a line, paragraph
// by paragraph, until a key is pressed; and the spoken help. Both write into the current text
// window (the editor's rectangle) and leave redrawing to the editor.

#include "texttools/paragraph_text.h"

// Reads from line `from` to the end, each paragraph spoken whole as soon as its lines have been
// written. A key stops it and stays queued. Answers the last line written when a key stopped it, or -1
// when it ran past the end (after three beeps and "Fim de leitura").
int EditorReadOn(const TextLines& lines, int from, int width);

// The four help pages, each written and spoken wrapped to the width and followed by a wait for a
// key; Esc skips the rest.
void EditorHelp(int width);
