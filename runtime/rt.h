// The database runtime layer: the only way the estimator reaches ZDX databases.
//
// Contract shared by every operation:
//  - Statuses are 16-bit; 0 is success. Bits 0-13 are the error number, bit 15
//    (RT_STATUS_SHOWN) marks a status whose text was already shown. Messages print
//    (status & 0x3fff) as "0x%x".
//  - Handles (databases, directories, notes, formulas, block pools) are 32-bit, 0 when
//    absent. Every handle is released by the caller on the path that acquired it;
//    RtOpenHandleCount() tells how many the calling thread has open (RtTerm reports
//    leaks).
//  - Nothing here ever writes to a database: ZDX files are opened read-only.
//  - Relative database paths resolve against the data directory (ZDX_DATA_DIR, default
//    the current directory); the empty path is the data directory itself.
//  - Threads: once RtInit returned, several threads may each open, search, read and
//    close databases of their own at the same time (when RtConcurrentDatabases() says
//    so). A handle belongs to the thread that opened it: the other threads do not know
//    it (RT_ERR_BAD_HANDLE). Callbacks run on the caller's thread inside RtSearch.
//    Start-up, task, log and RtTerm, and the hooks of rt_testing.h, are called from one
//    thread while no other uses the runtime.
//
// Implementation notes for this layer (behaviour callers and tests rely on):
//  - Log lines: "YYYY-MM-DD HH:MM:SS <text>", plus " (status 0x%x: <status text>)" when
//    the status is non-zero.
//  - Opening validates application_id 0x5A445831, user_version 1 (a higher version is
//    RT_ERR_VERSION, other ids/tables RT_ERR_NOT_ZDX), and the three tables. Read-only,
//    through a file layer that cannot create, write or delete a file; never leaves
//    -journal/-wal/-shm files, never takes a write lock, never checkpoints a log.
//  - Each open database handle reads one snapshot: RtDbSize, the note search, the notes,
//    their items and RtObjectSize all see the same committed state, while writers go
//    on (a write-ahead-log database is read through its log; a rollback-journal one is
//    waited for while a writer commits, up to 2 s, then RT_ERR_LOCKED). A disk read
//    error (RT_ERR_DISK_READ) or lack of memory (RT_ERR_NO_MEMORY) in a snapshot makes
//    every later read of that handle fail with the same status (zdx_database.h).
//  - Speed: prepared statements are made once per database handle and reused across
//    notes; a note search may read the matching notes' items in one pass so RtNoteOpen
//    costs no extra query. RtDbSize reuses the connection of an open handle of the
//    calling thread for the same path when there is one.
//  - Directory search: regular files ending ".zdx" (any case), descending into
//    subdirectories but never through symbolic links to directories (no loops); an
//    unreadable subdirectory is skipped with a warning on standard error; only an
//    unreadable searched directory fails the search (RT_ERR_DIRECTORY).
//  - Notes: each item value lives in its own block pool (offset 0), freed at RtNoteClose.
//  - RtTerm and RtInit reset all state, so tests may run the program repeatedly.
//    runtime/rt_testing.h adds RtResetState and one-shot failure injection for tests.
//  - A database path that lies outside the data directory is reported absolute.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/zdx_layout.h"

using RtStatus = uint16_t;
using RtHandle = uint32_t;

constexpr RtStatus RT_STATUS_SHOWN = 0x8000;
constexpr RtStatus RT_ERROR_MASK = 0x3fff;

