// MailboxJob: the open, draw, read and telling of one mailbox.
#include "mailstore/mailbox_job.h"

#include "estimate/catalogue.h"
#include "mailstore/mail_entry.h"
#include "mailstore/mailbox_probe.h"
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

}  // namespace

// Turns each message's attachments into findings and its problems into lines.
class MailboxJob::Visitor final : public MessageVisitor {
 public:
  Visitor(MailboxJob& job, WalkTurn& turn) : job_(job), turn_(turn) {}

  bool Message(const std::string& where, uint64_t, MailMessage* message) override {
    AttachmentEntry entry;
    std::string problem;
    uint32_t counted = 0;
    for (const MailAttachment& a : message->attachments) {
      if (!MailAttachmentEntry(a, &entry, &problem)) {
        message->problems.push_back(problem);
        continue;
      }
      // Mail matches by content unless the name rule was asked for.
      entry.hasDigest = turn_.settings().matchContent || !turn_.settings().matchGiven;
      job_.found_.attachment(AttachmentFound{entry, catalogueHash(entry)});
      ++counted;
    }
    if (counted != 0) turn_.counted(counted);
    if (!message->problems.empty()) {
      ++job_.damaged_;
      std::string line = "velkest: " + where + ": ";
      for (size_t i = 0; i < message->problems.size(); ++i)
        line += (i ? "; " : "") + message->problems[i];
      job_.lines_.push_back(OneLine(line));
    }
    // A worker's read is of no use once the run is interrupted: nothing more is told.
    return !(turn_.cutOnInterrupt() && RtInterruptRequested());
  }

  bool Unreadable(const std::string& where, const std::string& why) override {
    job_.lines_.push_back(OneLine("velkest: " + where + ": could not be read (" + why +
                                  "); its attachments are missing from the figures"));
    return !(turn_.cutOnInterrupt() && RtInterruptRequested());
  }

  void Note(const std::string& line) override {
    job_.lines_.push_back(OneLine("velkest: " + line));
  }

 private:
  MailboxJob& job_;
  WalkTurn& turn_;
};

void MailboxJob::run(WalkTurn& turn) {
  // An interrupted walk passes over the mailboxes left; the driver ends the run.
  if (RtInterruptRequested()) return;
  const bool opens = MailboxOpens(mailbox_, &failure_);
  examined_ = turn.draw(opens);
  if (!opens) {
    state_ = State::Failed;
    return;
  }
  state_ = State::Read;
  if (!examined_) return;
  Visitor visitor(*this, turn);
  report_ = ReadMailbox(mailbox_, PartReadOptions{}, &visitor);
  if (report_.failed) failure_ = report_.failure;
}

void MailboxJob::tell(Run& run) {
  SinkList& sinks = run.sinks;
  const char* name = mailbox_.name.c_str();
  switch (state_) {
    case State::Dropped:
      return;
    case State::Failed:
      ++tally_.unreadableMailboxes;
      run.diagnostics.sayf("velkest: mailbox %s could not be read: %s", name, failure_.c_str());
      sinks.databaseFailed(name, RT_ERR_OPEN);
      return;
    case State::Read:
      break;
  }
  ++tally_.mailboxes;
  const uint64_t kb = mailbox_.bytes / 1024;
  const uint32_t sizeKb = kb > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(kb);
  sinks.beginDatabase(DatabaseFound{name, sizeKb, examined_ ? 1u : 0u});
  if (!examined_) {
    sinks.endDatabase(0);
    return;
  }
  for (const std::string& line : lines_) run.diagnostics.say(line.c_str());
  tally_.unreadableMessages += report_.unreadable;
  tally_.damagedMessages += damaged_;
  tally_.moved += report_.moved;
  tally_.gone += report_.gone;
  tally_.passedOver += report_.skipped;
  if (report_.failed || found_.lost()) {
    // Read part way, or its findings could not be held: nothing of it is counted.
    ++tally_.unreadableMailboxes;
    if (report_.failed) {
      run.diagnostics.sayf("velkest: mailbox %s could not be read: %s", name, failure_.c_str());
    }
    sinks.abortDatabase(report_.failed ? RT_ERR_OPEN : RT_ERR_NO_MEMORY);
    return;
  }
  found_.tell(sinks, name);
  sinks.endDatabase(0);
}
