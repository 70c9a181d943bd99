// zdx attach: adds one document (note class 1) holding the given files as $FILE
// attachments, their bytes really compressed so that stored sizes are true.
#include <cstdio>

#include "tools/zdx/attachment_file.h"
#include "tools/zdx/cli_args.h"
#include "tools/zdx/commands.h"
#include "tools/zdx/exit_codes.h"
#include "tools/zdx/text_format.h"
#include "tools/zdxwriter.h"

namespace {

const char kHelp[] =
    "usage: zdx attach DB FILE... [--compression none|huffman|lz1|huffman-lz1]\n"
    "\n"
    "Adds one document to the ZDX database DB with every FILE as an attachment. Each is\n"
    "recorded with its file name (the last part of the path, as given), size and\n"
    "modification time, and stored compressed as chosen (default lz1); the stored size is\n"
    "the size of the compressed bytes, and the SHA-256 of the file's own bytes is kept as\n"
    "its content digest. Nothing is added unless every file can be attached.\n";

// Matches the four names exactly, with case counting. For any other text it returns false and
// leaves *code as it was.
bool ParseCompression(const std::string& text, uint16_t* code) {
  if (text == "none") {
    *code = ZDX_COMPRESSION_NONE;
  } else if (text == "huffman") {
    *code = ZDX_COMPRESSION_HUFFMAN;
  } else if (text == "lz1") {
    *code = ZDX_COMPRESSION_LZ1;
  } else if (text == "huffman-lz1") {
    *code = ZDX_COMPRESSION_HUFFMAN_LZ1;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int RunAttach(const std::vector<std::string>& args) {
  ArgSpec spec;
  spec.valueOptions = {"--compression"};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, spec, &parsed, &error)) return UsageError("attach", error);
  if (parsed.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  // Needs the database path plus at least one file.
  if (parsed.positional.size() < 2) {
    return UsageError("attach", "expected a database and at least one file");
  }
  // When --compression is absent, lz1 is used, as the help text says.
  uint16_t compression = ZDX_COMPRESSION_LZ1;
  if (auto it = parsed.values.find("--compression"); it != parsed.values.end()) {
    if (!ParseCompression(it->second, &compression)) {
      return UsageError("attach", "unknown compression '" + it->second +
                                      "' (none, huffman, lz1 or huffman-lz1)");
    }
  }
  const std::string& dbPath = parsed.positional[0];
  // Every word after the database path is a file, kept in command-line order. That order is the
  // order in which they are attached and printed.
  std::vector<std::string> files(parsed.positional.begin() + 1, parsed.positional.end());

  // Every file is checked before the database is touched, so a bad argument cannot leave
  // a document with only some of the files.
  for (const std::string& file : files) {
    if (!CheckAttachmentFile(file, compression, &error)) {
      PrintError("attach", error);
      return kExitFailure;
    }
  }

  std::unique_ptr<ZdxWriter> writer = ZdxWriter::Open(dbPath, &error);
  if (!writer) {
    PrintError("attach", error);
    return kExitFailure;
  }
  // Any failure from here on returns without Close(): the writer's transaction is never
  // committed, so the database keeps its previous content.
  uint32_t noteId = 0;
  // Class 1 is the document that holds every attachment. Its id is reported in the final line.
  if (!writer->AddNote(1, &noteId)) {
    PrintError("attach", dbPath + ": " + writer->error());
    return kExitFailure;
  }
  std::vector<std::string> lines;
  for (const std::string& file : files) {
    AttachmentFile attachment;
    // The file is read again here, after the earlier check. It can still fail, for example if it
    // changed in between. Because Close has not run, nothing is committed.
    if (!LoadAttachmentFile(file, compression, &attachment, &error)) {
      PrintError("attach", error + "; nothing was added");
      return kExitFailure;
    }
    uint32_t objectId = 0;
    // The stored size is the length of the compressed bytes, not of the original file.
    uint32_t storedSize = static_cast<uint32_t>(attachment.stored.size());
    // AddObject must come first, since the digest and the $FILE item both refer to the objectId it
    // returns. The || chain stops at the first failing call.
    if (!writer->AddObject(0, storedSize, attachment.stored.data(), &objectId) ||
        !writer->AddDigest(objectId, attachment.digest) ||
        !writer->AddAttachmentItem(noteId, attachment.name, objectId, attachment.fileSize,
                                   compression, attachment.modified)) {
      PrintError("attach", dbPath + ": " + writer->error() + "; nothing was added");
      return kExitFailure;
    }
    // Lines are collected and printed only after Close succeeds. The output therefore never lists
    // attachments from a transaction that was not committed.
    lines.push_back("  " + PrintableName(attachment.name) + ": " +
                    std::to_string(attachment.fileSize) + " bytes, stored " +
                    std::to_string(storedSize) + " bytes (" + CompressionName(compression) +
                    ")\n");
  }
  // Close commits the note and all its attachments together. A failure here still leaves the
  // database as it was.
  if (!writer->Close()) {
    PrintError("attach", dbPath + ": " + writer->error() + "; nothing was added");
    return kExitFailure;
  }
  // The plural "s" is left off for exactly one file: "with 1 attachment".
  std::printf("added note %u to %s with %zu attachment%s\n", noteId, dbPath.c_str(),
              files.size(), files.size() == 1 ? "" : "s");
  for (const std::string& line : lines) std::fputs(line.c_str(), stdout);
  return kExitOk;
}