// Error numbers of the runtime's own statuses (texts in RtStatusText).
enum RtError : RtStatus {
  RT_ERR_NOT_INITIALISED = 0x101,  // an operation before RtInit or after RtTerm
  RT_ERR_ALREADY_INITIALISED = 0x102,
  RT_ERR_NOT_FOUND = 0x103,     // file or directory does not exist
  RT_ERR_NOT_ZDX = 0x104,       // not a ZDX database (foreign, empty, random bytes)
  RT_ERR_VERSION = 0x105,       // ZDX of an unsupported format version
  RT_ERR_OPEN = 0x106,          // cannot be opened: permission denied
  RT_ERR_NOTE_DAMAGED = 0x107,  // whole status 263: a damaged note
  RT_ERR_READ = 0x108,          // database could not be read (truncated, damaged)
  RT_ERR_NOTE_NOT_FOUND = 0x109,
  RT_ERR_OBJECT_NOT_FOUND = 0x10a,
  RT_ERR_OBJECT_DAMAGED = 0x10b,  // data length differs from stored_size
  RT_ERR_BAD_HANDLE = 0x10c,
  RT_ERR_PATH_TOO_LONG = 0x10d,  // a path does not fit the buffer it is meant for
  RT_ERR_FORMULA = 0x10e,        // formula not understood (only @Attachments is)
  RT_ERR_DIRECTORY = 0x10f,      // a directory could not be read
  RT_ERR_LOG = 0x111,            // the server log (ZDX_LOG) cannot be written
  RT_ERR_NO_MEMORY = 0x112,
  RT_ERR_BAD_ARGUMENT = 0x113,
  RT_ERR_IS_DIRECTORY = 0x114,    // a directory where a database was expected
  RT_ERR_LOCKED = 0x115,          // database locked by a writer
  RT_ERR_DATA_DIRECTORY = 0x116,  // ZDX_DATA_DIR is not a usable directory
  RT_ERR_TIME = 0x117,            // the date and time could not be converted
  RT_ERR_DISK_READ = 0x118,       // the disk failed a read (I/O error) of a database
  RT_ERR_NO_MORE_ITEMS = 0x222,   // ends an item walk (RtItemNext)
};

// ---- start-up and task -------------------------------------------------------------

// Brings the runtime up for this process. Fails when already initialised.
RtStatus RtInit(int argc, char** argv);
// Gives the argument pair the program uses from now on (a copy owned by the runtime,
// released by RtArgsRelease).
RtStatus RtArgsPrepare(int argc, char** argv, int* argcOut, char*** argvOut);
// Prepares the calling thread to run `entry`; the two reserved words must be 0. Kept for
// programs that run their task on a thread of their own; velkest runs on the main
// thread and does not call it.
RtStatus RtThreadPrepare(void* entry, int argc, char** argv, uint32_t reserved1,
                         uint32_t reserved2);
RtStatus RtArgsRelease(int argc, char** argv);
// Ends the runtime: closes nothing on the caller's behalf, but reports on standard
// error any handle still open (a leak), then forgets all state. Safe to call once
// after every successful RtInit.
void RtTerm();

// Writes the status's text (at most size-1 characters, terminated) into buffer.
// Returns the error number (status & 0x3fff); 0 for success. Every runtime error
// number has a non-zero low byte, so the value is usable as a process exit status.
uint32_t RtStatusText(uint32_t status, char* buffer, uint16_t size);
// As RtStatusText; kept separate because callers use it after a task has ended.
uint32_t RtStatusTextCheck(uint32_t status, char* buffer, uint16_t size);

// Task management: one task per process.
uint32_t RtTaskInit(int argc, char** argv);
RtStatus RtTaskContext(void** context, uint32_t reserved1, uint32_t reserved2);
// Ends the task started by RtTaskInit; returns `status` unchanged, or its own failure.
uint32_t RtTaskTerm(uint32_t status);
// Appends one time-stamped line to the server log (ZDX_LOG; default server.log in the
// data directory, standard error when that cannot be written; "-" is standard error).
// A non-zero `status` is appended to the line with its text.
RtStatus RtLogEvent(const char* text, void* context, uint32_t status, uint32_t reserved);
// Sends the default server log (ZDX_LOG unset) to standard error, as for a data directory
// that cannot be written: for one that must not be, such as a mail store being read. After
// RtInit, until RtTerm.
void RtLogToStandardError();

// ---- paths, settings, time -------------------------------------------------------------

// The data directory (ZDX_DATA_DIR or the current directory), as an absolute path.
RtStatus RtDataDirectory(char* buffer, size_t size);
// Makes the path the runtime opens for `name`. Server and directory are reserved
// (pass nullptr). A relative name stays relative: files named on the command line
// open relative to the current directory, database paths against the data directory.
// Fails with RT_ERR_PATH_TOO_LONG when the result does not fit `size` (out is then "").
RtStatus RtPathConstruct(const char* server, const char* directory, const char* name, char* out,
                         size_t size);
// Copies the environment setting into buffer (terminated, at most size-1 characters).
// Returns its length; 0 when unset. A value that does not fit is cut.
uint32_t RtEnvString(const char* name, char* buffer, size_t size);

struct RtTimeDate {
  uint8_t opaque[8];
};
void RtTimeNow(RtTimeDate* now);
// Local date and time as "YYYY-MM-DD HH:MM:SS". The two format pointers are reserved.
RtStatus RtTimeText(const void* intlFormat, const void* textFormat, const RtTimeDate* time,
                    char* buffer, uint16_t size, uint16_t* length);

