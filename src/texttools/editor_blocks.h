#pragma once
// The paragraph editor's block command (after Ctrl+B): a letter marks the start or the end of a
// block of lines, marks all or nothing, copies or moves the block to the current line, saves it
// to a file or reads a file into the text as the new block.

#include "texttools/editor_prompt.h"
#include "texttools/paragraph_text.h"

// Says "Bloco", reads the letter and acts on the lines and the block; an unknown letter makes it
// list the valid ones. current is the current line (it is not moved).
void EditorBlockCommand(TextLines& lines, int current, LineBlock& block, const PromptPlace& place);
