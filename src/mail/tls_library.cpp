/*
 * Binds OpenSSL's two libraries at run time and gives the rest of the program plain functions to
 * call into them. Two macro lists of entry points generate both the Entries structure and the
 * lookup tables that fill it, so field and exported name cannot drift apart. A wrapper asks
 * entry() for its pointer, which loads the libraries on first use, then calls it or answers a
 * fixed value when it is null. Loading, unloading, choosing files and reading the paths are
 * serialized by bindingLock, while the wrappers read entries without it once loaded is true.
 * Unloading therefore has to wait until no wrapper call is running and the sessions and contexts
 * have been freed.
 */
#include "mail/tls_library.h"

#include <atomic>
#include <cstring>
#include <cassert>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/dynlib.h"

namespace {

// Objects of the libraries that only appear in entry points which are resolved, not called.
struct X509;
struct X509Name;
struct EvpPkey;
struct EvpMd;
struct Bio;
struct BioMethod;
struct Pkcs12;
struct Rsa;
struct Asn1Time;
struct Asn1Integer;
struct Stack;
struct SslCipher;
using PasswordCallback = int (*)(char*, int, int, void*);
using VerifyCallback = int (*)(int, void*);
using LockingCallback = void (*)(int, int, const char*, int);
using DesBlock = unsigned char[8];

// Entry points of the TLS library, in the order they are resolved.
#define TLS_SSL_SYMBOLS(X)                                                                   \
  X(int, SSL_get_error, (const SslSession*, int))                                            \
  X(int, SSL_library_init, ())                                                               \
  X(void, SSL_load_error_strings, ())                                                        \
  X(int, SSL_CTX_set_cipher_list, (SslContext*, const char*))                                \
  X(SslContext*, SSL_CTX_new, (const SslMethod*))                                            \
  X(void, SSL_CTX_free, (SslContext*))                                                       \
  X(int, SSL_set_fd, (SslSession*, int))                                                     \
  X(const SslMethod*, SSLv2_method, ())                                                      \
  X(const SslMethod*, SSLv3_method, ())                                                      \
  X(const SslMethod*, TLSv1_method, ())                                                      \
  X(const SslMethod*, TLSv1_1_method, ())                                                    \
  X(const SslMethod*, TLSv1_2_method, ())                                                    \
  X(const SslMethod*, SSLv23_method, ())                                                     \
  X(const SslMethod*, TLS_method, ())                                                        \
  X(int, SSL_CTX_use_PrivateKey, (SslContext*, EvpPkey*))                                    \
  X(int, SSL_CTX_use_PrivateKey_ASN1, (int, SslContext*, const unsigned char*, long))        \
  X(int, SSL_CTX_use_RSAPrivateKey_file, (SslContext*, const char*, int))                    \
  X(int, SSL_CTX_use_certificate, (SslContext*, X509*))                                      \
  X(int, SSL_CTX_use_certificate_ASN1, (SslContext*, int, const unsigned char*))             \
  X(int, SSL_CTX_use_certificate_file, (SslContext*, const char*, int))                      \
  X(int, SSL_CTX_use_certificate_chain_file, (SslContext*, const char*))                     \
  X(int, SSL_CTX_check_private_key, (const SslContext*))                                     \
  X(void, SSL_CTX_set_default_passwd_cb, (SslContext*, PasswordCallback))                    \
  X(void, SSL_CTX_set_default_passwd_cb_userdata, (SslContext*, void*))                      \
  X(int, SSL_CTX_load_verify_locations, (SslContext*, const char*, const char*))             \
  X(long, SSL_CTX_ctrl, (SslContext*, int, long, void*))                                     \
  X(SslSession*, SSL_new, (SslContext*))                                                     \
  X(void, SSL_free, (SslSession*))                                                           \
  X(int, SSL_accept, (SslSession*))                                                          \
  X(int, SSL_connect, (SslSession*))                                                         \
  X(int, SSL_shutdown, (SslSession*))                                                        \
  X(int, SSL_read, (SslSession*, void*, int))                                                \
  X(int, SSL_peek, (SslSession*, void*, int))                                                \
  X(int, SSL_write, (SslSession*, const void*, int))                                         \
  X(int, SSL_pending, (const SslSession*))                                                   \
  X(X509*, SSL_get_peer_certificate, (const SslSession*))                                    \
  X(const char*, SSL_get_version, (const SslSession*))                                       \
  X(void, SSL_CTX_set_verify, (SslContext*, int, VerifyCallback))                            \
  X(const SslCipher*, SSL_get_current_cipher, (const SslSession*))                           \
  X(const char*, SSL_CIPHER_get_name, (const SslCipher*))                                    \
  X(int, SSL_CIPHER_get_bits, (const SslCipher*, int*))                                      \
  X(long, SSL_get_verify_result, (const SslSession*))                                        \
  X(long, SSL_ctrl, (SslSession*, int, long, void*))                                         \
  /* the trust store and the host name check of the server's certificate */                  \
  X(int, SSL_CTX_set_default_verify_paths, (SslContext*))                                    \
  X(int, SSL_set1_host, (SslSession*, const char*))

// Entry points of the crypto library.
#define TLS_CRYPTO_SYMBOLS(X)                                                                \
  X(X509*, X509_new, ())                                                                     \
  X(void, X509_free, (X509*))                                                                \
  X(char*, X509_NAME_oneline, (const X509Name*, char*, int))                                 \
  X(X509Name*, X509_get_subject_name, (const X509*))                                         \
  X(X509Name*, X509_get_issuer_name, (const X509*))                                          \
  X(unsigned long, X509_NAME_hash, (X509Name*))                                              \
  X(int, X509_digest, (const X509*, const EvpMd*, unsigned char*, unsigned int*))            \
  X(int, X509_print, (Bio*, X509*))                                                          \
  X(int, X509_set_version, (X509*, long))                                                    \
  X(int, X509_set_pubkey, (X509*, EvpPkey*))                                                 \
  X(int, X509_set_issuer_name, (X509*, const X509Name*))                                     \
  X(int, X509_NAME_add_entry_by_txt,                                                         \
    (X509Name*, const char*, int, const unsigned char*, int, int, int))                      \
  X(int, X509_sign, (X509*, EvpPkey*, const EvpMd*))                                         \
  X(Asn1Time*, X509_gmtime_adj, (Asn1Time*, long))                                           \
  X(int, X509_set_notBefore, (X509*, const Asn1Time*))                                       \
  X(int, X509_set_notAfter, (X509*, const Asn1Time*))                                        \
  X(Asn1Integer*, X509_get_serialNumber, (X509*))                                            \
  X(EvpPkey*, EVP_PKEY_new, ())                                                              \
  X(void, EVP_PKEY_free, (EvpPkey*))                                                         \
  X(int, EVP_PKEY_assign, (EvpPkey*, int, void*))                                            \
  X(void, EVP_cleanup, ())                                                                   \
  X(const EvpMd*, EVP_get_digestbyname, (const char*))                                       \
  X(const char*, SSLeay_version, (int))                                                      \
  X(void, ERR_error_string_n, (unsigned long, char*, std::size_t))                           \
  X(unsigned long, ERR_get_error, ())                                                        \
  X(void, ERR_clear_error, ())                                                               \
  X(void, ERR_free_strings, ())                                                              \
  X(void, ERR_remove_state, (unsigned long))                                                 \
  X(void, OPENSSL_add_all_algorithms_noconf, ())                                             \
  X(void, CRYPTO_cleanup_all_ex_data, ())                                                    \
  X(void, RAND_screen, ())                                                                   \
  X(Bio*, BIO_new, (const BioMethod*))                                                       \
  X(void, BIO_free_all, (Bio*))                                                              \
  X(const BioMethod*, BIO_s_mem, ())                                                         \
  X(std::size_t, BIO_ctrl_pending, (Bio*))                                                   \
  X(int, BIO_read, (Bio*, void*, int))                                                       \
  X(int, BIO_write, (Bio*, const void*, int))                                                \
  X(Pkcs12*, d2i_PKCS12_bio, (Bio*, Pkcs12**))                                               \
  X(int, PKCS12_parse, (Pkcs12*, const char*, EvpPkey**, X509**, Stack**))                   \
  X(void, PKCS12_free, (Pkcs12*))                                                            \
  X(Rsa*, RSA_generate_key, (int, unsigned long, void (*)(int, int, void*), void*))          \
  X(Asn1Time*, ASN1_UTCTIME_new, ())                                                         \
  X(void, ASN1_UTCTIME_free, (Asn1Time*))                                                    \
  X(int, ASN1_INTEGER_set, (Asn1Integer*, long))                                             \
  X(long, ASN1_INTEGER_get, (const Asn1Integer*))                                            \
  X(int, i2d_X509_bio, (Bio*, const X509*))                                                  \
  X(X509*, d2i_X509_bio, (Bio*, X509**))                                                     \
  X(X509*, PEM_read_bio_X509, (Bio*, X509**, PasswordCallback, void*))                       \
  X(void, SK_X509_POP_FREE, (Stack*, void (*)(X509*)))                                       \
  X(int, i2d_PrivateKey_bio, (Bio*, const EvpPkey*))                                         \
  X(void, DES_set_odd_parity, (DesBlock*))                                                   \
  X(int, DES_set_key_checked, (const DesBlock*, void*))                                      \
  X(void, DES_ecb_encrypt, (const DesBlock*, DesBlock*, void*, int))                         \
  X(int, CRYPTO_num_locks, ())                                                               \
  X(void, CRYPTO_set_locking_callback, (LockingCallback))

// One function pointer per name in the two lists. Adding a line to a list creates the field here
// and its lookup row below, but the name has to stand in the list of the library that exports it,
// because each list is resolved against its own library.
struct Entries {
  TLS_SSL_SYMBOLS(DYNLIB_FIELD)
  TLS_CRYPTO_SYMBOLS(DYNLIB_FIELD)
};
// Filled and emptied through the symbol tables below, which hold the addresses of its fields, so
// it has to stay one fixed object.
Entries entries;

// Pairs the exported name as text with the address of the field that receives it: SSL_new becomes
// {"SSL_new", &entries.SSL_new}.
#define TLS_SYMBOL(result, name, params) DynSymbol{#name, &entries.name},
const DynSymbol sslSymbols[] = {TLS_SSL_SYMBOLS(TLS_SYMBOL)};
const DynSymbol cryptoSymbols[] = {TLS_CRYPTO_SYMBOLS(TLS_SYMBOL)};
#undef TLS_SYMBOL

struct FilePair {
  std::string crypto, ssl;
};
// OpenSSL 3 first, then 1.1, then whatever the unversioned development names point at. The
// two files of a pair belong together: a TLS library always needs its own crypto library.
const std::vector<FilePair> systemFiles = {
    {"libcrypto.so.3", "libssl.so.3"}, {"libcrypto.so.1.1", "libssl.so.1.1"}, {"libcrypto.so", "libssl.so"}};
// Tried in order by loadLocked() until one pair opens. Initialized from systemFiles, which
// therefore has to be defined above it.
std::vector<FilePair> candidates = systemFiles;

// Guards candidates, the two handles, the two paths and the filling and emptying of entries. It is
// not recursive, so code that holds it must not call a function that takes it again.
std::mutex bindingLock;
// True only while entries is ready for use. It is atomic because TlsLibraryLoad() and
// TlsLibraryLoaded() read it without the lock.
std::atomic<bool> loaded{false};
DynLib* cryptoLibrary = nullptr;
DynLib* sslLibrary = nullptr;
std::string cryptoPath, sslPath;
// Locks handed to libraries that ask the application for their thread safety.
std::unique_ptr<std::mutex[]> libraryLocks;

// Called by the library itself, possibly from several threads. Only the lowest bit of mode is
// looked at: mode 9 has it set and locks, mode 10 does not and unlocks. Requests for shared
// reading thus get the same exclusive mutex as those for writing.
void lockingCallback(int mode, int number, const char*, int) {
  if (mode & 1)
    libraryLocks[number].lock();
  else
    libraryLocks[number].unlock();
}

// Opens both files or leaves both handles null. The crypto library goes first because the TLS
// library depends on it. If libcrypto.so.3 opens but libssl.so.3 does not, the crypto handle is
// closed again, so the next pair is never mixed with a leftover from this one.
bool openPair(const FilePair& files) {
  cryptoLibrary = DynLibOpen(files.crypto);
  sslLibrary = cryptoLibrary ? DynLibOpen(files.ssl) : nullptr;
  if (cryptoLibrary && sslLibrary) return true;
  DynLibClose(cryptoLibrary);
  cryptoLibrary = nullptr;
  return false;
}

// Needs bindingLock held and loaded still false. When no pair opens it returns with nothing
// changed, and since the failure is not remembered, the next call goes through the candidates
// again.
void loadLocked() {
  bool opened = false;
  for (const FilePair& files : candidates)
    if ((opened = openPair(files))) break;
  if (!opened) return;
  // A library need not export every name in the lists, since they span several OpenSSL
  // generations. That is why the calls below and the wrappers test each pointer before use.
  DynLibResolve(sslLibrary, sslSymbols, std::size(sslSymbols));
  DynLibResolve(cryptoLibrary, cryptoSymbols, std::size(cryptoSymbols));
  cryptoPath = DynLibPath(cryptoLibrary);
  sslPath = DynLibPath(sslLibrary);
  // Called through entries and not through SslLibraryInit(): loaded is still false here, so the
  // wrapper would go into TlsLibraryLoad() and wait forever for the lock this thread already
  // holds. The checks matter because OpenSSL 1.1 and later initialize themselves and no longer
  // export this function.
  if (entries.SSL_library_init) entries.SSL_library_init();
  if (entries.SSL_load_error_strings) entries.SSL_load_error_strings();
  if (entries.OPENSSL_add_all_algorithms_noconf) entries.OPENSSL_add_all_algorithms_noconf();
  if (entries.RAND_screen) entries.RAND_screen();
  // Only libraries before OpenSSL 1.1 export this pair; later ones do their own locking, and
  // libraryLocks then stays null.
  if (entries.CRYPTO_num_locks && entries.CRYPTO_set_locking_callback) {
    const int count = entries.CRYPTO_num_locks();
    // The count is held at zero or above because a negative one, cast to size_t, would ask for a
    // gigantic array. The mutexes must exist before the callback is registered, since the library
    // may use it from then on.
    libraryLocks = std::make_unique<std::mutex[]>(static_cast<std::size_t>(count > 0 ? count : 0));
    entries.CRYPTO_set_locking_callback(lockingCallback);
  }
  // Comes last: a thread that sees true skips the lock and reads entries at once, so the pointers
  // and the library's own setup have to be complete by now.
  loaded = true;
}

// The entry point when the binding is loaded and the library exports it, else nullptr.
template <typename Pointer>
Pointer entry(Pointer Entries::*field) {
  // The pointer type is deduced from the field, so a wrapper gets a correctly typed function
  // without a cast. The first use may block while files are opened, and without the libraries each
  // wrapper call repeats the attempt.
  return TlsLibraryLoad() ? entries.*field : nullptr;
}

}  // namespace

