// Attachment descriptors and objects: RtCanonicalRead decodes stored descriptors,
// RtObjectSize gives an object's stored size.
#include <cstring>

#include "common/zdx_layout.h"
#include "runtime/rt.h"
#include "runtime/rt_state.h"

// Decodes `count` stored descriptors from *cursor into the caller's RtFileDescriptor array, one at
// a time, and moves the cursor past each by RT_STORED_DESCRIPTOR_SIZE. Any struct type other than
// RT_STRUCT_FILE_DESCRIPTOR, or a null cursor, *cursor or out, returns at once and leaves the
// cursor and out untouched. A count of 0 does nothing.
void RtCanonicalRead(const char** cursor, uint16_t structType, void* out, uint16_t count) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr ||
      structType != RT_STRUCT_FILE_DESCRIPTOR) {
    return;
  }
  auto* host = static_cast<RtFileDescriptor*>(out);
  for (uint16_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const ZdxDescriptor stored = ZdxDecodeDescriptor(p);
    // Zero-initialised, so any field of the host record not set below reaches the caller as 0.
    RtFileDescriptor d{};
    d.objectType = stored.objectType;
    d.objectId = stored.objectId;
    d.nameLength = stored.nameLength;
    d.compressionType = stored.compression;
    d.fileSize = stored.fileSize;
    d.flags = stored.flags;
    d.modified = stored.modified;
    std::memcpy(&host[i], &d, sizeof d);
    *cursor += RT_STORED_DESCRIPTOR_SIZE;
  }
}

// The unnamed uint16_t parameter is ignored. objectClass gets the object's type only when the
// lookup succeeds, and rights always stays 0.
RtStatus RtObjectSize(RtHandle db, uint32_t objectId, uint16_t, uint32_t* size,
                      uint16_t* objectClass, uint16_t* rights) {
  // Callers may not check the status: the outputs are always defined, 0 on failure.
  if (size) *size = 0;
  if (objectClass) *objectClass = 0;
  if (rights) *rights = 0;
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (size == nullptr) return RT_ERR_BAD_ARGUMENT;
  const auto* database = rt::Find<rt::DatabaseObject>(db);
  if (database == nullptr) return RT_ERR_BAD_HANDLE;
  uint16_t type = 0;
  // During a note search, ObjectSize answers from the object table it loads once, rather than with
  // one query per object.
  RtStatus s = database->db->ObjectSize(objectId, size, &type);
  if (s == 0 && objectClass) *objectClass = type;
  return s;
}

// Unlike RtObjectSize, this checks known and digest before writing anything, so a null pointer
// returns RT_ERR_BAD_ARGUMENT with no output changed. digest is written only on success when the
// object is known; otherwise it keeps its old bytes.
RtStatus RtObjectDigest(RtHandle db, uint32_t objectId, uint16_t compression,
                        uint8_t digest[32], bool* known) {
  if (known == nullptr || digest == nullptr) return RT_ERR_BAD_ARGUMENT;
  *known = false;
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  const auto* database = rt::Find<rt::DatabaseObject>(db);
  if (database == nullptr) return RT_ERR_BAD_HANDLE;
  Sha256Digest value{};
  RtStatus s = database->db->ObjectDigest(objectId, compression, &value, known);
  if (s == 0 && *known) std::memcpy(digest, value.data(), value.size());
  return s;
}
