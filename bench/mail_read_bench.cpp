// Measures the mail reader alone (no database written): reads every mailbox of a store on
// N threads, split into pieces (FindMboxCuts or FindMessageFileCuts, ReadMailboxRange), and
// prints messages, attachments, bytes, seconds, MB/s and messages/s, and one digest of
// everything read (names, sizes, digests, problems) in mailbox order: the same for any thread
// count when the pieces read what one reading would.
//
// Usage: [PIECE_FILES=N] mail_read_bench STORE [THREADS [PIECE_MB [gmime]]]
// With "gmime", every body is decoded by GMime's decoders (PartReadOptions::gmimeOnly):
// the digest must not change.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/sha256.h"
#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mail/message_reader.h"

namespace {

constexpr uint64_t kPieceFiles = 2000;  // message files per piece of a Maildir

struct Unit {
  const Mailbox* mailbox;
  std::shared_ptr<const MessageFiles> listing;
  bool piece;
  uint64_t begin, end;
  // Filled by the thread that reads it.
  uint64_t messages = 0, attachments = 0, bytes = 0;
  Sha256Digest digest{};
};

class Hasher : public MessageVisitor {
 public:
  explicit Hasher(Unit* unit) : unit_(unit) {}
  bool Message(const std::string& where, uint64_t bytes, MailMessage* m) override {
    std::string line = where + "\t" + std::to_string(bytes) + "\t" + m->subject + "\n";
    for (const MailAttachment& a : m->attachments) {
      line += a.name + "\t" + std::to_string(a.fileSize) + "\t" + Sha256Hex(a.digest) + "\n";
    }
    for (const std::string& p : m->problems) line += "problem\t" + p + "\n";
    sha_.Update(line.data(), line.size());
    unit_->attachments += m->attachments.size();
    return true;
  }
  bool Unreadable(const std::string& where, const std::string& why) override {
    std::string line = "unreadable\t" + where + "\t" + why + "\n";
    sha_.Update(line.data(), line.size());
    return true;
  }
  void Finish() { sha_.Finish(&unit_->digest); }

 private:
  Unit* unit_;
  Sha256 sha_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mail_read_bench STORE [THREADS [PIECE_MB]]\n");
    return 2;
  }
  unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  uint64_t pieceBytes = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 64) << 20;
  const char* files = std::getenv("PIECE_FILES");
  uint64_t pieceFiles = files != nullptr ? std::strtoull(files, nullptr, 10) : kPieceFiles;
  if (threads == 0) threads = 1;
  GMimeSession gmime;
  auto started = std::chrono::steady_clock::now();
  MailStore store;
  std::string error;
  if (!FindMailStore(argv[1], &store, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<Unit> units;
  for (const Mailbox& m : store.mailboxes) {
    std::vector<uint64_t> cuts;
    std::shared_ptr<const MessageFiles> listing;
    if ((m.kind == MailboxKind::kMbox && FindMboxCuts(m, pieceBytes, &cuts)) ||
        (m.kind != MailboxKind::kMbox &&
         FindMessageFileCuts(m, pieceFiles, &cuts, nullptr, &listing))) {
      for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        units.push_back({&m, listing, true, cuts[i], cuts[i + 1]});
      }
    } else {
      units.push_back({&m, nullptr, false, 0, 0});
    }
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    PartReadOptions options;
    options.gmimeOnly = argc > 4 && std::string(argv[4]) == "gmime";
    for (size_t i; (i = next.fetch_add(1)) < units.size();) {
      Unit& u = units[i];
      Hasher hasher(&u);
      MailboxReport r = u.piece ? ReadMailboxRange(*u.mailbox, u.begin, u.end, options, &hasher,
                                                   u.listing.get())
                                : ReadMailbox(*u.mailbox, options, &hasher);
      hasher.Finish();
      u.messages = r.messages;
      u.bytes = r.bytesRead;
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  uint64_t messages = 0, attachments = 0, bytes = 0;
  Sha256 all;
  for (const Unit& u : units) {
    messages += u.messages;
    attachments += u.attachments;
    bytes += u.bytes;
    all.Update(u.digest.data(), u.digest.size());
  }
  Sha256Digest digest;
  all.Finish(&digest);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "threads %u  pieces %zu  messages %llu  attachments %llu  bytes %llu  %.3f s  %.1f MB/s  "
      "%.0f messages/s  peak %.1f MB  digest %s\n",
      threads, units.size(), static_cast<unsigned long long>(messages),
      static_cast<unsigned long long>(attachments), static_cast<unsigned long long>(bytes),
      seconds, bytes / 1048576.0 / seconds, messages / seconds, usage.ru_maxrss / 1024.0,
      Sha256Hex(digest).substr(0, 16).c_str());
  return 0;
}
