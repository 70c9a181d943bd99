// Reading a mailbox in pieces on worker threads (see piece_reader.h).
#include "tools/import/piece_reader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What a visitor was told, kept to be told again in order.
struct Event {
  // An Event owns the message it was handed, moved in by Recorder. The visitor later gets a
  // pointer into the piece's own copy.
  enum class Kind { kMessage, kUnreadable, kNote } kind;
  std::string where;  // the note's line for kNote
  uint64_t bytes = 0;
  std::string why;
  MailMessage message;
};

// Written only by the worker that took it. done is set under the mutex after events and report are
// filled, and the calling thread reads them only after it sees done.
struct Piece {
  uint64_t begin = 0, end = 0;
  std::vector<Event> events;
  MailboxReport report;
  bool done = false;
};

class Recorder : public MessageVisitor {
 public:
  Recorder(Piece* piece, const std::atomic<bool>* stop) : piece_(piece), stop_(stop) {}
  // Returning false once stop is set ends the worker's ReadMailboxRange early, when the calling
  // thread no longer needs the piece.
  bool Message(const std::string& where, uint64_t bytes, MailMessage* message) override {
    piece_->events.push_back({Event::Kind::kMessage, where, bytes, "", std::move(*message)});
    return !stop_->load();
  }
  bool Unreadable(const std::string& where, const std::string& why) override {
    piece_->events.push_back({Event::Kind::kUnreadable, where, 0, why, {}});
    return !stop_->load();
  }
  void Note(const std::string& line) override {
    piece_->events.push_back({Event::Kind::kNote, line, 0, "", {}});
  }

 private:
  Piece* piece_;
  const std::atomic<bool>* stop_;
};

// Only the counters are summed; stopped and failed are decided by the calling thread.
void Add(MailboxReport* sum, const MailboxReport& r) {
  sum->messages += r.messages;
  sum->unreadable += r.unreadable;
  sum->moved += r.moved;
  sum->gone += r.gone;
  sum->hardLinks += r.hardLinks;
  sum->skipped += r.skipped;
  sum->bytesRead += r.bytesRead;
}

}  // namespace

MailboxReport ReadMailboxOnThreads(const Mailbox& mailbox, const PartReadOptions& options,
                                   unsigned threads, MessageVisitor* visitor,
                                   const PieceSizes& sizes) {
  std::vector<uint64_t> cuts;
  std::shared_ptr<const MessageFiles> listing;  // taken once, read by every piece
  // An mbox is cut at message boundaries about mboxBytes apart. Other mailboxes are cut at every
  // file, and the file listing is kept in listing so all pieces share one.
  bool cut = threads > 1 && (mailbox.kind == MailboxKind::kMbox
                                 ? FindMboxCuts(mailbox, sizes.mboxBytes, &cuts)
                                 : FindMessageFileCuts(mailbox, 1, &cuts, nullptr, &listing));
  if (cut && mailbox.kind != MailboxKind::kMbox) {
    // Pieces of many files: every perPiece-th cut.
    uint64_t files = cuts.back();
    // Example: 10,000 files on 4 threads with 16 pieces per thread gives 10000 / 64 = 156, raised
    // to 256. The cuts become 0, 256, ..., 9984, 10000, which makes 40 pieces.
    uint64_t perPiece =
        std::max<uint64_t>(files / (threads * sizes.piecesPerThread), sizes.fewestFiles);
    std::vector<uint64_t> fewer;
    for (uint64_t at = 0; at < files; at += perPiece) fewer.push_back(at);
    fewer.push_back(files);
    cuts.swap(fewer);
  }
  // Two cuts make a single piece, which one ReadMailbox reads without threads.
  if (!cut || cuts.size() <= 2) return ReadMailbox(mailbox, options, visitor);

  std::vector<Piece> pieces(cuts.size() - 1);
  for (size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].begin = cuts[i];
    pieces[i].end = cuts[i + 1];
  }
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0;      // the next piece a worker takes
  size_t replayed = 0;  // pieces the calling thread is done with
  std::atomic<bool> stop{false};
  // A worker takes piece next only while next < replayed + ahead. So at most ahead pieces past the
  // last replayed one are read and held at once.
  const size_t ahead = threads + 2;
  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock,
                     [&] { return stop || next >= pieces.size() || next < replayed + ahead; });
        if (stop || next >= pieces.size()) return;
        i = next++;
      }
      // Reading runs outside the lock; only taking a piece and publishing its result are locked.
      Recorder recorder(&pieces[i], &stop);
      MailboxReport r = ReadMailboxRange(mailbox, pieces[i].begin, pieces[i].end, options,
                                         &recorder, listing.get());
      std::lock_guard<std::mutex> lock(mutex);
      pieces[i].report = r;
      pieces[i].done = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

  MailboxReport report;
  // Pieces are replayed strictly in order, each once its worker has set done, whatever order they
  // finished in.
  for (size_t i = 0; i < pieces.size() && !report.stopped && !report.failed; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return pieces[i].done; });
    }
    Piece& p = pieces[i];
    // A failed piece ends the replay. The pieces before it have been replayed; its own events are
    // dropped.
    if (p.report.failed) {
      report.failed = true;
      report.failure = p.report.failure;
      break;
    }
    Add(&report, p.report);
    for (Event& e : p.events) {
      bool more = true;
      if (e.kind == Event::Kind::kMessage) {
        more = visitor->Message(e.where, e.bytes, &e.message);
      } else if (e.kind == Event::Kind::kUnreadable) {
        more = visitor->Unreadable(e.where, e.why);
      } else {
        visitor->Note(e.where);
      }
      if (!more) {
        report.stopped = true;
        break;
      }
    }
    // A piece whose reading stopped also ends the replay, after its recorded events are replayed.
    report.stopped = report.stopped || p.report.stopped;
    // Frees the piece's messages. Moving replayed on then lets a waiting worker take another
    // piece.
    std::vector<Event>().swap(p.events);
    std::lock_guard<std::mutex> lock(mutex);
    replayed = i + 1;
    changed.notify_all();
  }
  {
    // Wakes every waiting worker so it returns, and makes running Recorders return false. The join
    // follows because the workers use this function's locals.
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
  }
  for (std::thread& t : pool) t.join();
  return report;
}
