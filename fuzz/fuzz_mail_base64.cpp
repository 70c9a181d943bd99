// Fuzz target: the fast base64 decoder of the mail reader against GMime's. The input is a
// body; it is decoded whole by GMime and, in pieces whose sizes the first byte chooses, by
// CleanBase64Decoder (with and without its vector instructions). Whenever the fast decoder
// accepts the body, both must give the same bytes; and a body GMime's own encoder wrote (of the
// input's bytes) must be accepted.
#include <gmime/gmime.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "mail/clean_base64.h"
#include "mail/message_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static GMimeSession session;
  return 0;
}

namespace {

std::string GMimeDecoded(std::string_view in) {
  std::string out(in.size() / 4 * 3 + 3, '\0');
  int state = 0;
  guint32 save = 0;
  size_t n = g_mime_encoding_base64_decode_step(
      reinterpret_cast<const unsigned char*>(in.data()), in.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save);
  out.resize(n);
  return out;
}

// The fast decoder fed in pieces of `piece` bytes (0: whole); false when it refused.
bool FastDecoded(std::string_view in, size_t piece, std::string* out, bool vector = true) {
  CleanBase64Decoder decoder(vector);
  out->clear();
  if (piece == 0) piece = in.size() + 1;
  for (size_t at = 0; at < in.size(); at += piece) {
    std::string_view part = in.substr(at, piece);
    std::string chunk(CleanBase64Decoder::MaxOutput(part.size()), '\0');
    size_t n =
        decoder.Step(part.data(), part.size(), reinterpret_cast<unsigned char*>(chunk.data()));
    out->append(chunk, 0, n);
  }
  return decoder.Finish();
}

std::string GMimeEncoded(std::string_view bytes) {
  std::string out(bytes.size() * 4 / 3 + bytes.size() / 38 + 16, '\0');
  int state = 0;
  guint32 save = 0;
  size_t n = g_mime_encoding_base64_encode_close(
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save);
  out.resize(n);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 17;  // 0: one piece; else 1 to 16 bytes, across groups
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string fast, scalar;
  bool accepted = FastDecoded(body, piece, &fast);
  if (accepted && fast != GMimeDecoded(body)) {
    FuzzFail("the fast base64 decoder differs from GMime's", std::string(body.substr(0, 200)));
  }
  if (FastDecoded(body, piece, &scalar, false) != accepted || (accepted && scalar != fast)) {
    FuzzFail("the vector and table decoders differ", std::string(body.substr(0, 200)));
  }
  std::string encoded = GMimeEncoded(body);
  if (!FastDecoded(encoded, piece, &fast)) {
    FuzzFail("the fast base64 decoder refused what GMime encoded", encoded.substr(0, 200));
  }
  if (fast != body) FuzzFail("a round trip through GMime's encoder changed the bytes", "");
  return 0;
}