bool TlsLibraryLoad() {
  // The usual path once loaded, free of the lock.
  if (loaded) return true;
  std::lock_guard guard(bindingLock);
  // Checked again because another thread may have finished loading while this one waited for the
  // lock; loading twice would overwrite the open handles.
  if (!loaded) loadLocked();
  return loaded;
}

// Also works when nothing is loaded, in which case the library's cleanup calls are skipped. A
// wrapper called afterwards loads the libraries anew, so objects made before the unload must not
// be passed to it.
void TlsLibraryUnload() {
  std::lock_guard guard(bindingLock);
  if (loaded) {
    // The callback is withdrawn before the mutexes are destroyed, or the library could lock one
    // that no longer exists. No null check is needed, as libraryLocks is only created when this
    // entry point was found.
    if (libraryLocks) {
      entries.CRYPTO_set_locking_callback(nullptr);
      libraryLocks.reset();
    }
    if (entries.EVP_cleanup) entries.EVP_cleanup();
    if (entries.CRYPTO_cleanup_all_ex_data) entries.CRYPTO_cleanup_all_ex_data();
    // Zero stands for the calling thread, so only this thread's error queue is released.
    if (entries.ERR_remove_state) entries.ERR_remove_state(0);
  }
  // Reset before the libraries close, so that a new wrapper call waits at the lock instead of
  // taking a pointer that is about to go stale.
  loaded = false;
  // Closed in the reverse order of opening, the TLS library before the crypto library it depends
  // on.
  DynLibClose(sslLibrary);
  DynLibClose(cryptoLibrary);
  sslLibrary = cryptoLibrary = nullptr;
  cryptoPath.clear();
  sslPath.clear();
  // Empties the fields, which would otherwise keep addresses inside unloaded code.
  DynLibClear(sslSymbols, std::size(sslSymbols));
  DynLibClear(cryptoSymbols, std::size(cryptoSymbols));
}

