#pragma once
// The TLS libraries (OpenSSL's libssl and libcrypto), loaded at run time on the first TLS call
// and reached through entry points found by name. Without them the program runs on: every
// wrapper answers its failure value and the connection that needed TLS fails.

#include <string>
#include <string_view>

// The library's own objects, only ever handled through pointers.
struct SslContext;
struct SslSession;
struct SslMethod;

// Loads both libraries on the first call (OpenSSL 3 file names first); later calls answer at
// once. False when either library is missing; the next call tries again. Thread-safe.
bool TlsLibraryLoad();
// Cleans the library up and unloads it, emptying every entry point; at the end of the program.
void TlsLibraryUnload();
bool TlsLibraryLoaded();
// Replaces the file names tried by the next load (the crypto library, then the TLS library);
// tests use it to stand for a system without the libraries. Two empty names restore the
// system's names.
void TlsLibraryUseFiles(std::string_view cryptoFile, std::string_view sslFile);
// Full paths of the loaded files; empty when not loaded.
std::string TlsLibraryCryptoPath();
std::string TlsLibrarySslPath();
// Whether the loaded libraries export the entry point (either library).
bool TlsLibraryHasEntry(std::string_view name);

// Control codes and values of the library used by the channel.
constexpr int SslCtrlSetTlsextHostname = 55;
constexpr long SslTlsextNametypeHostName = 0;
constexpr int SslVerifyPeer = 1;
constexpr long SslVerifyOk = 0;
constexpr int SslErrorNone = 0;
constexpr int SslErrorSsl = 1;
constexpr int SslErrorWantRead = 2;
constexpr int SslErrorWantWrite = 3;
constexpr int SslErrorSyscall = 5;
constexpr int SslErrorZeroReturn = 6;

// Wrappers with the library's own parameters. Each loads the binding when needed and calls the
// entry point; when it is missing it calls nothing and answers the failure value shown.
int SslGetError(const SslSession* session, int result);              // 1
int SslLibraryInit();                                                // 1
void SslLoadErrorStrings();
const SslMethod* SslTlsMethod();                                     // nullptr
const SslMethod* SslSslv23Method();                                  // nullptr
SslContext* SslCtxNew(const SslMethod* method);                      // nullptr
void SslCtxFree(SslContext* context);
void SslCtxSetVerify(SslContext* context, int mode);                 // no verify callback
int SslCtxLoadVerifyLocations(SslContext* context, const char* file, const char* folder);  // 0
int SslCtxSetDefaultVerifyPaths(SslContext* context);                // 0
SslSession* SslNew(SslContext* context);                             // nullptr
void SslFree(SslSession* session);
int SslSetFd(SslSession* session, int descriptor);                   // 0
long SslCtrl(SslSession* session, int command, long argument, void* pointer);  // 50
int SslSet1Host(SslSession* session, const char* hostName);          // 0
int SslConnect(SslSession* session);                                 // -1
int SslRead(SslSession* session, void* buffer, int size);            // -1
int SslPeek(SslSession* session, void* buffer, int size);            // -1
int SslWrite(SslSession* session, const void* bytes, int count);     // -1
int SslPending(const SslSession* session);                           // 0
int SslShutdown(SslSession* session);                                // -1
long SslGetVerifyResult(const SslSession* session);                  // 50, never "ok"
