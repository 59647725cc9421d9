#include "shell/compose_text.h"

#include "shell/compose_steps.h"
#include "shell/destination.h"

void ComposeText(std::string_view destination) {
  const std::string to = destination.empty() ? AskDestination() : std::string(destination);
  if (to.empty()) return;
  const TempFile note("TXT");
  if (!ComposeWriteNote(note)) return;
  ComposeSendAndReport(note.name, "", to);
}