// ---- databases and searches ----------------------------------------------------------

constexpr uint16_t RT_CLASS_DATABASE = 1;
constexpr uint16_t RT_CLASS_DIRECTORY = 2;

// The words callers pass where the operations below reserve an argument. This runtime
// ignores them (it has one way to open, search and read); they keep the calls saying
// what they ask for: a database opened for scanning, a directory search for databases,
// a note search for documents, a note opened with its items.
constexpr uint16_t RT_OPEN_SCAN = 4;
constexpr uint16_t RT_SEARCH_DIRECTORY = 6;
constexpr uint16_t RT_SEARCH_DATABASE_FILES = 0x2004;
constexpr uint16_t RT_SEARCH_NOTES = 2;
constexpr uint16_t RT_CLASS_DOCUMENT = 1;
constexpr uint32_t RT_NOTE_OPEN_DEFAULT = 0x03000001;

// Opens a directory (class 2) or a ZDX database (class 1) read-only.
RtStatus RtDbOpen(const char* path, RtHandle* handle);
RtStatus RtDbClass(RtHandle handle, uint16_t* dbClass);
// Opens a database for scanning; `options` is reserved (RT_OPEN_SCAN). A directory
// fails with RT_ERR_IS_DIRECTORY.
RtStatus RtDbOpenEx(const char* path, uint16_t options, RtHandle* handle);
RtStatus RtDbClose(RtHandle handle);

// Size information of a database, 16 bytes.
struct RtDbInfo {
  uint32_t fileKb;    // 0: bytes of the file on disk / 1024
  uint32_t sparseKb;  // 4: stored_size of sparse objects / 1024
  uint32_t sizeKb;    // 8: (file bytes + sparse bytes) / 1024, the database size; for a
                      //    database of one mailbox row, that row's bytes / 1024
  uint32_t flags;     // 12: RT_DB_MAILBOX, or 0
};
// RtDbInfo::flags: the database was imported from one mailbox (its one `mailbox` row):
// its size is the mailbox's, and its attachments carry their content digests.
constexpr uint32_t RT_DB_MAILBOX = 0x1;
static_assert(sizeof(RtDbInfo) == 16);
RtStatus RtDbSize(const char* path, RtDbInfo* info);

using RtFormula = uint32_t;
// Compiles a selection formula. Only "@Attachments" is understood: every note of
// class 1 holding an item named $FILE. On failure the call returns RT_ERR_FORMULA and
// also puts the compile error into *compileError.
RtStatus RtFormulaCompile(const char* text, uint16_t length, RtFormula* formula,
                          RtStatus* compileError);
// Releases a compiled formula.
RtStatus RtMemFree(RtFormula formula);

// What a search hands its callback: a fixed header, then the summary buffer.
struct RtSearchMatch {
  uint32_t searchHandle;     // 0
  uint32_t matchIndex;       // 4: 0, 1, 2 ... within this search
  uint32_t matchCount;       // 8: directory searches: the matches the search gives in all
  uint32_t reserved12;       // 12
  uint32_t noteId;           // 16: the matching note (note searches)
  uint16_t noteClass;        // 20
  uint16_t reserved22;       // 22
  uint8_t reserved24[32];    // 24
  unsigned char summary[1];  // 56: summary buffer (directory searches); variable length
};
static_assert(offsetof(RtSearchMatch, noteId) == 16);
static_assert(offsetof(RtSearchMatch, summary) == 56);

using RtSearchCallback = RtStatus (*)(void* context, const RtSearchMatch* match);

// Searches a directory (formula 0; every .zdx file below it, recursively, in byte
// order of the relative path, each with summary value "$Path") or a database (a
// compiled formula; matching notes in ascending note id). Flags and class selector
// are reserved (RT_SEARCH_DIRECTORY/RT_SEARCH_DATABASE_FILES, RT_SEARCH_NOTES/
// RT_CLASS_DOCUMENT). The callback's result is ignored.
RtStatus RtSearch(RtHandle handle, RtFormula formula, uint16_t searchFlags,
                  uint16_t classSelector, RtSearchCallback callback, void* context);
// Reads the text value `name` from a summary buffer into out (terminated).
// Returns the value's full length + 1 when found (so > size means it was cut and out
// holds ""), 0 when the buffer holds no such value.
uint32_t RtSummaryValue(const void* summary, const char* name, char* out, uint16_t size);

// ---- notes and items -------------------------------------------------------------------

