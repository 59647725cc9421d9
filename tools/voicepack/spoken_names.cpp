/*
 * Pairs every text to be spoken with the key of its recording: a character code in one list, a
 * file name in the other. Both functions build a fresh vector from constant tables on each call,
 * so they share no changing state and can run in any order. Several texts are spelled by their
 * sound and not by the dictionary, so correcting the spelling can change what is heard.
 */
#include "spoken_names.h"

namespace {

// Indexed by letter minus 'A', so the order is fixed: index 22 is W, "dáblio". A missing entry
// would shift the names after it and leave a null pointer at the end, which must not be turned
// into a std::string; the compiler rejects only surplus entries.
const char* const letterNames[26] = {"á",  "bê",  "cê",    "dê",   "é",   "éfe",  "gê",  "agá",  "i",
                                     "jóta", "cá", "éle",   "ême",  "êne", "ó",    "pê",  "quê",  "érre",
                                     "ésse", "tê", "u",     "vê",   "dáblio", "xis", "ípsilon", "zê"};

// Same indexing as letterNames, used for the "_FON" snippets. Index 23 is X, written "écsrei" for
// its sound.
const char* const phoneticNames[26] = {"alfa",  "bravo",   "chárli", "delta",  "eco",     "fóxtrote", "golfe",
                                       "hotél", "índia",   "julieta", "quilo", "lima",    "máique",   "novembro",
                                       "óscar", "papa",    "quebéque", "romeu", "siérra", "tango",    "uniforme",
                                       "víctor", "uísque", "écsrei",  "iânqui", "zulu"};

// 32-126 apart from letters and digits.
const std::pair<int, const char*> signs[] = {
    {32, "espaço"},         {33, "exclamação"},        {34, "aspas"},           {35, "cerquilha"},
    {36, "cifrão"},         {37, "por cento"},         {38, "e comercial"},     {39, "apóstrofo"},
    {40, "abre parênteses"}, {41, "fecha parênteses"}, {42, "asterisco"},       {43, "mais"},
    {44, "vírgula"},        {45, "hífen"},             {46, "ponto"},           {47, "barra"},
    {58, "dois pontos"},    {59, "ponto e vírgula"},   {60, "menor que"},       {61, "igual"},
    {62, "maior que"},      {63, "interrogação"},      {64, "arroba"},          {91, "abre colchetes"},
    {92, "barra invertida"}, {93, "fecha colchetes"},  {94, "circunflexo"},     {95, "sublinhado"},
    {96, "acento grave"},   {123, "abre chaves"},      {124, "barra vertical"}, {125, "fecha chaves"},
    {126, "til"},
};

// 128-255 of Windows-1252 (129, 141, 143, 144 and 157 are undefined).
const std::pair<int, const char*> upperHalf[] = {
    {128, "euro"}, {130, "vírgula baixa"}, {131, "éfe cursivo"}, {132, "aspas baixas"}, {133, "reticências"},
    {134, "adaga"}, {135, "adaga dupla"}, {136, "circunflexo"}, {137, "por mil"}, {138, "ésse com caron"},
    {139, "aspa angular esquerda"}, {140, "ó e ligados"}, {142, "zê com caron"}, {145, "aspa simples esquerda"},
    {146, "aspa simples direita"}, {147, "aspas esquerdas"}, {148, "aspas direitas"}, {149, "marcador"},
    {150, "traço"}, {151, "travessão"}, {152, "til"}, {153, "marca registrada"}, {154, "ésse com caron"},
    {155, "aspa angular direita"}, {156, "ó e ligados"}, {158, "zê com caron"}, {159, "ípsilon com trema"},
    {160, "espaço"}, {161, "exclamação invertida"}, {162, "centavo"}, {163, "libra"}, {164, "moeda"},
    {165, "iene"}, {166, "barra interrompida"}, {167, "parágrafo"}, {168, "trema"}, {169, "copyright"},
    {170, "ordinal feminino"}, {171, "abre aspas angulares"}, {172, "negação"}, {173, "hífen"},
    {174, "registrado"}, {175, "mácron"}, {176, "grau"}, {177, "mais ou menos"}, {178, "ao quadrado"},
    {179, "ao cubo"}, {180, "acento agudo"}, {181, "micro"}, {182, "fim de parágrafo"}, {183, "ponto médio"},
    {184, "cedilha"}, {185, "sobrescrito um"}, {186, "ordinal masculino"}, {187, "fecha aspas angulares"},
    {188, "um quarto"}, {189, "um meio"}, {190, "três quartos"}, {191, "interrogação invertida"},
    {192, "á crase"}, {193, "á agudo"}, {194, "á circunflexo"}, {195, "á til"}, {196, "á trema"},
    {197, "á com anel"}, {198, "á e ligados"}, {199, "cê cedilha"}, {200, "é crase"}, {201, "é agudo"},
    {202, "ê circunflexo"}, {203, "é trema"}, {204, "i crase"}, {205, "i agudo"}, {206, "i circunflexo"},
    {207, "i trema"}, {208, "éd"}, {209, "êne til"}, {210, "ó crase"}, {211, "ó agudo"}, {212, "ô circunflexo"},
    {213, "ô til"}, {214, "ó trema"}, {215, "vezes"}, {216, "ó cortado"}, {217, "u crase"}, {218, "u agudo"},
    {219, "u circunflexo"}, {220, "u trema"}, {221, "ípsilon agudo"}, {222, "thorn"}, {223, "ésse duplo"},
    {247, "dividido por"}, {255, "ípsilon trema"},
};

// The index is the digit's value. SnippetTexts has its own entries for the same ten words, so a
// changed spelling has to be made in both places.
const char* const digits[10] = {"zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};

}  // namespace

// The result is grouped by table and not sorted by code, so an entry has to be found by its code
// and not by its position. For instance '0' (48) comes after '~' (126).
std::vector<std::pair<int, std::string>> CharacterNames() {
  std::vector<std::pair<int, std::string>> names;
  for (const auto& [code, name] : signs) names.emplace_back(code, name);
  for (int d = 0; d < 10; ++d) names.emplace_back('0' + d, digits[d]);
  // Both cases of a letter get the same text, so the name alone does not tell them apart: for l =
  // 2, codes 67 and 99 are both "cê".
  for (int l = 0; l < 26; ++l) {
    names.emplace_back('A' + l, letterNames[l]);
    names.emplace_back('a' + l, letterNames[l]);
  }
  // The second pass over this table adds 32 to the accented capitals, so 199 "cê cedilha" also
  // yields 231. Two codes must stay out of it because their sums have entries of their own: 215
  // (the multiplication sign) would give 247, the division sign, and 223 would give 255. Without
  // these limits the list would hold two names for one code.
  for (const auto& [code, name] : upperHalf) names.emplace_back(code, name);
  // The lower-case accented letters (224-254) share the capitals' names.
  for (const auto& [code, name] : upperHalf)
    if (code >= 192 && code <= 222 && code != 215) names.emplace_back(code + 32, name);
  // Holds 218 entries, each code once: 95 for 32-126 and 123 for the upper half. Code 127 has no
  // entry.
  return names;
}

// Keys are plain ASCII even where the text has accents, as in "_tres" for "três", and no two are
// equal even when case is ignored. A new key should keep to both rules, since each one names a
// file.
std::vector<std::pair<std::string, std::string>> SnippetTexts() {
  // Cutting a word to seven letters can make two keys collide: "dezesseis" and "dezessete" both
  // begin with "dezesse". The second therefore drops an s and becomes "_dezeset".
  std::vector<std::pair<std::string, std::string>> s = {
      // Number words (the key is "_" and at most 7 letters of the word).
      {"_zero", "zero"}, {"_um", "um"}, {"_uma", "uma"}, {"_dois", "dois"}, {"_duas", "duas"},
      {"_tres", "três"}, {"_quatro", "quatro"}, {"_cinco", "cinco"}, {"_seis", "seis"}, {"_sete", "sete"},
      {"_oito", "oito"}, {"_nove", "nove"}, {"_dez", "dez"}, {"_onze", "onze"}, {"_doze", "doze"},
      {"_treze", "treze"}, {"_quatorz", "quatorze"}, {"_quinze", "quinze"}, {"_dezesse", "dezesseis"},
      {"_dezeset", "dezessete"}, {"_dezoito", "dezoito"}, {"_dezenov", "dezenove"}, {"_vinte", "vinte"},
      {"_trinta", "trinta"}, {"_quarent", "quarenta"}, {"_cinquen", "cinquenta"}, {"_sessent", "sessenta"},
      {"_setenta", "setenta"}, {"_oitenta", "oitenta"}, {"_noventa", "noventa"}, {"_cem", "cem"},
      {"_cento", "cento"}, {"_duzento", "duzentos"}, {"_trezent", "trezentos"}, {"_quatroc", "quatrocentos"},
      {"_quinhen", "quinhentos"}, {"_seiscen", "seiscentos"}, {"_setecen", "setecentos"},
      {"_oitocen", "oitocentos"}, {"_novecen", "novecentos"}, {"_mil", "mil"}, {"_milhao", "milhão"},
      {"_milhoes", "milhões"}, {"_bilhao", "bilhão"}, {"_bilhoes", "bilhões"}, {"_trilhao", "trilhão"},
      {"_trilhoe", "trilhões"}, {"_e", "i"},  // the conjunction sounds as "i"
      // Time and date.
      {"_hora", "hora"}, {"_horas", "horas"}, {"_minuto", "minuto"}, {"_minutos", "minutos"},
      {"_Domingo", "domingo"}, {"_Segunda", "segunda"}, {"_Terca", "terça"}, {"_Quarta", "quarta"},
      {"_Quinta", "quinta"}, {"_Sexta", "sexta"}, {"_Sabado", "sábado"}, {"_primeir", "primeiro"},
      {"_de", "de"}, {"_Janeiro", "janeiro"}, {"_Feverei", "fevereiro"}, {"_Marco", "março"},
      {"_Abril", "abril"}, {"_Maio", "maio"}, {"_Junho", "junho"}, {"_Julho", "julho"}, {"_Agosto", "agosto"},
      {"_Setembr", "setembro"}, {"_Outubro", "outubro"}, {"_Novembr", "novembro"}, {"_Dezembr", "dezembro"},
      // Prompts of the speech front-end, the line editor and the file chooser.
      {"_MENOS", "menos"}, {"_DEL", "apagado"}, {"_VELOC", "velocidade"},
      {"_FALACI", "eco dos caracteres ligado"}, {"_FALDLG", "eco dos caracteres desligado"},
      {"_APFCPO", "apagado até o fim do campo"}, {"_APICPO", "apagado até o início do campo"},
      {"_CPOAPA", "campo apagado"}, {"_SEMBAT", "sem bateria"}, {"_SEMENER", "sem energia da tomada"},
      {"_BUSCAR", "buscar"}, {"_ACHEI", "achei"}, {"_NAOACH", "não achei"}, {"_unknown", "desconhecido"},
      {"_FON9", "tabulação"},
  };
  // The sum of a character and an int is an int, so to_string writes the decimal code and not the
  // letter: l = 0 gives "_FON65" and "_FON97", both saying "alfa". Numeric keys keep the two cases
  // apart even on a file system that ignores case, and follow the same pattern as "_FON9" in the
  // table above.
  for (int l = 0; l < 26; ++l) {
    s.emplace_back("_FON" + std::to_string('A' + l), phoneticNames[l]);
    s.emplace_back("_FON" + std::to_string('a' + l), phoneticNames[l]);
  }
  return s;
}
