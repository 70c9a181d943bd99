// Reading a mailbox, or a piece of one, into findings; telling them.
#include "mailstore/mailbox_findings.h"

#include "estimate/catalogue.h"
#include "mailstore/mail_entry.h"
#include "runtime/rt.h"

namespace {

// A line for standard error: what a parser quotes of a broken message may hold line ends
// and other control bytes, which would break the line or the terminal.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

// Turns each message's attachments into findings and its problems into lines.
class Visitor final : public MessageVisitor {
 public:
  Visitor(MailboxFindings& findings, WalkTurn& turn) : findings_(findings), turn_(turn) {}

  bool Message(const std::string& where, uint64_t, MailMessage* message) override {
    AttachmentEntry entry;
    std::string problem;
    uint32_t counted = 0;
    // Mail matches by content unless the name rule was asked for.
    const bool digests = turn_.settings().matchContent || !turn_.settings().matchGiven;
    for (const MailAttachment& a : message->attachments) {
      if (!MailAttachmentEntry(a, &entry, &problem)) {
        message->problems.push_back(problem);
        continue;
      }
      entry.hasDigest = digests;
      findings_.found.attachment(AttachmentFound{entry, catalogueHash(entry)});
      ++counted;
    }
    if (counted != 0) turn_.counted(counted);
    if (!message->problems.empty()) {
      ++findings_.damaged;
      std::string line = "velkest: " + where + ": ";
      for (size_t i = 0; i < message->problems.size(); ++i)
        line += (i ? "; " : "") + message->problems[i];
      findings_.lines.push_back(OneLine(line));
    }
    // A worker's read is of no use once the run is interrupted: nothing more is told.
    return !(turn_.cutOnInterrupt() && RtInterruptRequested());
  }

  bool Unreadable(const std::string& where, const std::string& why) override {
    findings_.lines.push_back(OneLine("velkest: " + where + ": could not be read (" + why +
                                      "); its attachments are missing from the figures"));
    return !(turn_.cutOnInterrupt() && RtInterruptRequested());
  }

  void Note(const std::string& line) override {
    findings_.lines.push_back(OneLine("velkest: " + line));
  }

 private:
  MailboxFindings& findings_;
  WalkTurn& turn_;
};

}  // namespace

void MailboxFindings::read(const Mailbox& mailbox, WalkTurn& turn, bool piece, uint64_t begin,
                           uint64_t end, const MessageFiles* listing) {
  Visitor visitor(*this, turn);
  report = piece ? ReadMailboxRange(mailbox, begin, end, PartReadOptions{}, &visitor, listing)
                 : ReadMailbox(mailbox, PartReadOptions{}, &visitor);
}

bool MailboxFindings::tell(Run& run, const char* name, MailTally& tally) {
  for (const std::string& line : lines) run.diagnostics.say(line.c_str());
  tally.unreadableMessages += report.unreadable;
  tally.damagedMessages += damaged;
  tally.moved += report.moved;
  tally.gone += report.gone;
  tally.passedOver += report.skipped;
  if (report.failed || found.lost()) {
    if (report.failed)
      run.diagnostics.sayf("velkest: mailbox %s could not be read: %s", name,
                           report.failure.c_str());
    return false;
  }
  found.tell(run.sinks, name, run.lookups);
  return true;
}
