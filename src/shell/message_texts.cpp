#include "shell/message_texts.h"

#include <array>
#include <cstddef>

namespace {

// The texts are written here in UTF-8 for reading and turned into Windows-1252 bytes by the
// compiler; a character outside Latin-1 stops the build.
constexpr std::size_t TextCapacity = 72;

struct Text {
  char bytes[TextCapacity]{};
  std::size_t size = 0;

  consteval Text(const char8_t* utf8) {
    for (std::size_t i = 0; utf8[i] != 0; ++i) {
      unsigned lead = utf8[i];
      unsigned code = lead;
      if (lead >= 0x80) {
        if ((lead & 0xE0) != 0xC0 || (utf8[i + 1] & 0xC0) != 0x80) throw "not Latin-1";
        code = ((lead & 0x1F) << 6) | (utf8[++i] & 0x3F);
        if (code < 0xA0) throw "not printable Latin-1";
      }
      if (size + 1 >= TextCapacity) throw "catalogue text too long";
      bytes[size++] = static_cast<char>(code);
    }
  }
  std::string_view view() const { return {bytes, size}; }
};

struct Entry {
  std::string_view key;
  Text text;
};

constexpr std::array Catalogue{
    // Main menu, start and end.
    Entry{"FLINIC", u8"Folimo Kel - versão "},
    Entry{"FLUSUATU", u8"Usuário atual: "},
    Entry{"FLOPCAO", u8"Opção de folimo: "},
    Entry{"FLOPINV", u8"Opção inválida, F1 ajuda."},
    Entry{"FLOPSAO", u8"As opções são:"},
    Entry{"FLOP_R", u8"R - enviar um folimo falado"},
    Entry{"FLOP_T", u8"T - enviar um folimo textual"},
    Entry{"FLOP_F", u8"F - folhear folimos"},
    Entry{"FLOP_M", u8"M - monitorar folimos"},
    Entry{"FLOP_Q", u8"Q - mostra quantos folimos"},
    Entry{"FLOP_C", u8"C - configurações"},
    Entry{"FLOP_ESC", u8"ESC - terminar"},
    Entry{"FLCNFFIM", u8"Confirma fim? "},
    Entry{"FLDEBUGL", u8"Debug ligado"},
    Entry{"FLDEBUGD", u8"Debug desligado"},
    Entry{"FLERRCOM", u8"Não consegui ativar o sistema de comunicação do micro."},
    Entry{"FLDIRNAO", u8"Diretório de folimos não está configurado ou não existe."},
    Entry{"FLDIRCRI", u8"Diretório de folimos criado."},
    Entry{"FLENVPEN", u8"Tentando enviar folimos pendentes"},
    Entry{"FLHAPEND", u8" folimos pendentes para envio"},
    Entry{"FLFIM", u8"Fim do Folimo Kel"},
    // Shared answers.
    Entry{"FLOK", u8"Ok"},
    Entry{"FLAPTENT", u8"Aperte enter..."},
    Entry{"FLDESIST", u8"Desistiu..."},
    // Settings and volume test.
    Entry{"FLOPCCNF", u8"Qual a opção de configurações? "},
    Entry{"FLCF_C", u8"C - configurar usuário"},
    Entry{"FLCF_M", u8"M - Medir o volume do áudio de gravação"},
    // Not in the original catalogue: how much punctuation the voice names.
    Entry{"FLCF_P", u8"P - nível de pontuação"},
    // Not in the original catalogue: the sign-in by address, its questions, what it says will
    // happen, and how many characters of a pasted password arrived.
    Entry{"FLCF_E", u8"E - entrar na conta pelo endereço"},
    Entry{"FLENTEND", u8"Qual é o seu endereço de e-mail? "},
    Entry{"FLENDINV", u8"Esse endereço não serve: ele precisa de um nome, uma @ e um domínio."},
    Entry{"FLSEMPRV", u8"Não encontrei esse provedor; vamos configurar à mão."},
    Entry{"FLPRVENC", u8"Encontrei o provedor "},
    Entry{"FLVAIPRE", u8"Vou preencher os servidores dele e pedir a sua senha."},
    Entry{"FLVAIAPP", u8"Ele pede uma senha de app: vou abrir a página onde você a cria."},
    Entry{"FLSEMPOP", u8"Ele não tem POP3: o envio vai funcionar, o recebimento não."},
    Entry{"FLOAUIND", u8"A entrada com OAuth deste provedor não está disponível nesta versão."},
    Entry{"FLOAUSEM", u8"Use uma conta de outro provedor, ou a opção C se a sua aceitar senha."},
    Entry{"FLABRPAG", u8"Tecle Enter para abrir a página, ou Esc para desistir. "},
    Entry{"FLCOLSEN", u8"Cole a senha de app e tecle Enter: "},
    Entry{"FLVOLTOU", u8"Falta colar a senha de app e teclar Enter; Esc desiste."},
    Entry{"FLCHEGOU", u8" caracteres chegaram."},
    Entry{"FLCHEGO1", u8" caractere chegou."},
    Entry{"FLNIVPON", u8"Nível de pontuação: "},
    Entry{"FLPONNEN", u8"nenhuma"},
    Entry{"FLPONALG", u8"alguma"},
    Entry{"FLPONMAI", u8"maioria"},
    Entry{"FLPONTOD", u8"toda"},
    Entry{"FLPGCART", u8"Pega a configuração atual do lupineta? "},
    Entry{"FLUSUARI", u8"Nome do usuário"},
    Entry{"FLENDUSU", u8"E-mail"},
    Entry{"FLCONTA", u8"Conta no servidor"},
    Entry{"FLHPOP3", u8"Servidor POP3"},
    Entry{"FLPORPOP", u8"Porta POP3"},
    Entry{"FLPOPSSL", u8"POP3 com segurança?"},
    Entry{"FLHSMTP", u8"Servidor SMTP"},
    Entry{"FLPORSMTP", u8"Porta SMTP"},
    Entry{"FLSMTPSEN", u8"SMTP utiliza senha?"},
    Entry{"FLSMTPSSL", u8"SMTP com segurança?"},
    Entry{"FLSMTPTLS", u8"SMTP com TLS?"},
    Entry{"FLDIRREC", u8"Diretório de folimos"},
    Entry{"FLINFSEN", u8"Informe a senha: "},
    Entry{"FLFIMCNF", u8"Fim da configuração"},
    Entry{"FLMEDVOL", u8"Medindo o volume do áudio gravado."},
    Entry{"FLFALE", u8"Fale uma frase longa ao microfone."},
    Entry{"FLVOLUME", u8"Volume: "},
    Entry{"FLPORCEN", u8" por cento."},
    Entry{"FLMUIBAI", u8"Está muito baixo."},
    Entry{"FLMUIALT", u8"Está estourando."},
    Entry{"FLPROBLM", u8"Problema no dispositivo de gravação, erro número:"},
    // Compose and send.
    Entry{"FLINFDST", u8"Informe o email do destinatário ou use as setas:"},
    Entry{"FLENTINI", u8"Aperte Enter para gravar, Enter de novo termina."},
    Entry{"FLESCUTA", u8"Quer escutar o folimo? "},
    Entry{"FLGRVCAN", u8"Gravação cancelada."},
    Entry{"FLPRBMP3", u8"Problema ao converter para MP3, código: "},
    // Not in the original catalogue: an aliases list without entries, a recording too short to
    // make one MP3 frame.
    Entry{"FLSEMAPE", u8"Nenhum apelido encontrado."},
    Entry{"FLGRVCUR", u8"Gravação curta demais, nada foi enviado."},
    // Not in the original catalogue: the server did not confirm the end of a message.
    Entry{"FLNAOCNF", u8"O servidor não confirmou o recebimento do folimo."},
    // Not in the original catalogue: the server took the folimo but its file keeps the pending
    // name (a rename that failed); it will not be sent again.
    Entry{"FLNMARCA", u8"O folimo foi enviado, mas não consegui marcar o arquivo como enviado."},
    // Not in the original catalogue: each way a send can fail, that the message stays pending,
    // and what a long wait on the server waits for (Esc cuts it).
    Entry{"FLERRTLS", u8"Não consegui uma conexão segura com o servidor."},
    Entry{"FLRECREM", u8"O servidor recusou o remetente."},
    Entry{"FLRECDST", u8"O servidor recusou o destinatário:"},
    Entry{"FLRECFOL", u8"O servidor recusou o folimo."},
    Entry{"FLINTERR", u8"Espera interrompida."},
    Entry{"FLCONTPE", u8"O folimo continua pendente e será enviado depois."},
    Entry{"FLAGUSRV", u8"Aguardando o servidor. Esc interrompe."},
    Entry{"FLAGCONF", u8"Aguardando o servidor confirmar o envio. Esc interrompe."},
    Entry{"FLAGRTXT", u8"Deseja agregar uma anotação escrita? "},
    Entry{"FLDIGTXT", u8"Digite o texto a enviar"},
    Entry{"FLFIMESC", u8"Ao final tecle ESC"},
    Entry{"FLCNFENV", u8"Confirma envio? "},
    Entry{"FLENVIAN", u8"Enviando..."},
    Entry{"FLENVIAD", u8"Folimo enviado."},
    Entry{"FLNENVIA", u8"Folimo não foi enviado."},
    Entry{"FLERRCON", u8"Erro de conexão com servidor"},
    Entry{"FLERRLGN", u8"Erro no login com o servidor"},
    Entry{"LPSRVNGO", u8"Servidor não gostou dessa conexão, ele mandou esta mensagem:"},
    // Mailbox monitor.
    Entry{"FLMONIT", u8"Monitorando..."},
    Entry{"FLSRVNAO", u8"Servidor de folimos não está operacional"},
    Entry{"FLERRCNT", u8"Erro ao fazer login na sua conta."},
    Entry{"FLERRPOP", u8"Problemas no servidor, veja mensagem:"},
    // Count, browse and the actions on one message.
    Entry{"FLEXISTM", u8"Existem:"},
    Entry{"FLNAOLID", u8" folimos não lidos, "},
    Entry{"FLPENDEN", u8" pendentes, "},
    Entry{"FLENVIDO", u8" enviados, "},
    Entry{"FLLIDOS", u8" lidos, "},
    Entry{"FLMSGTOT", u8" no total."},
    Entry{"FLOPFOL", u8"O que deseja folhear? "},
    Entry{"FLFOLTOD", u8"T - folhear Todos"},
    Entry{"FLFOLNAO", u8"N - folhear Não lidas"},
    Entry{"FLFOLIND", u8"I - folhear Individualmente"},
    Entry{"FLFOLENV", u8"E - folhear folimos Enviados"},
    Entry{"FLFOLPEN", u8"P - folhear folimos Pendentes"},
    Entry{"FLINFNOM", u8"Informe algumas letras do nome ou e-mail"},
    Entry{"FLFOLHEN", u8"Folheando..."},
    Entry{"FLCFOLHE", u8"Continue folheando..."},
    // Only ever played as a recording; its text is the same as FLCFOLHE.
    Entry{"FLCNTFOL", u8"Continue folheando..."},
    Entry{"FLFLEREC", u8"L - le Folimo"},
    Entry{"FLFTEXTO", u8"T - editora o Texto do folimo"},
    Entry{"FLFAPAGA", u8"A - Apaga o folimo"},
    Entry{"FLRESPON", u8"R - Responde ao folimo"},
    Entry{"FLSALVAS", u8"S - Salva o som do folimo"},
    Entry{"FLORDENA", u8"O - Ordena por nome ou por data"},
    Entry{"FLORDNOM", u8"Por nome."},
    Entry{"FLORDDAT", u8"Mais novos primeiro."},
    Entry{"FLLISVAZ", u8"Nenhum folimo."},
    Entry{"FLUMFOLI", u8"Um folimo."},
    Entry{"FLNFOLIM", u8" folimos."},
    Entry{"FLFEDESC", u8"Ao final da edição, tecle ESC"},
    Entry{"FLCNFREM", u8"Confirma remoção? "},
    Entry{"FLREMOVI", u8"Arquivo removido: "},
    Entry{"FLNREMOV", u8"Arquivo não removido: "},
    Entry{"FLRESPA", u8"Respondendo ao folimo de"},
    Entry{"FLFALGRV", u8"Vai responder como fala gravada? "},
    Entry{"FLQNOMEC", u8"Informe o nome do arquivo MP3 destino:"},
    Entry{"FLERRGRV", u8"Erro de gravação de arquivo."},
    Entry{"FLSEMAUD", u8"O folimo original não continha áudio."},
    Entry{"FLERRLER", u8"Não consegui ler o arquivo do folimo."},
    Entry{"FLSOMINV", u8"O som do folimo está danificado."},
    Entry{"FLSEMPRG", u8"Não consegui iniciar o programa que toca o som."},
    Entry{"FLJAEXIS", u8"Esse arquivo já existe. Substitui? "},
};

consteval bool keysAreUnique() {
  for (std::size_t i = 0; i < Catalogue.size(); ++i) {
    for (std::size_t j = i + 1; j < Catalogue.size(); ++j) {
      if (Catalogue[i].key == Catalogue[j].key) return false;
    }
  }
  return true;
}
static_assert(keysAreUnique());

}  // namespace

std::string MessageText(std::string_view key) {
  for (const Entry& entry : Catalogue) {
    if (entry.key == key) return std::string(entry.text.view());
  }
  return "--> Mensagem inv\xE1lida: " + std::string(key);
}

std::vector<std::string_view> MessageKeys() {
  std::vector<std::string_view> keys;
  keys.reserve(Catalogue.size());
  for (const Entry& entry : Catalogue) keys.push_back(entry.key);
  return keys;
}