// A block: a pool handle and an offset into the locked pool.
struct RtBlockId {
  uint32_t pool;
  uint16_t offset;
};
inline bool RtBlockIsNull(RtBlockId b) { return b.pool == 0 && b.offset == 0; }

// Opens a note; `flags` is reserved (RT_NOTE_OPEN_DEFAULT). A damaged note fails
// with the whole status 263 (RT_ERR_NOTE_DAMAGED).
RtStatus RtNoteOpen(RtHandle db, uint32_t noteId, uint32_t flags, RtHandle* note);
RtStatus RtNoteClose(RtHandle note);
// The first item of that name, in item order. valueType may be null. The value block
// locks to: 16-bit type word (little-endian), then the value bytes; valueLength counts
// both. Fails with RT_ERR_NO_MORE_ITEMS when the note has no such item.
RtStatus RtItemFirst(RtHandle note, const char* name, uint16_t nameLength, RtBlockId* item,
                     uint16_t* valueType, RtBlockId* value, uint32_t* valueLength);
// The next item of that name after `current`; RT_ERR_NO_MORE_ITEMS after the last.
RtStatus RtItemNext(RtHandle note, RtBlockId current, const char* name, uint16_t nameLength,
                    RtBlockId* item, uint16_t* valueType, RtBlockId* value,
                    uint32_t* valueLength);
// Locks a pool and gives its address (nullptr for an unknown pool). Locks nest.
void* RtBlockLock(uint32_t pool);
void RtBlockUnlock(uint32_t pool);

// Host layout of a stored attachment descriptor (structure type 58).
struct RtFileDescriptor {
  uint16_t objectType;       // 0
  uint16_t reserved2;        // 2
  uint32_t objectId;         // 4
  uint16_t nameLength;       // 8
  uint16_t reserved10;       // 10
  uint16_t compressionType;  // 12
  uint16_t flags;            // 14
  uint32_t reserved16;       // 16
  uint32_t fileSize;         // 20
  int64_t modified;          // 24: seconds since 1970-01-01 UTC
};
static_assert(offsetof(RtFileDescriptor, objectId) == 4);
static_assert(offsetof(RtFileDescriptor, nameLength) == 8);
static_assert(offsetof(RtFileDescriptor, compressionType) == 12);
static_assert(offsetof(RtFileDescriptor, fileSize) == 20);
constexpr uint16_t RT_STRUCT_FILE_DESCRIPTOR = 58;
constexpr size_t RT_STORED_DESCRIPTOR_SIZE = ZDX_DESCRIPTOR_SIZE;

// Converts `count` stored structures of `structType` at *cursor into host layout at
// out, and advances *cursor past them. Only type 58 is known; others leave out and
// the cursor unchanged. The caller guarantees the bytes are there (RtNoteOpen checks
// every attachment value).
void RtCanonicalRead(const char** cursor, uint16_t structType, void* out, uint16_t count);

// The stored size in bytes of an object. objectClass and rights may be null. On any
// failure *size (and the others) are 0, so a caller that does not check gets 0 bytes.
RtStatus RtObjectSize(RtHandle db, uint32_t objectId, uint16_t objectType, uint32_t* size,
                      uint16_t* objectClass, uint16_t* rights);

// The content digest of an object: the SHA-256 of the attachment's original bytes, from
// the database's digests table or, without a row there, computed from the object's data
// with `compression` (the descriptor's) undone. *known is false when there is no digest
// to be had (a sparse object without a row, undecodable data); the status fails only
// when the database cannot be read.
RtStatus RtObjectDigest(RtHandle db, uint32_t objectId, uint16_t compression,
                        uint8_t digest[32], bool* known);

// ---- diagnostics (not part of the database library proper) ---------------------------

// Handles, formulas, notes and locked pools the calling thread has open.
uint32_t RtOpenHandleCount();
// True when several threads may use the runtime at once, each with databases of its
// own: SQLite was built to allow connections on different threads. Valid after RtInit.
bool RtConcurrentDatabases();

// ---- interruption ----------------------------------------------------------------------

// Makes SIGINT and SIGTERM request the end of the run instead of killing the process
// (the program entry calls it; in-process runs do not). Interrupted system calls resume.
// A second signal ends the process at once, as it would without the handler.
void RtInterruptInstall();
// True once SIGINT or SIGTERM arrived: the sources stop at their next database or
// record, and the run ends marked incomplete.
bool RtInterruptRequested();
// The signal that asked for the end (SIGINT, SIGTERM), or 0.
int RtInterruptSignal();
