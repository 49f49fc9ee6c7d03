/*
 * Keeps a small certificate authority and one server certificate signed by it as PEM files in a
 * single folder. EnsureServerCertificate loads the authority pair first and makes a new one if it
 * is unusable, then loads the server pair and tests it against the authority's key and the wanted
 * hosts. The order matters because a new authority forces a new server certificate. The helpers
 * report failure as null, false or an empty string, which EnsureServerCertificate and WritePem
 * turn into error messages.
 */
#include "server/tls.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

#include "base/file_util.h"

namespace fw::server {
namespace {

using engine::Result;
using engine::Status;

// One deleter serves all three OpenSSL handle types by overload, so each early return below
// releases what was made so far.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

constexpr long kDay = 24L * 3600;

Key NewKey() { return Key(EVP_EC_gen("P-256")); }

// Runs `write` against a memory BIO and copies the bytes out, since the BIO owns them and is freed
// on return. An empty string means failure, which WritePem relies on.
std::string Pem(const std::function<int(BIO*)>& write) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) return {};
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

// A missing file and text that does not parse both give null, so the caller treats either as a key
// to be made anew.
Key ReadKey(const std::string& path) {
  auto text = engine::ReadFile(path);
  if (!text) return nullptr;
  // The BIO reads straight from `text` without copying, so `text` has to outlive it.
  Bio bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())));
  return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

Cert ReadCert(const std::string& path) {
  auto text = engine::ReadFile(path);
  if (!text) return nullptr;
  Bio bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())));
  return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// `value` uses OpenSSL's configuration syntax. The context carries both certificates because
// "hash" is computed from the subject's public key and "keyid" is taken from the issuer.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

bool IsIpAddress(const std::string& host) {
  return host.find(':') != std::string::npos ||
         (!host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); }));
}

// A certificate for `subject`, signed by `issuerKey` (itself when there is no issuer).
Cert MakeCert(EVP_PKEY* key, const std::string& subject, X509* issuer, EVP_PKEY* issuerKey, long days, bool ca,
              const std::vector<std::string>& hosts) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  // Versions are encoded from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  serial[0] &= 0x7F;  // a positive serial number
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting an hour in the past lets clients whose clocks run slightly behind accept a fresh
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kDay);
  // Has to come before the extensions, as the subject key identifier is a hash of this key.
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Fernwick"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subject.c_str()), -1,
                             -1, 0);
  // With no issuer the certificate names itself, so its own subject must already be filled in when
  // it is copied here.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok = true;
  if (ca) {
    // pathlen:0 lets this authority sign server certificates but no further authorities.
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    ok = ok && AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    ok = ok && AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    std::string san;
    for (const std::string& h : hosts) {
      if (!san.empty()) san += ",";
      san += (IsIpAddress(h) ? "IP:" : "DNS:") + h;
    }
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    ok = ok && AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    ok = ok && AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    ok = ok && AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    ok = ok && AddExtension(cert.get(), signer, NID_subject_alt_name, san);
  }
  // Signing comes last because the signature covers everything set above. X509_sign gives the
  // signature's size, so zero or less is a failure.
  if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

bool StillGood(X509* leaf, EVP_PKEY* caKey, const std::vector<std::string>& hosts) {
  if (!leaf) return false;
  // Checks the signature only; dates and names are tested separately below.
  if (X509_verify(leaf, caKey) != 1) return false;
  time_t soon = std::time(nullptr) + 30 * kDay;
  // Zero means the date could not be compared, and that also leads to renewal. A certificate with
  // 29 days left is replaced, one with 31 is kept.
  if (X509_cmp_time(X509_get0_notAfter(leaf), &soon) <= 0) return false;
  // Each wanted host must be covered, but surplus names do no harm: dropping a host from the list
  // keeps the present certificate.
  for (const std::string& h : hosts) {
    const int named = IsIpAddress(h) ? X509_check_ip_asc(leaf, h.c_str(), 0)
                                     : X509_check_host(leaf, h.c_str(), h.size(), 0, nullptr);
    if (named != 1) return false;
  }
  return true;
}

Status WritePem(const std::string& path, const std::string& pem, unsigned mode) {
  // Stops a failed encoding from replacing a file with an empty one.
  if (pem.empty()) return Status::Fail("cannot encode " + path);
  return engine::WriteFileAtomic(path, pem, mode);
}

}  // namespace

Result<TlsFiles> EnsureServerCertificate(const std::string& dir, const std::vector<std::string>& extraHosts) {
  if (Status s = engine::MakeDirs(dir); !s) return Result<TlsFiles>::Fail(s.error());
  TlsFiles files{dir + "/server.pem", dir + "/server-key.pem", dir + "/ca.pem", false};
  const std::string caKeyFile = dir + "/ca-key.pem";

  std::vector<std::string> hosts = {"localhost", "127.0.0.1", "::1"};
  for (const std::string& h : extraHosts) {
    if (!h.empty() && h != "0.0.0.0" && h != "::" && std::find(hosts.begin(), hosts.end(), h) == hosts.end()) {
      hosts.push_back(h);
    }
  }

  Key caKey = ReadKey(caKeyFile);
  Cert ca = ReadCert(files.caFile);
  // Clients trust this authority's file, so replacing it means they need the new ca.pem.
  if (!caKey || !ca || X509_check_private_key(ca.get(), caKey.get()) != 1) {
    caKey = NewKey();
    if (!caKey) return Result<TlsFiles>::Fail("cannot make a key for the certificate authority");
    ca = MakeCert(caKey.get(), "Fernwick local certificate authority", nullptr, caKey.get(), 3650, true, {});
    if (!ca) return Result<TlsFiles>::Fail("cannot make the certificate authority");
    // If writing stops between key and certificate, the pair left behind does not match and the
    // next call makes both again.
    if (Status s = WritePem(caKeyFile, Pem([&](BIO* b) {
                              return PEM_write_bio_PrivateKey(b, caKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
                            }), 0600);
        !s) {
      return Result<TlsFiles>::Fail(s.error());
    }
    if (Status s = WritePem(files.caFile, Pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); }), 0644); !s) {
      return Result<TlsFiles>::Fail(s.error());
    }
    files.created = true;
  }

  Cert leaf = ReadCert(files.certFile);
  Key leafKey = ReadKey(files.keyFile);
  // At this point `created` can only mean a new authority, whose key did not sign the stored
  // certificate. The null tests come first because the later checks use both handles.
  if (files.created || !leafKey || !leaf || X509_check_private_key(leaf.get(), leafKey.get()) != 1 ||
      !StillGood(leaf.get(), caKey.get(), hosts)) {
    leafKey = NewKey();
    if (!leafKey) return Result<TlsFiles>::Fail("cannot make the server key");
    leaf = MakeCert(leafKey.get(), "Fernwick game server", ca.get(), caKey.get(), 730, false, hosts);
    if (!leaf) return Result<TlsFiles>::Fail("cannot make the server certificate");
    if (Status s = WritePem(files.keyFile, Pem([&](BIO* b) {
                              return PEM_write_bio_PrivateKey(b, leafKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
                            }), 0600);
        !s) {
      return Result<TlsFiles>::Fail(s.error());
    }
    if (Status s = WritePem(files.certFile, Pem([&](BIO* b) { return PEM_write_bio_X509(b, leaf.get()); }), 0644);
        !s) {
      return Result<TlsFiles>::Fail(s.error());
    }
    files.created = true;
  }
  return files;
}

}  // namespace fw::server