bool TlsLibraryLoaded() { return loaded; }

// The names are read only by loadLocked(), so they take effect at the next load. A given pair
// replaces the whole list: if it does not open, the system's names are not tried.
void TlsLibraryUseFiles(std::string_view cryptoFile, std::string_view sslFile) {
  std::lock_guard guard(bindingLock);
  assert(!loaded && "the files are chosen before the binding loads");
  if (cryptoFile.empty() && sslFile.empty())
    candidates = systemFiles;
  else
    candidates = {{std::string(cryptoFile), std::string(sslFile)}};
}

// Returns a copy made under the lock, so the text stays valid when the binding is unloaded later.
std::string TlsLibraryCryptoPath() {
  std::lock_guard guard(bindingLock);
  return cryptoPath;
}

std::string TlsLibrarySslPath() {
  std::lock_guard guard(bindingLock);
  return sslPath;
}

// Does not load the binding, unlike the wrappers, so it answers false before the first load. It
// knows only the names in the two lists; another function is reported as absent even if the
// library exports it.
bool TlsLibraryHasEntry(std::string_view name) {
  std::lock_guard guard(bindingLock);
  for (std::span<const DynSymbol> table : {std::span<const DynSymbol>(sslSymbols), std::span<const DynSymbol>(cryptoSymbols)})
    for (const DynSymbol& symbol : table) {
      if (name != symbol.name) continue;
      void* address = nullptr;
      // Each slot holds a function pointer of a different type, so its bytes are copied into a
      // void* instead of being read through a mismatched pointer type.
      std::memcpy(&address, symbol.slot, sizeof address);
      return address != nullptr;
    }
  return false;
}

