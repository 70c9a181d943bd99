// The mail-store source: the store's mailboxes as jobs of the walk.
#include "mailstore/mail_walk.h"

#include <memory>

#include "mail/mail_store.h"
#include "mail/message_reader.h"
#include "mailstore/mail_tally.h"
#include "mailstore/mailbox_job.h"
#include "runtime/rt.h"
#include "scan/walk_pipeline.h"

namespace {

// "PATH: why" of the store's search, PATH made relative to the store where it lies below.
std::string RelativeProblem(const std::string& problem, const std::string& store) {
  if (problem.compare(0, store.size(), store) == 0 && problem.size() > store.size() &&
      problem[store.size()] == '/')
    return problem.substr(store.size() + 1);
  return problem;
}

// The PATH of "PATH: why", relative to the store where it lies below it.
std::string ProblemPath(const std::string& problem, const std::string& store) {
  std::string relative = RelativeProblem(problem, store);
  size_t colon = relative.find(": ");
  return colon == std::string::npos ? relative : relative.substr(0, colon);
}

}  // namespace

bool RunMailStoreWalk(Run& run, const std::string& store, const char* shown) {
  SinkList& sinks = run.sinks;
  MailStore found;
  std::string error;
  if (!FindMailStore(store, &found, &error)) {
    run.diagnostics.sayf("velkest: %s", error.c_str());
    sinks.inputFailed("read the mail store", shown, RT_ERR_DIRECTORY);
    return false;
  }
  sinks.runStart(RunStart{RunMode::MailStore, shown, shown});
  sinks.header(RunHeader{store.c_str(), 0, run.settings.percent, run.settings.flags});
  sinks.databasesExpected(found.mailboxes.size());
  uint64_t bytes = 0;
  for (const Mailbox& m : found.mailboxes) bytes += m.bytes;
  run.diagnostics.sayf("velkest: reading %s as a mail store: %zu mailboxes, %llu bytes on disk",
                       store.c_str(), found.mailboxes.size(),
                       static_cast<unsigned long long>(bytes));

  MailTally tally;
  for (const std::string& note : found.notes)
    run.diagnostics.sayf("velkest: %s: passed over", RelativeProblem(note, store).c_str());
  // A file or folder the search could not read may be or hold a mailbox: it is told as
  // a database that failed to open, so the report counts it among those with errors.
  for (const std::string& problem : found.problems) {
    ++tally.unreadablePaths;
    run.diagnostics.sayf("velkest: %s (mail there is missing from the figures)",
                         RelativeProblem(problem, store).c_str());
    sinks.databaseFailed(ProblemPath(problem, store).c_str(), RT_ERR_OPEN);
  }

  GMimeSession gmime;
  {
    const uint32_t workers = run.settings.threads > 1 ? run.settings.threads : 0;
    WalkPipeline pipeline(run, workers);
    for (const Mailbox& mailbox : found.mailboxes) {
      if (RtInterruptRequested()) break;
      pipeline.add(std::make_unique<MailboxJob>(mailbox, tally));
    }
    pipeline.endWalk();
    pipeline.deliverAll();
  }
  if (!RtInterruptRequested()) SayMailTally(run, tally, found.hardLinks);
  if (tally.incomplete()) run.incomplete = true;
  return true;
}
