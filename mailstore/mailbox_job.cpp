// MailboxJob: the open, draw, read (whole or in pieces) and telling of one mailbox.
#include "mailstore/mailbox_job.h"

#include <vector>

#include "mailstore/mailbox_probe.h"
#include "runtime/rt.h"

namespace {

// A mailbox of at least two pieces' bytes is read in pieces: big enough that a piece's
// fixed costs (a listing, a parser) do not count, small enough that the threads share a
// large mailbox. A Maildir is cut every so many files.
constexpr uint64_t kPieceBytes = 8ull << 20;
constexpr uint64_t kPieceFiles = 2048;

}  // namespace

bool MailboxJob::split(WalkTurn& turn) {
  std::vector<uint64_t> cuts;
  std::shared_ptr<const MessageFiles> listing;
  if (mailbox_.bytes < 2 * kPieceBytes) return false;
  if (mailbox_.kind == MailboxKind::kMbox) {
    if (!FindMboxCuts(mailbox_, kPieceBytes, &cuts)) return false;
  } else if (!FindMessageFileCuts(mailbox_, kPieceFiles, &cuts, nullptr, &listing)) {
    return false;
  }
  if (cuts.size() < 3) return false;  // one piece: read whole
  // What tell reads is settled before the first piece is added.
  split_ = true;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (!turn.addSubJob(
            std::make_unique<MailboxPieceJob>(mailbox_, cuts[i], cuts[i + 1], listing, tally_)))
      return true;
  }
  return true;
}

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
  if (!examined_ || split(turn)) return;
  findings_.read(mailbox_, turn);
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
  if (split_) return;  // the pieces tell the rest, tellEnd ends it
  if (examined_ && !findings_.tell(run, name, tally_)) {
    // Read part way, or its findings could not be held: nothing of it is counted.
    ++tally_.unreadableMailboxes;
    sinks.abortDatabase(findings_.report.failed ? RT_ERR_OPEN : RT_ERR_NO_MEMORY);
    return;
  }
  sinks.endDatabase(0);
}

void MailboxJob::tellEnd(Run& run) {
  if (split_) run.sinks.endDatabase(0);
}

void MailboxPieceJob::tell(Run& run) {
  // The mailbox has begun and other pieces may be told already: a piece that failed is
  // missing from its figures, and said so.
  if (!findings_.tell(run, mailbox_.name.c_str(), tally_)) ++tally_.unreadableMessages;
}
