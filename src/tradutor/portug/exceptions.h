#pragma once
// Exception dictionary of the Portuguese voice: words the rules would get wrong,
// with a respelling the rules read right. Plural and verb endings in S and M are stripped and
// retried, so one entry serves several forms.

#include <string>
#include <string_view>

// Empties the table, reads the ".exc" file (lines WORD=RESPELLING|comment, upper-cased) and
// sorts it; false, with an empty table, when the file cannot be opened. At most 15000 entries,
// the first of a word kept; what is skipped goes to the load trace in one line.
bool ExceptionsLoad(std::string_view path);
void ExceptionsDiscard();
int ExceptionCount();
// Replaces word (upper case) by its respelling, keeping the stripped S and M endings.
void ExceptionApply(std::string& word);
