// Reads one mail message with GMime and keeps what the mail reader reports: Subject, From and
// Date, and every attachment. An attachment is a leaf MIME part (multiparts are walked
// into, and so is the message inside a message/rfc822 part) that has
// "Content-Disposition: attachment", or carries a file name (the disposition's filename or
// the type's name parameter, RFC 2231 and RFC 2047 decoded to UTF-8), or whose type is not
// text/*. Parts that describe a message or its delivery rather than carry a file
// (message/delivery-status, message/disposition-notification, message/external-body,
// text/rfc822-headers and their message/global-* kin) are never attachments. Attachments
// are listed in the order their parts appear.
//
// Contract: the stream is read from its start to its end and must be seekable (bodies are
// read where they lie, not copied). GMime must be initialised (GMimeSession). Whatever
// goes wrong is reported in out->problems; the message is read as far as it can be.
#pragma once

#include <memory>

#include "mail/mail_message.h"
#include "mail/part_reader.h"

typedef struct _GMimeStream GMimeStream;

// False when the stream could not be read at all; true otherwise, even when problems
// were found (a stream without a header block is a message without attachments).
bool ReadMessage(GMimeStream* stream, const PartReadOptions& options, MailMessage* out);

// ReadMessage for one message after another: keeps its parser and parser options from
// message to message instead of making them anew. Not shared between threads; it holds a
// reference to the last stream read until the next Read or its end.
class MessageParser {
 public:
  MessageParser();
  ~MessageParser();
  MessageParser(const MessageParser&) = delete;
  MessageParser& operator=(const MessageParser&) = delete;
  bool Read(GMimeStream* stream, const PartReadOptions& options, MailMessage* out);

 private:
  bool ReadParsed(GMimeStream* stream, const PartReadOptions& options, MailMessage* out);

  struct State;
  std::unique_ptr<State> state_;
};

// Keeps GMime initialised for its lifetime (GMime counts its initialisations).
class GMimeSession {
 public:
  GMimeSession();
  ~GMimeSession();
  GMimeSession(const GMimeSession&) = delete;
  GMimeSession& operator=(const GMimeSession&) = delete;
};