// The fallback is a final error and not one of the "want" codes. Without the libraries
// SslConnect() gives -1 and this gives 1, so a caller that retries on 2 or 3 stops instead of
// looping.
int SslGetError(const SslSession* session, int result) {
  auto call = entry(&Entries::SSL_get_error);
  return call ? call(session, result) : SslErrorSsl;
}

// Loading has already made this call where the library has it. The fallback 1 is also the
// library's success value, so the result does not tell whether TLS is available; TlsLibraryLoad()
// does.
int SslLibraryInit() {
  auto call = entry(&Entries::SSL_library_init);
  return call ? call() : 1;
}

void SslLoadErrorStrings() {
  if (auto call = entry(&Entries::SSL_load_error_strings)) call();
}

// Exported from OpenSSL 1.1 on. Older libraries give null here and offer SSLv23_method for the
// same purpose, a method that negotiates the protocol version.
const SslMethod* SslTlsMethod() {
  auto call = entry(&Entries::TLS_method);
  return call ? call() : nullptr;
}

const SslMethod* SslSslv23Method() {
  auto call = entry(&Entries::SSLv23_method);
  return call ? call() : nullptr;
}

// The caller owns the context and releases it with SslCtxFree().
SslContext* SslCtxNew(const SslMethod* method) {
  auto call = entry(&Entries::SSL_CTX_new);
  return call ? call(method) : nullptr;
}

