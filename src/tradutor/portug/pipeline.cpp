/*
 * Chains the text stages of the voice into single calls and loads or releases the tables they
 * read. PortugLoad has to succeed first, as the stages work on tables held in their own modules.
 * Text flows through PortugPhonemes, on which both PortugScore and PortugWordPhonemes build.
 */
#include "tradutor/portug/pipeline.h"

#include "tradutor/portug/exceptions.h"
#include "tradutor/portug/latin1.h"
#include "tradutor/portug/preprocess.h"
#include "tradutor/portug/prosody.h"
#include "tradutor/portug/rules.h"
#include "tradutor/portug/stress.h"

using portug::Latin1;

namespace {
constexpr Latin1 DatabaseError = u8"Erro na base de dados de português";
constexpr Latin1 AbbreviationError = u8"Erro no arquivo de abreviaturas";
constexpr Latin1 ProsodyError = u8"Erro no arquivo de prosódia";
}  // namespace

std::string_view PortugDefaultFolder() { return "\\kalimu\\doraltts\\"; }

std::string PortugLoad(std::string_view folder, std::string_view base) {
  std::string prefix(folder);
  // An empty folder gets no separator, so the base name stays a relative one.
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  prefix += base;
  RulesDiscard();
  // The first failure ends the load and picks the message; tables loaded before it stay filled
  // until PortugDiscard or another load.
  if (!RulesLoad(prefix + ".nrl") || !ExceptionsLoad(prefix + ".exc")) return DatabaseError.str();
  if (!AbbreviationsLoad(prefix + ".abr")) return AbbreviationError.str();
  if (!ProsodyLoad(prefix + ".pro")) return ProsodyError.str();
  return {};
}

void PortugDiscard() {
  RulesDiscard();
  ExceptionsDiscard();
  AbbreviationsDiscard();
  ProsodyDiscard();
  DiphoneListDiscard();
}

std::vector<std::string> PortugPhonemes(std::string_view text) {
  // Runs from the inside out: preprocessing, tokens, intonation, transcription.
  return TranscribeTokens(AssignIntonation(TokeniseText(TextPreprocess(text)), true));
}

std::vector<std::string> PortugScore(std::string_view text, double durationFactor,
                                     double pitchFactor) {
  return TimeAndPitch(PortugPhonemes(text), durationFactor, pitchFactor);
}

std::string PortugWordPhonemes(std::string_view word) {
  std::string out;
  for (const std::string& line : PortugPhonemes(word)) {
    if (line.empty() || line[0] == ';' || line[0] == '_') continue;
    std::string_view phone = line;
    bool stressed = false;
    // The marks may stand in any number and order before the name; only ">" means stress, so ">a"
    // comes out as "'a".
    while (!phone.empty() && (phone[0] == '>' || phone[0] == static_cast<char>(168))) {
      stressed = stressed || phone[0] == '>';
      phone.remove_prefix(1);
    }
    if (phone.empty() || phone[0] == '_') continue;
    if (!out.empty()) out += ' ';
    if (stressed) out += '\'';
    out += phone;
  }
  return out;
}
