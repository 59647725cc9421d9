/*
 * Writes paragraphs to and reads lines from files named as the user typed them, turning each name
 * into a native path first and each failed read into a result that EditorReadFailureText words for
 * the user.
 */
#include "texttools/editor_files.h"

#include "platform/files.h"
#include "platform/paths.h"

bool EditorWriteParagraphs(std::string_view name, const TextLines& paragraphs) {
  return FileReplaceContents(NativePath(name), FileText(paragraphs));
}

EditorReadResult EditorReadLines(std::string_view name, TextLines& lines) {
  std::string content;
  switch (FileReadContents(NativeReadPath(name), EditorFileLimit, content)) {
    case FileReadResult::Read: break;
    case FileReadResult::TooLarge: return EditorReadResult::TooLarge;
    case FileReadResult::Missing:
    case FileReadResult::Unreadable: return EditorReadResult::Unreadable;
  }
  // Checked before lines is assigned, so a failed read of any kind leaves the caller's lines as
  // they were.
  if (content.find('\0') != std::string::npos) return EditorReadResult::NotText;
  lines = SplitTextLines(content);
  return EditorReadResult::Read;
}

std::string_view EditorReadFailureText(EditorReadResult result) {
  switch (result) {
    case EditorReadResult::TooLarge: return "Arquivo grande demais, aperte enter";
    case EditorReadResult::NotText: return "Arquivo não é texto, aperte enter";
    default: return "Erro de leitura, aperte enter";
  }
}
