// SHA-256 through OpenSSL's EVP interface (see sha256.h).
#include "common/sha256.h"

#include <openssl/evp.h>

// A failed allocation leaves ctx_ null; Reset then clears ok_, so every later call returns false.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { Reset(); }

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

bool Sha256::Reset() {
  ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
  return ok_;
}

bool Sha256::Update(const void* data, size_t size) {
  // Empty input skips the library call and leaves the state as it was.
  if (ok_ && size > 0) ok_ = EVP_DigestUpdate(ctx_, data, size) == 1;
  return ok_;
}

bool Sha256::Finish(Sha256Digest* out) {
  unsigned int length = 0;
  // Succeeds only when no earlier call failed and exactly the digest's 32 bytes were written.
  bool ok = ok_ && EVP_DigestFinal_ex(ctx_, out->data(), &length) == 1 && length == out->size();
  ok_ = false;  // a finished context takes no more input until Reset()
  return ok;
}

bool Sha256Of(std::string_view bytes, Sha256Digest* out) {
  Sha256 sha;
  return sha.Update(bytes.data(), bytes.size()) && sha.Finish(out);
}

std::string Sha256Hex(const Sha256Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (uint8_t b : digest) {
    // High nibble first, so the byte 0xa5 becomes "a5".
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
  }
  return text;
}
