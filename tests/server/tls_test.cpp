// The server's own certificate authority and certificate.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include "base/file_util.h"
#include "server/tls.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Gives null both when the file cannot be read and when its text holds no readable PEM
// certificate, so the tests assert on the pointer before using it. The caller owns the result and
// frees it with X509_free.
X509* Load(const std::string& path) {
  auto text = engine::ReadFile(path);
  if (!text) return nullptr;
  // The BIO reads straight from the memory of `text` without copying it, so `text` must outlive
  // the parse; the parsed certificate is independent of both.
  BIO* bio = BIO_new_mem_buf(text->data(), static_cast<int>(text->size()));
  X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return x;
}

// Verifies `leaf` against `ca` as a TLS client would, for the host.
bool Trusted(X509* ca, X509* leaf, const std::string& host) {
  X509_STORE* store = X509_STORE_new();
  // The store takes its own reference to `ca`, so freeing the store below leaves the caller's
  // certificate usable for further checks.
  X509_STORE_add_cert(store, ca);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf, nullptr);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
  if (host.find_first_not_of("0123456789.:") == std::string::npos) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  }
  const bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok;
}

TEST(ServerCertificate, MadeOnceTrustedForLocalNamesAndRenewedForNewHosts) {
  TempDir dir;
  auto first = EnsureServerCertificate(dir.path() + "/tls", {});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first->created);
  struct stat st {};
  ASSERT_EQ(stat(first->keyFile.c_str(), &st), 0);
  // The mask drops the file type bits that stat also puts into st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the private key is readable by its user only";

  X509* ca = Load(first->caFile);
  X509* leaf = Load(first->certFile);
  ASSERT_TRUE(ca && leaf);
  for (const char* host : {"127.0.0.1", "localhost", "::1"}) EXPECT_TRUE(Trusted(ca, leaf, host)) << host;
  EXPECT_FALSE(Trusted(ca, leaf, "fern.example"));
  EXPECT_FALSE(Trusted(leaf, leaf, "127.0.0.1")) << "the server certificate is no authority";

  auto again = EnsureServerCertificate(dir.path() + "/tls", {});
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->created) << "nothing is made twice";

  auto wider = EnsureServerCertificate(dir.path() + "/tls", {"fern.example", "10.1.2.3"});
  ASSERT_TRUE(wider.ok());
  EXPECT_TRUE(wider->created);
  X509* ca2 = Load(wider->caFile);
  X509* leaf2 = Load(wider->certFile);
  ASSERT_TRUE(ca2 && leaf2);
  EXPECT_EQ(X509_cmp(ca, ca2), 0) << "the authority stays, so clients keep trusting it";
  // The new leaf is checked against the first authority loaded, as a client would that stored it
  // before the renewal.
  EXPECT_TRUE(Trusted(ca, leaf2, "fern.example"));
  EXPECT_TRUE(Trusted(ca, leaf2, "10.1.2.3"));
  EXPECT_TRUE(Trusted(ca, leaf2, "127.0.0.1"));
  for (X509* x : {ca, leaf, ca2, leaf2}) X509_free(x);
}

TEST(ServerCertificate, ADamagedCertificateIsMadeAnew) {
  TempDir dir;
  auto first = EnsureServerCertificate(dir.path(), {});
  ASSERT_TRUE(first.ok());
  // The file still exists and begins like a certificate but cannot be parsed, so its mere presence
  // must not count as a usable certificate.
  ASSERT_TRUE(engine::WriteFileAtomic(first->certFile, "-----BEGIN CERTIFICATE-----\nnope\n").ok());
  auto again = EnsureServerCertificate(dir.path(), {});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->created);
  X509* ca = Load(again->caFile);
  X509* leaf = Load(again->certFile);
  ASSERT_TRUE(ca && leaf);
  EXPECT_TRUE(Trusted(ca, leaf, "127.0.0.1"));
  X509_free(ca);
  X509_free(leaf);
}

}  // namespace
}  // namespace fw::server::testing
