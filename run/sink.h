// Sink: the one interface through which a source (the server scan, the data-file reader)
// says what it found. Sources only find; sinks count, write the data file and print the
// report. A new output is a new sink; the sources do not change.
//
// The order of a run's events:
//   runStart, header?, databasesExpected?, then per database
//     beginDatabase, (attachment | attachmentFailed | noteDamaged)*, endDatabase
//     or databaseFailed (it could not be opened), or abortDatabase (its search failed),
//   then sourceEnd (data files only), endRun.
// A data file may also hold attachments outside any database (they count run-wide and
// into an unnamed record), an endDatabase with no beginDatabase before it (a damaged
// database record: the unnamed record is finished), and discardDatabase (the unnamed
// record is dropped without a row). An early end (inputFailed) may come before runStart;
// endRun always comes last.
//
// SinkList hands every event to its sinks in the order they were added, except the
// end events (endDatabase, abortDatabase, discardDatabase, endRun), which go in reverse
// order: a sink that reads another's records is added after it, sees them complete at
// the end of a database, and is done with them before their owner resets them.
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/attachment_entry.h"
#include "estimate/catalogue_result.h"

enum class RunMode : uint8_t { Directory, SingleDatabase, List, Analyzer, MailStore };

struct RunStart {
  RunMode mode;
  const char* input;        // the path, list file or data file the run reads (shown)
  const char* recordLabel;  // the name of the run-wide record
};

// What a run was made from, as a data file's header carries it.
struct RunHeader {
  const char* input;
  uint32_t minimumSize;
  uint16_t percent;
  uint16_t flags;
};

// A data file's header record as read, before the run decides which header is the run's
// (see datafile/header_rule.h).
struct HeaderRecord {
  uint8_t fields;    // 0..4: how many of input, minimum size, percentage, flags are there
  uint16_t percent;  // when fields >= 3
};

struct DatabaseFound {
  const char* path;
  uint32_t sizeKb;
  // 0: passed over by sampling. A scan says 1; a data file's record is kept as read, and
  // any number but 1 lists its attachments as skipped.
  uint32_t analysed;
};

struct AttachmentFound {
  const AttachmentEntry& entry;
  uint64_t hash;  // catalogueHash(entry)
  // The run-wide lookup made for this attachment ahead of its turn
  // (RunWideLookups::lookUp), when the source had one made.
  bool lookedUp = false;
  CatalogueResult runWide = CatalogueResult::FirstSeen;
};

struct RunEnd {
  bool normalEnd;  // false after an early end: no closing reports, no data-file footer
};

class Sink {
 public:
  virtual ~Sink() = default;

  virtual void runStart(const RunStart&) {}
  virtual void header(const RunHeader&) {}
  // The input could not be used (opened, classified, searched): the run ends early.
  virtual void inputFailed(const char* /*what*/, const char* /*path*/, uint16_t /*status*/) {}
  // A file named by a list could not be opened; the list goes on.
  virtual void inputFileFailed(const char* /*name*/) {}

  // How many databases the walk will go through, when that is known before it starts.
  virtual void databasesExpected(uint64_t /*count*/) {}
  // Attachments the source counted, for the progress line. They come ahead of their
  // attachment events (a search can take long before its database is told), also for a
  // database that is then aborted, and only from sources that walk databases.
  virtual void attachmentsCounted(uint32_t /*count*/) {}

  virtual void beginDatabase(const DatabaseFound&) {}
  virtual void attachment(const AttachmentFound&) {}
  // An attachment whose object could not be read: left out of every figure.
  virtual void attachmentFailed(const char* /*name*/, const char* /*path*/,
                                uint16_t /*status*/) {}
  virtual void noteDamaged() {}
  // status != 0: the database counts among those with errors although it has a row.
  virtual void endDatabase(uint16_t /*status*/) {}
  virtual void abortDatabase(uint16_t /*status*/) {}
  virtual void discardDatabase() {}
  // A database that could not be opened (or whose path does not fit): no row.
  virtual void databaseFailed(const char* /*path*/, uint16_t /*status*/) {}

