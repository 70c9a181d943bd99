// Notes and their items: RtNoteOpen reads a note's items at once; RtItemFirst and
// RtItemNext walk the items of one name, handing each value out in its own pool.
#include <cstring>

#include "runtime/rt.h"
#include "runtime/rt_state.h"

namespace {

// Pool 0, block 0 is the empty block handed out by every failed or missed lookup.
constexpr RtBlockId NULL_BLOCK{0, 0};

// Finds the first item named `name` at index `from` or later and hands it out.
RtStatus HandOutItem(RtHandle note, uint32_t from, const char* name, uint16_t nameLength,
                     RtBlockId* item, uint16_t* valueType, RtBlockId* value,
                     uint32_t* valueLength) {
  if (item) *item = NULL_BLOCK;
  if (value) *value = NULL_BLOCK;
  if (valueType) *valueType = 0;
  if (valueLength) *valueLength = 0;
  auto* object = rt::Find<rt::NoteObject>(note);
  if (object == nullptr) return RT_ERR_BAD_HANDLE;
  // With nameLength 0, only items whose name is empty match.
  if (name == nullptr && nameLength > 0) return RT_ERR_BAD_ARGUMENT;
  // The scan starts at from, which lets RtItemNext resume at the item after the one it was given.
  for (uint32_t i = from; i < object->itemCount; ++i) {
    rt::NoteItem& candidate = object->items[i];
    if (candidate.name.size() != nameLength ||
        std::memcmp(candidate.name.data(), name, nameLength) != 0) {
      continue;
    }
    // The value is loaded only for the matched item, not for those skipped.
    if (RtStatus s = object->db->LoadValue(object->noteId, &candidate)) return s;
    // Each hand-out adds a new pool and records it in the note, so calling RtItemFirst twice
    // yields two pools, and RtNoteClose releases all of them.
    uint32_t pool = rt::AddPool(note, i, candidate.value.data());
    object->pools.push_back(pool);
    const auto* bytes = reinterpret_cast<const unsigned char*>(candidate.value.data());
    // Item and value name the same pool at block 0, and either can be passed to RtItemNext.
    if (item) *item = RtBlockId{pool, 0};
    if (value) *value = RtBlockId{pool, 0};
    // The first two value bytes are read little-endian: bytes 0x01 and 0x05 give type 0x0501.
    if (valueType) *valueType = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    if (valueLength) *valueLength = static_cast<uint32_t>(candidate.value.size());
    return 0;
  }
  return RT_ERR_NO_MORE_ITEMS;
}

}  // namespace

RtStatus RtNoteOpen(RtHandle db, uint32_t noteId, uint32_t, RtHandle* note) {
  if (note) *note = 0;
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (note == nullptr) return RT_ERR_BAD_ARGUMENT;
  const auto* database = rt::Find<rt::DatabaseObject>(db);
  if (database == nullptr) return RT_ERR_BAD_HANDLE;
  rt::NoteObject object;
  object.db = database->db;
  object.noteId = noteId;
  // The note borrows the thread's spare pool list, keeping its capacity; the list goes back to the
  // spare slot on a failed read here or on RtNoteClose.
  object.pools.swap(rt::Tables().sparePoolList);
  if (RtStatus s = object.db->ReadNote(noteId, &object.items, &object.itemCount)) {
    object.db->Recycle(&object.items);
    rt::Tables().sparePoolList.swap(object.pools);
    return s;
  }
  *note = rt::AddHandle(std::move(object));
  return 0;
}

RtStatus RtNoteClose(RtHandle note) {
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  auto* object = rt::Find<rt::NoteObject>(note);
  if (object == nullptr) return RT_ERR_BAD_HANDLE;
  // Pools are released before the list is emptied and handed back as the thread's spare.
  rt::ReleasePools(object->pools);
  object->pools.clear();
  rt::Tables().sparePoolList.swap(object->pools);
  object->db->Recycle(&object->items);
  rt::Tables().handles.Remove(note);
  return 0;
}

RtStatus RtItemFirst(RtHandle note, const char* name, uint16_t nameLength, RtBlockId* item,
                     uint16_t* valueType, RtBlockId* value, uint32_t* valueLength) {
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  return HandOutItem(note, 0, name, nameLength, item, valueType, value, valueLength);
}

RtStatus RtItemNext(RtHandle note, RtBlockId current, const char* name, uint16_t nameLength,
                    RtBlockId* item, uint16_t* valueType, RtBlockId* value,
                    uint32_t* valueLength) {
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  const rt::Pool* pool = rt::Tables().pools.Find(current.pool);
  // The current block must come from a pool handed out for this same note; on a mismatch only item
  // and value are reset, while valueType and valueLength keep their contents.
  if (pool == nullptr || pool->note != note) {
    if (item) *item = NULL_BLOCK;
    if (value) *value = NULL_BLOCK;
    return RT_ERR_BAD_HANDLE;
  }
  return HandOutItem(note, pool->item + 1, name, nameLength, item, valueType, value,
                     valueLength);
}

void* RtBlockLock(uint32_t pool) {
  rt::ThreadTables& s = rt::Tables();
  rt::Pool* found = s.pools.Find(pool);
  if (found == nullptr) return nullptr;
  // Locks are counted per pool, and lockedPools counts pools holding at least one lock, so two
  // locks on one pool add 1.
  if (found->locks++ == 0) ++s.lockedPools;
  return const_cast<char*>(found->data);
}

void RtBlockUnlock(uint32_t pool) {
  rt::ThreadTables& s = rt::Tables();
  rt::Pool* found = s.pools.Find(pool);
  // Unlocking an unknown or unlocked pool is ignored, so neither count drops below zero.
  if (found == nullptr || found->locks == 0) return;
  if (--found->locks == 0) --s.lockedPools;
}
