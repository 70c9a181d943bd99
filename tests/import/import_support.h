// Helpers of the import tests: mail fixtures from the Debian packages of real test mail,
// zdx import and zdx list runs, and the independent reading by the Python script.
#pragma once

#include <string>
#include <vector>

#include "mail/mail_store.h"
#include "tests/support/run_binary.h"

// Python's email test messages and the Go mail library's test messages (installed by
// make test's deps).
inline const char kPythonMail[] = "/usr/lib/python3.11/test/test_email/data";
inline const char kEnmimeMail[] = "/usr/share/gocode/src/github.com/jhillyerd/enmime/testdata";

// The regular files of dir whose names start with prefix, sorted by name.
std::vector<std::string> FilesIn(const std::string& dir, const std::string& prefix = "");

// zdx import SOURCE DATADIR [extra...]
RunResult Import(const std::string& source, const std::string& dataDir,
                 const std::vector<std::string>& extra = {});

// The attachments of a database as "NOTE<TAB>FILE-SIZE<TAB>NAME" lines, read from zdx list.
std::string ListedAttachments(const std::string& database);

// The expected lines from tests/import/expected_attachments.py ("mbox" or "files" mode).
std::string PythonExpected(const std::string& mode, const std::vector<std::string>& paths);

// Drops the lines whose note number is in notes.
std::string WithoutNotes(const std::string& lines, const std::vector<int>& notes);

// The first column of every row of one query, as text (blobs as their bytes).
std::vector<std::string> Query(const std::string& database, const std::string& sql);

// Reads a whole file ("" when missing).
std::string ReadFile(const std::string& path);

// The files of a real-mail folder that Python's email package and the reader read alike
// (the others are purpose-built oddities two parsers may read differently).
std::vector<std::string> Usable(const std::vector<std::string>& files);

// Copies files into dir (created), keeping their names, or with suffix for their extension.
void CopyAll(const std::vector<std::string>& files, const std::string& dir,
             const std::string& suffix = "");

// The one mailbox of a store that holds exactly one (a failure of the test otherwise).
Mailbox OnlyMailbox(const std::string& source);