void SslCtxFree(SslContext* context) {
  if (auto call = entry(&Entries::SSL_CTX_free)) call(context);
}

// The null callback leaves the verdict on the certificate chain to the library's own check.
void SslCtxSetVerify(SslContext* context, int mode) {
  if (auto call = entry(&Entries::SSL_CTX_set_verify)) call(context, mode, nullptr);
}

int SslCtxLoadVerifyLocations(SslContext* context, const char* file, const char* folder) {
  auto call = entry(&Entries::SSL_CTX_load_verify_locations);
  return call ? call(context, file, folder) : 0;
}

int SslCtxSetDefaultVerifyPaths(SslContext* context) {
  auto call = entry(&Entries::SSL_CTX_set_default_verify_paths);
  return call ? call(context) : 0;
}

// The session keeps its own reference to the context, so the caller may free the context first.
// The session itself is released with SslFree().
SslSession* SslNew(SslContext* context) {
  auto call = entry(&Entries::SSL_new);
  return call ? call(context) : nullptr;
}

void SslFree(SslSession* session) {
  if (auto call = entry(&Entries::SSL_free)) call(session);
}

// The descriptor still belongs to the caller: SslFree() does not close it.
int SslSetFd(SslSession* session, int descriptor) {
  auto call = entry(&Entries::SSL_set_fd);
  return call ? call(session, descriptor) : 0;
}

