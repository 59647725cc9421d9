// Fetches the program's messages from a POP3 mailbox into a folder as the monitor does, pass
// after pass (connect over TLS, log in, scan, quit) without the pause between passes, until
// the given number of messages is stored: for timing as a whole process beside another client.
//   bench_pop3_fetch FOLDER HOST TLS_PORT LOGIN PASSWORD COUNT
// The server's certificate is checked against SSL_CERT_FILE. Exit status 0 when COUNT
// messages were stored.
#include <cstdlib>
#include <iostream>

#include "mail/channel.h"
#include "mail/pop3.h"
#include "platform/folder_index.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: bench_pop3_fetch FOLDER HOST TLS_PORT LOGIN PASSWORD COUNT\n";
    return 2;
  }
  Account account;
  account.popHost = argv[2];
  account.popPort = std::atoi(argv[3]);
  account.popTls = true;
  account.login = argv[4];
  account.password = argv[5];
  const long wanted = std::atol(argv[6]);
  if (!ChangeDirectory(argv[1]) || !NetStartup()) return 1;
  FolderIndexStart();  // as the program does at its start: a new name costs no reading of the folder
  long stored = 0;
  for (bool progress = true; progress && stored < wanted;) {
    const long before = stored;
    if (!PopConnect(account) || !PopLogin(account)) break;
    ScanMailbox([&stored] { ++stored; });
    PopQuit();
    progress = stored > before;
  }
  FolderIndexFinish();
  NetCleanup();
  if (stored != wanted) std::cerr << "stored " << stored << " of " << wanted << "\n";
  return stored == wanted ? 0 : 1;
}
