// Whether the path velkest is given is read as a server of ZDX databases or as a mail
// store. A directory that holds ZDX databases is scanned as it always was, mail or not
// (the mail is then named as not read); one that holds none but holds mail, and an mbox
// file, are read as mail stores; anything else goes to the ZDX scan, which says what it
// did not find.
#pragma once

#include <string>

struct PathChoice {
  bool mailStore = false;
  bool mailNotRead = false;   // a server that also holds mail: that mail was not read
  bool nothingFound = false;  // a directory with neither databases nor mail
  std::string path;           // the path resolved as the runtime resolves it
};

// inputPath: as given ("" is the data directory; a relative path lies in it).
// dataDirectory: the runtime's data directory.
PathChoice ChoosePathSource(const std::string& inputPath, const std::string& dataDirectory);

// Whether the directory is a mail store's or lies inside one, so that nothing may be written
// there: it holds mail and no ZDX databases, or it or a folder above it is a Maildir.
bool InsideMail(const std::string& dir);

// Whether dir holds a regular file whose name ends in ".zdx" (any letter case) below it,
// not through symbolic links: what the runtime's directory search would find.
bool HoldsZdxDatabases(const std::string& dir);
