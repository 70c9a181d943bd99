// The MIME walk of the mail reader (see message_reader.h).
#include "mail/message_reader.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <string>

#include "mail/plain_message.h"

namespace {

// Walk gives the message's top part depth 0 and adds one for each multipart child or inner
// message, so a branch deeper than 200 levels is dropped with one problem line rather than
// recursing further.
constexpr int kMaxDepth = 200;            // GMime stops nesting well before this
constexpr size_t kMaxNameBytes = 65535;   // the descriptor's 16-bit name length
constexpr size_t kMaxHeaderBytes = 4096;  // header texts kept per item

// Cuts text to at most max bytes without splitting a UTF-8 sequence.
std::string Truncated(std::string text, size_t max) {
  // Text that already fits comes back unchanged, so no UTF-8 check is made on it.
  if (text.size() <= max) return text;
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

// A null header and one of only spaces, tabs and line ends both give an empty string.
std::string Trimmed(const char* text) {
  if (text == nullptr) return "";
  std::string s(text);
  size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

// A null return makes OnWarning drop the warning, so only the codes listed here ever reach the
// message's problems.
const char* WarningText(GMimeParserWarning code) {
  switch (code) {
    case GMIME_WARN_MALFORMED_MESSAGE:
      return "the message is malformed";
    case GMIME_WARN_MALFORMED_MULTIPART:
      return "a multipart holds no parts (broken boundaries?)";
    case GMIME_CRIT_INVALID_HEADER_NAME:
      return "a header line is not a header; what follows may be lost";
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      return "a multipart has no boundary";
    case GMIME_CRIT_NESTING_OVERFLOW:
      return "MIME parts are nested too deeply; the deepest were not read";
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
      return "a MIME part has neither headers nor content";
    default:
      return nullptr;  // irregularities that lose nothing; a missing closing boundary
                       // (reported as truncation) ends the parts where the message ends
  }
}

struct WarningSink {
  std::vector<std::string>* problems;
  gint64 base;  // the parser reports offsets of the underlying stream
};

void OnWarning(gint64 offset, GMimeParserWarning code, const gchar* item, gpointer data) {
  const char* text = WarningText(code);
  if (text == nullptr) return;
  auto* sink = static_cast<WarningSink*>(data);
  std::vector<std::string>* problems = sink->problems;
  // Offsets are made relative to the message's first byte. Example: base 1000 and offset 1250 give
  // "at byte 250"; an offset before base becomes -1, and the line then names no byte.
  if (offset >= 0) offset = offset >= sink->base ? offset - sink->base : -1;
  constexpr size_t kMaxProblems = 8;  // a hostile message may warn on every line
  // The limit counts every line already in problems for this message, not just warnings, so it
  // caps the list's total size at the moment of the warning.
  if (problems->size() >= kMaxProblems) return;
  std::string line = text;
  if (offset >= 0) line += " (at byte " + std::to_string(offset) + " of the message)";
  if (item != nullptr && *item != '\0') line += ": " + Truncated(item, 60);
  problems->push_back(line);
}

// Parts that describe a message or its delivery rather than carry a file.
bool IsNotAFile(GMimeContentType* type) {
  if (type == nullptr) return false;
  static constexpr char kTypes[][2][32] = {{"message", "delivery-status"},
                                           {"message", "disposition-notification"},
                                           {"message", "external-body"},
                                           {"message", "global-delivery-status"},
                                           {"message", "global-disposition-notification"},
                                           {"message", "global-headers"},
                                           {"text", "rfc822-headers"}};
  for (const auto& [media, sub] : kTypes) {
    if (g_mime_content_type_is_type(type, media, sub)) return true;
  }
  return false;
}

// The order of checks decides: report and header types are never files; a filename makes a part an
// attachment; then an attachment disposition; then any part that is not text, or has no type.
// Example: an unnamed inline image/png counts, an unnamed inline text/plain body does not.
bool IsAttachment(GMimeObject* object, GMimePart* part, std::string* name) {
  if (IsNotAFile(g_mime_object_get_content_type(object))) return false;
  const char* filename = g_mime_part_get_filename(part);
  *name = filename != nullptr ? Truncated(filename, kMaxNameBytes) : "";
  if (!name->empty()) return true;
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  if (disposition != nullptr && g_mime_content_disposition_is_attachment(disposition)) {
    return true;
  }
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return type == nullptr || !g_mime_content_type_is_type(type, "text", "*");
}

class Walker {
 public:
  Walker(const PartReadOptions& options, MailMessage* out) : options_(options), out_(out) {}

  void Walk(GMimeObject* object, int depth) {
    if (object == nullptr) return;
    if (depth > kMaxDepth) {
      out_->problems.push_back("MIME parts are nested too deeply; the deepest were not read");
      return;
    }
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      int count = g_mime_multipart_get_count(multipart);
      for (int i = 0; i < count; ++i) Walk(g_mime_multipart_get_part(multipart, i), depth + 1);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (inner != nullptr) Walk(g_mime_message_get_mime_part(inner), depth + 1);
    } else if (GMIME_IS_PART(object)) {
      MailAttachment attachment;
      // Parts that are not attachments are skipped without reading their bodies.
      if (!IsAttachment(object, GMIME_PART(object), &attachment.name)) return;
      std::string problem;
      if (!ReadPartBody(GMIME_PART(object), options_, &attachment, &problem)) {
        std::string label = attachment.name.empty() ? "an attachment" : attachment.name;
        // A body read in part still tells its size, and what was read is kept.
        out_->problems.push_back(Truncated(label, 200) + ": " + problem);
      }
      // The attachment is kept even when ReadPartBody failed, alongside the problem line naming
      // it.
      out_->attachments.push_back(std::move(attachment));
    }
  }

 private:
  const PartReadOptions& options_;
  MailMessage* out_;
};

struct ParserDeleter {
  void operator()(GMimeParser* p) const { g_object_unref(p); }
};
struct OptionsDeleter {
  void operator()(GMimeParserOptions* o) const { g_mime_parser_options_free(o); }
};
struct MessageDeleter {
  void operator()(GMimeMessage* m) const { g_object_unref(m); }
};

void ReadHeaders(GMimeMessage* message, MailMessage* out) {
  out->subject = Truncated(Trimmed(g_mime_message_get_subject(message)), kMaxHeaderBytes);
  InternetAddressList* from = g_mime_message_get_from(message);
  if (from != nullptr && internet_address_list_length(from) > 0) {
    char* text = internet_address_list_to_string(from, nullptr, FALSE);
    out->from = Truncated(Trimmed(text), kMaxHeaderBytes);
    g_free(text);
  }
  out->date = Truncated(Trimmed(g_mime_object_get_header(GMIME_OBJECT(message), "Date")),
                        kMaxHeaderBytes);
  GDateTime* date = g_mime_message_get_date(message);
  out->time = date != nullptr ? g_date_time_to_unix(date) : 0;
}

}  // namespace

GMimeSession::GMimeSession() { g_mime_init(); }
GMimeSession::~GMimeSession() { g_mime_shutdown(); }

// The options and parser live as long as the MessageParser and are reused for every message it
// reads; the sink is overwritten per message instead of registering a new callback.
struct MessageParser::State {
  std::unique_ptr<GMimeParserOptions, OptionsDeleter> options{g_mime_parser_options_new()};
  std::unique_ptr<GMimeParser, ParserDeleter> parser{g_mime_parser_new()};
  WarningSink sink{nullptr, 0};
};

// The callback is given the sink's address once; State is heap-allocated through state_, so that
// address stays valid for the parser's whole life.
MessageParser::MessageParser() : state_(std::make_unique<State>()) {
  g_mime_parser_options_set_warning_callback(state_->options.get(), OnWarning, &state_->sink);
}
MessageParser::~MessageParser() = default;

bool MessageParser::Read(GMimeStream* stream, const PartReadOptions& options,
                         MailMessage* out) {
  // The quick path is tried only for memory streams when gmimeOnly is off; if ReadPlainMessage
  // returns false, or the buffer is missing, the message goes through the full GMime parse.
  if (!options.gmimeOnly && GMIME_IS_STREAM_MEM(stream)) {
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    if (bytes != nullptr) {
      gint64 size = static_cast<gint64>(bytes->len);
      // Bounds are clamped to the buffer; a negative bound means unbounded. Example: bound_start
      // -1 and bound_end 5000 over a 4000-byte array read bytes [0, 4000).
      gint64 begin = stream->bound_start < 0 ? 0 : std::min(stream->bound_start, size);
      gint64 end = stream->bound_end < 0 ? size : std::min(stream->bound_end, size);
      if (begin <= end && ReadPlainMessage(reinterpret_cast<const char*>(bytes->data) + begin,
                                           static_cast<size_t>(end - begin), out)) {
        return true;
      }
    }
  }
  return ReadParsed(stream, options, out);
}

bool MessageParser::ReadParsed(GMimeStream* stream, const PartReadOptions& options,
                               MailMessage* out) {
  *out = MailMessage();
  // The sink must be set before parsing starts, since warnings arrive during
  // g_mime_parser_construct_message and are appended to the freshly cleared problems.
  state_->sink = WarningSink{&out->problems, stream->bound_start > 0 ? stream->bound_start : 0};
  GMimeParser* parser = state_->parser.get();
  // The same parser object is re-initialised on each stream, so one MessageParser must not read
  // two messages at once.
  g_mime_parser_init_with_stream(parser, stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
  g_mime_parser_set_persist_stream(parser, TRUE);
  std::unique_ptr<GMimeMessage, MessageDeleter> message(
      g_mime_parser_construct_message(parser, state_->options.get()));
  // Returning true here still hands on a message with empty headers and no attachments, with only
  // this problem line recorded.
  if (!message) {
    // Without a header block there is no Content-Type either: the bytes are one text
    // body, which holds no attachment. The message is kept as a document of its own.
    out->problems.push_back("the message has no headers; read as text without attachments");
    return true;
  }
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
  // An empty header list is noted but not fatal: headers and parts are still read as GMime built
  // them.
  if (headers == nullptr || g_mime_header_list_get_count(headers) == 0) {
    out->problems.push_back("the message has no headers");
  }
  ReadHeaders(message.get(), out);
  Walker(options, out).Walk(g_mime_message_get_mime_part(message.get()), 0);
  return true;
}

// Each call builds a new MessageParser, with new parser options; callers reading many messages can
// keep one MessageParser instead.
bool ReadMessage(GMimeStream* stream, const PartReadOptions& options, MailMessage* out) {
  return MessageParser().Read(stream, options, out);
}
