// Attachment descriptors and objects: RtCanonicalRead decodes stored descriptors,
// RtObjectSize gives an object's stored size.
#include <cstring>

#include "runtime/rt.h"
#include "runtime/rt_state.h"

namespace {

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int64_t I64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

}  // namespace

void RtCanonicalRead(const char** cursor, uint16_t structType, void* out, uint16_t count) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr ||
      structType != RT_STRUCT_FILE_DESCRIPTOR) {
    return;
  }
  auto* host = static_cast<RtFileDescriptor*>(out);
  for (uint16_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    RtFileDescriptor d{};
    d.objectType = U16(p + 0);
    d.objectId = U32(p + 2);
    d.nameLength = U16(p + 6);
    d.compressionType = U16(p + 8);
    d.fileSize = U32(p + 10);
    d.flags = U16(p + 14);
    d.modified = I64(p + 16);
    std::memcpy(&host[i], &d, sizeof d);
    *cursor += RT_STORED_DESCRIPTOR_SIZE;
  }
}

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
  RtStatus s = database->db->ObjectSize(objectId, size, &type);
  if (s == 0 && objectClass) *objectClass = type;
  return s;
}
