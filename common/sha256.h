// SHA-256 of attachment bytes, the content digest ZDX files keep per object. A thin wrapper
// over OpenSSL's libcrypto (EVP), fed in pieces so that no caller has to hold a whole
// attachment in memory.
//
// Contract: Update() any number of times, then Finish() once. Every call reports failure
// as a value (false); after a failure the digest is not usable. Objects are not shared
// between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Starts over (after Finish, or to drop what was fed).
  bool Reset();
  bool Update(const void* data, size_t size);
  bool Finish(Sha256Digest* out);

 private:
  struct evp_md_ctx_st* ctx_ = nullptr;
  bool ok_ = false;
};

// The digest of one buffer.
bool Sha256Of(std::string_view bytes, Sha256Digest* out);
// Lower-case hexadecimal, 64 characters.
std::string Sha256Hex(const Sha256Digest& digest);