// Serves settings that OpenSSL's headers offer only as macros, such as the server name sent in the
// handshake: command 55, argument 0 and the name as pointer. That call succeeds with 1, so compare
// with 1; the fallback 50 is not zero either.
long SslCtrl(SslSession* session, int command, long argument, void* pointer) {
  auto call = entry(&Entries::SSL_ctrl);
  return call ? call(session, command, argument, pointer) : 50;
}

// Has to precede SslConnect(), since the name is compared during the handshake. Libraries before
// OpenSSL 1.1 lack it, and the 0 then means that no host name check was set up.
int SslSet1Host(SslSession* session, const char* hostName) {
  auto call = entry(&Entries::SSL_set1_host);
  return call ? call(session, hostName) : 0;
}

int SslConnect(SslSession* session) {
  auto call = entry(&Entries::SSL_connect);
  return call ? call(session) : -1;
}

// The fallback is -1 and not 0, which could be taken for the peer closing the connection.
int SslRead(SslSession* session, void* buffer, int size) {
  auto call = entry(&Entries::SSL_read);
  return call ? call(session, buffer, size) : -1;
}

// Leaves the bytes in place, so the next SslRead() returns them again.
int SslPeek(SslSession* session, void* buffer, int size) {
  auto call = entry(&Entries::SSL_peek);
  return call ? call(session, buffer, size) : -1;
}

int SslWrite(SslSession* session, const void* bytes, int count) {
  auto call = entry(&Entries::SSL_write);
  return call ? call(session, bytes, count) : -1;
}

// Counts decrypted bytes already held in the session. Waiting on the socket does not show these,
// so ask here before waiting.
int SslPending(const SslSession* session) {
  auto call = entry(&Entries::SSL_pending);
  return call ? call(session) : 0;
}

// A result of 0 from the library is not a failure: the closing notice was sent but the peer's has
// not arrived yet. Only a negative value, like the fallback, is an error.
int SslShutdown(SslSession* session) {
  auto call = entry(&Entries::SSL_shutdown);
  return call ? call(session) : -1;
}

long SslGetVerifyResult(const SslSession* session) {
  auto call = entry(&Entries::SSL_get_verify_result);
  // X509_V_ERR_APPLICATION_VERIFICATION: without the entry point nothing was verified.
  return call ? call(session) : 50;
}
