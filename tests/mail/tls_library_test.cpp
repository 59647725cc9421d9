// The run-time TLS binding: the system's OpenSSL found and bound by name, and a system
// without it (a missing file name) where every wrapper answers its failure value.
#include <gtest/gtest.h>

#include "mail/tls_library.h"

namespace {

// Each test starts unloaded, with the system's files restored afterwards.
class TlsBinding : public ::testing::Test {
 protected:
  void SetUp() override { TlsLibraryUnload(); }
  void TearDown() override {
    TlsLibraryUnload();
    TlsLibraryUseFiles("", "");
  }
};

}  // namespace

TEST_F(TlsBinding, MissingLibraryMakesEveryWrapperFailSoftly) {
  TlsLibraryUseFiles("libcrypto.so.3", "libtecora-no-such-ssl.so");
  EXPECT_FALSE(TlsLibraryLoad());
  EXPECT_FALSE(TlsLibraryLoaded());
  EXPECT_EQ(TlsLibraryCryptoPath(), "") << "the crypto library is released when its partner is missing";

  char buffer[8] = {};
  EXPECT_EQ(SslGetError(nullptr, -1), SslErrorSsl);
  EXPECT_EQ(SslLibraryInit(), 1);
  SslLoadErrorStrings();
  EXPECT_EQ(SslTlsMethod(), nullptr);
  EXPECT_EQ(SslSslv23Method(), nullptr);
  EXPECT_EQ(SslCtxNew(nullptr), nullptr);
  SslCtxFree(nullptr);
  SslCtxSetVerify(nullptr, SslVerifyPeer);
  EXPECT_EQ(SslCtxLoadVerifyLocations(nullptr, "x", nullptr), 0);
  EXPECT_EQ(SslCtxSetDefaultVerifyPaths(nullptr), 0);
  EXPECT_EQ(SslNew(nullptr), nullptr);
  SslFree(nullptr);
  EXPECT_EQ(SslSetFd(nullptr, 3), 0);
  EXPECT_EQ(SslCtrl(nullptr, SslCtrlSetTlsextHostname, 0, nullptr), 50);
  EXPECT_EQ(SslSet1Host(nullptr, "localhost"), 0);
  EXPECT_EQ(SslConnect(nullptr), -1);
  EXPECT_EQ(SslRead(nullptr, buffer, sizeof buffer), -1);
  EXPECT_EQ(SslWrite(nullptr, buffer, sizeof buffer), -1);
  EXPECT_EQ(SslPending(nullptr), 0);
  EXPECT_EQ(SslShutdown(nullptr), -1);
  EXPECT_NE(SslGetVerifyResult(nullptr), SslVerifyOk);
  EXPECT_FALSE(TlsLibraryLoaded()) << "each call tried again and failed again";

  // The next call after the library appears loads it.
  TlsLibraryUseFiles("", "");
  EXPECT_TRUE(TlsLibraryLoad());
}

TEST_F(TlsBinding, MissingCryptoLibraryAlsoFails) {
  TlsLibraryUseFiles("libtecora-no-such-crypto.so", "libssl.so.3");
  EXPECT_FALSE(TlsLibraryLoad());
  EXPECT_EQ(SslTlsMethod(), nullptr);
}

TEST_F(TlsBinding, LoadsTheSystemLibrariesAndResolvesByName) {
  ASSERT_TRUE(TlsLibraryLoad());
  EXPECT_TRUE(TlsLibraryLoad());
  EXPECT_NE(TlsLibrarySslPath().find("libssl.so.3"), std::string::npos) << TlsLibrarySslPath();
  EXPECT_NE(TlsLibraryCryptoPath().find("libcrypto.so.3"), std::string::npos) << TlsLibraryCryptoPath();
  EXPECT_EQ(TlsLibrarySslPath().front(), '/') << "a full path";

  // Present in OpenSSL 3, and entry points it dropped (they were macros or removed).
  for (const char* name : {"SSL_read", "SSL_ctrl", "TLS_method", "SSL_set1_host", "X509_free", "ERR_get_error"})
    EXPECT_TRUE(TlsLibraryHasEntry(name)) << name;
  for (const char* name : {"SSL_library_init", "SSLv2_method", "CRYPTO_num_locks", "RAND_screen", "SK_X509_POP_FREE"})
    EXPECT_FALSE(TlsLibraryHasEntry(name)) << name;

  // The wrappers reach the library: a real context and session.
  SslContext* context = SslCtxNew(SslTlsMethod());
  ASSERT_NE(context, nullptr);
  SslSession* session = SslNew(context);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(SslPending(session), 0);
  EXPECT_EQ(SslCtrl(session, SslCtrlSetTlsextHostname, SslTlsextNametypeHostName, const_cast<char*>("localhost")), 1);
  SslFree(session);
  SslCtxFree(context);
}

TEST_F(TlsBinding, UnloadEmptiesEveryEntryAndLoadsAgain) {
  ASSERT_TRUE(TlsLibraryLoad());
  TlsLibraryUnload();
  EXPECT_FALSE(TlsLibraryLoaded());
  EXPECT_FALSE(TlsLibraryHasEntry("SSL_read"));
  EXPECT_EQ(TlsLibrarySslPath(), "");
  // The wrappers load again on their own.
  EXPECT_NE(SslTlsMethod(), nullptr);
  EXPECT_TRUE(TlsLibraryLoaded());
}
