#include "message_fixture.h"

#include <fstream>
#include <iterator>

#include "platform/base64.h"

std::string MessageFileText(const std::string& from, const std::string& to,
                        const std::vector<std::string>& noteLines, const std::string& sound,
                        bool received) {
  std::string text;
  auto line = [&](const std::string& l) { text += l + "\r\n"; };
  if (!received) {
    line("MAIL FROM:<me@example.org>");
    line("RCPT TO:<" + to + ">");
    line("DATA");
  } else {
    line("Return-Path: <x@example.org>");
  }
  line("MIME-Version: 1.0");
  line("X-Mailer: Folimo v.1.0");
  line("From: " + from);
  line("To: " + to);
  line("Content-Type: multipart/mixed; boundary=4242");
  line("");
  if (!noteLines.empty()) {
    line("--4242");
    line("Content-Type: text/plain; charset=ISO-8859-1");
    line("Content-Transfer-Encoding: quoted-printable");
    line("");
    for (const std::string& note : noteLines) line(note);
  }
  if (!sound.empty()) {
    line("--4242");
    line("Content-Type: audio/mpeg; name=\"folimo.mp3\"");
    line("Content-Disposition: attachment; filename=\"folimo.mp3\"");
    line("Content-Transfer-Encoding: base64");
    line("");
    const std::string encoded = Base64EncodeText(sound);
    for (std::size_t at = 0; at < encoded.size(); at += 64) line(encoded.substr(at, 64));
  }
  line("--4242--");
  if (received) line(".");
  return text;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string SampleSound() {
  std::string bytes;
  for (int round = 0; round < 2; ++round) {
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  }
  return bytes;
}
