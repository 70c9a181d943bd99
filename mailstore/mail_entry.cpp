// A message's attachment as an AttachmentEntry.
#include "mailstore/mail_entry.h"

#include <cstdint>
#include <cstring>

bool MailAttachmentEntry(const MailAttachment& attachment, AttachmentEntry* entry,
                         std::string* problem) {
  constexpr uint64_t kLargestName = 0xffff;  // a stored name's length is 16 bits
  if (attachment.fileSize > UINT32_MAX || attachment.storedSize > UINT32_MAX ||
      attachment.name.size() > kLargestName) {
    *problem = (attachment.name.empty() ? std::string("an attachment")
                                        : attachment.name.substr(0, NAME_CAPACITY - 1)) +
               ": larger than an attachment can record (4 GB - 1 byte, names of 64 KB)";
    return false;
  }
  std::memset(entry, 0, sizeof *entry);
  const size_t kept = std::min<size_t>(attachment.name.size(), NAME_CAPACITY - 1);
  // A NUL inside a name ends it, as the scan of a database ends it there too.
  size_t n = 0;
  while (n < kept && attachment.name[n] != '\0') {
    entry->name[n] = attachment.name[n];
    ++n;
  }
  entry->name[n] = '\0';
  entry->nameLength = static_cast<uint32_t>(attachment.name.size());
  entry->fileSize = static_cast<uint32_t>(attachment.fileSize);
  entry->key = entry->nameLength + entry->fileSize;
  entry->storedSize = static_cast<uint32_t>(attachment.storedSize);
  entry->compressionType = 0;
  entry->refCount = 0;
  entry->hasDigest = true;
  std::memcpy(entry->digest, attachment.digest.data(), sizeof entry->digest);
  return true;
}