  // Data files only: a database record too damaged to name one, a footer's error count,
  // and the end of the reading with the count of records that had errors.
  virtual void unreadableDatabaseRecord() {}
  virtual void footer(uint32_t /*errorCount*/) {}
  // Every header record read, whether or not it becomes the run's header.
  virtual void headerRecord(const HeaderRecord&) {}
  // A data file was read to its end without one valid record: it is not a data file.
  virtual void noValidRecord(const char* /*name*/) {}
  virtual void sourceEnd(uint32_t /*recordErrors*/) {}

  virtual void endRun(const RunEnd&) {}

  // Whether the sink does anything with attachments. A run may hand on tens of millions
  // of them, so the list passes them only to sinks that do.
  virtual bool takesAttachments() const { return true; }
  // Whether the sink hears attachmentsCounted, and whether it wants databasesExpected
  // even where the source must read ahead to know it (an -i list is counted first).
  virtual bool takesProgress() const { return false; }
};

class SinkList final : public Sink {
 public:
  void add(Sink* sink) {
    sinks_.push_back(sink);
    if (sink->takesAttachments()) attachmentSinks_.push_back(sink);
    if (sink->takesProgress()) progressSinks_.push_back(sink);
  }

  void runStart(const RunStart& e) override {
    for (Sink* s : sinks_) s->runStart(e);
  }
  void header(const RunHeader& e) override {
    for (Sink* s : sinks_) s->header(e);
  }
  void inputFailed(const char* what, const char* path, uint16_t status) override {
    for (Sink* s : sinks_) s->inputFailed(what, path, status);
  }
  void inputFileFailed(const char* name) override {
    for (Sink* s : sinks_) s->inputFileFailed(name);
  }
  void databasesExpected(uint64_t count) override {
    for (Sink* s : sinks_) s->databasesExpected(count);
  }
  void attachmentsCounted(uint32_t count) override {
    for (Sink* s : progressSinks_) s->attachmentsCounted(count);
  }
  void beginDatabase(const DatabaseFound& e) override {
    for (Sink* s : sinks_) s->beginDatabase(e);
  }
  void attachment(const AttachmentFound& e) override {
    for (Sink* s : attachmentSinks_) s->attachment(e);
  }
  void attachmentFailed(const char* name, const char* path, uint16_t status) override {
    for (Sink* s : sinks_) s->attachmentFailed(name, path, status);
  }
  void noteDamaged() override {
    for (Sink* s : sinks_) s->noteDamaged();
  }
  void endDatabase(uint16_t status) override {
    for (auto s = sinks_.rbegin(); s != sinks_.rend(); ++s) (*s)->endDatabase(status);
  }
  void abortDatabase(uint16_t status) override {
    for (auto s = sinks_.rbegin(); s != sinks_.rend(); ++s) (*s)->abortDatabase(status);
  }
  void discardDatabase() override {
    for (auto s = sinks_.rbegin(); s != sinks_.rend(); ++s) (*s)->discardDatabase();
  }
  void databaseFailed(const char* path, uint16_t status) override {
    for (Sink* s : sinks_) s->databaseFailed(path, status);
  }
  void unreadableDatabaseRecord() override {
    for (Sink* s : sinks_) s->unreadableDatabaseRecord();
  }
  void footer(uint32_t errorCount) override {
    for (Sink* s : sinks_) s->footer(errorCount);
  }
  void headerRecord(const HeaderRecord& e) override {
    for (Sink* s : sinks_) s->headerRecord(e);
  }
  void noValidRecord(const char* name) override {
    for (Sink* s : sinks_) s->noValidRecord(name);
  }
  void sourceEnd(uint32_t recordErrors) override {
    for (Sink* s : sinks_) s->sourceEnd(recordErrors);
  }
  void endRun(const RunEnd& e) override {
    for (auto s = sinks_.rbegin(); s != sinks_.rend(); ++s) (*s)->endRun(e);
  }
  bool takesProgress() const override { return !progressSinks_.empty(); }

 private:
  std::vector<Sink*> sinks_;
  std::vector<Sink*> attachmentSinks_;
  std::vector<Sink*> progressSinks_;
};
