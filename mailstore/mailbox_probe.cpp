// The open test of a mailbox before its draw.
#include "mailstore/mailbox_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include "mail/safe_files.h"

bool MailboxOpens(const Mailbox& mailbox, std::string* why) {
  std::string reason;
  // An mbox path splits at its last slash: "a/b/inbox" opens directory "a/b" beneath root, then
  // regular file "inbox" in it; a bare "inbox" gives parent "" and file "inbox".
  if (mailbox.kind == MailboxKind::kMbox) {
    const size_t slash = mailbox.relative.find_last_of('/');
    const std::string parent =
        slash == std::string::npos ? "" : mailbox.relative.substr(0, slash);
    const std::string file =
        slash == std::string::npos ? mailbox.relative : mailbox.relative.substr(slash + 1);
    int dirfd = OpenBeneath(mailbox.root, parent, &reason);
    if (dirfd < 0) {
      *why = mailbox.path + ": " + reason;
      return false;
    }
    struct stat st;
    int err = 0;
    int fd = OpenRegularFileAt(dirfd, file, &st, &err, &reason);
    ::close(dirfd);
    if (fd < 0) {
      *why = mailbox.path + ": " + reason;
      return false;
    }
    ::close(fd);
    return true;
  }
  int box = OpenBeneath(mailbox.root, mailbox.relative, &reason);
  if (box < 0) {
    *why = mailbox.path + ": " + reason;
    return false;
  }
  bool opens = true;
  // Only a Maildir needs more than its directory: new/ then cur/ must open as directories, and the
  // first that fails names that subfolder in *why and ends the loop; box is closed on every path
  // after it.
  if (mailbox.kind == MailboxKind::kMaildir) {
    for (const char* sub : {"new", "cur"}) {
      int fd = OpenDirectoryAt(box, sub, &reason);
      if (fd < 0) {
        *why = JoinPath(mailbox.path, sub) + ": " + reason;
        opens = false;
        break;
      }
      ::close(fd);
    }
  }
  ::close(box);
  return opens;
}
