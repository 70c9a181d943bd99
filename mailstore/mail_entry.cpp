// A message's attachment as an AttachmentEntry.
#include "mailstore/mail_entry.h"

#include <cstdint>
#include <cstring>

#include "estimate/entry_codec.h"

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
  // The rule every source makes its entries by, as the import's descriptor declares them.
  setEntryName(entry, attachment.name.data(), attachment.name.size());
  setEntrySizes(entry, static_cast<uint32_t>(attachment.name.size()),
                static_cast<uint32_t>(attachment.fileSize),
                static_cast<uint32_t>(attachment.storedSize), 0);
  entry->refCount = 0;
  entry->hasDigest = true;
  std::memcpy(entry->digest, attachment.digest.data(), sizeof entry->digest);
  return true;
}
