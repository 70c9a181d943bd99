// A writer process for the live-server tests: it keeps adding documents with attachments
// to one ZDX database and deleting older ones, in short transactions, as a server does,
// until told to stop.
#pragma once

#include <sys/types.h>

#include <string>

struct WriterPlan {
  std::string database;   // written through plain SQLite, in the mode it is in
  std::string readyFile;  // created after the first commit
  std::string stopFile;   // the writer ends (and closes cleanly) once this exists
  std::string countFile;  // receives "<commits>\n" at the end
  unsigned seed = 1;
};

// Starts the writer as a child process. Its exit status is 0 when every statement of
// every transaction succeeded; otherwise 1, with SQLite's message on standard error.
pid_t StartWriter(const WriterPlan& plan);
