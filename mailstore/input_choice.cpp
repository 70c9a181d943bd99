// Choosing the source for a path: ZDX databases or a mail store.
#include "mailstore/input_choice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <new>
#include <vector>

#include "common/file_suffix.h"
#include "mail/mail_store.h"

namespace {

bool EndsInZdx(const std::string& name) { return EndsWithAnyCase(name, ".zdx"); }

}  // namespace

bool HoldsZdxDatabases(const std::string& dir) {
  // A walk of its own: the standard library's directory iterators end the process when
  // memory runs out inside them, where this one lets the lack of memory be handled.
  std::vector<std::string> pending{dir};
  while (!pending.empty()) {
    const std::string here = std::move(pending.back());
    pending.pop_back();
    DIR* listing = ::opendir(here.c_str());
    if (listing == nullptr) continue;  // unreadable: the search passes it over too
    std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        pending.push_back(here + "/" + name);
      } else if (S_ISREG(st.st_mode) && EndsInZdx(name)) {
        return true;
      }
    }
  }
  return false;
}

namespace {

PathChoice Choose(const std::string& inputPath, const std::string& dataDirectory) {
  PathChoice choice;
  if (inputPath.empty()) {
    choice.path = dataDirectory;
  } else if (inputPath[0] == '/' || dataDirectory.empty()) {
    choice.path = inputPath;
  } else {
    choice.path = dataDirectory + (dataDirectory.back() == '/' ? "" : "/") + inputPath;
  }
  struct stat st;
  if (choice.path.empty() || ::stat(choice.path.c_str(), &st) != 0) return choice;
  if (S_ISREG(st.st_mode)) {
    choice.mailStore = !EndsInZdx(choice.path) && StartsLikeMbox(choice.path);
    return choice;
  }
  if (!S_ISDIR(st.st_mode)) return choice;
  const bool databases = HoldsZdxDatabases(choice.path);
  const bool mail = HoldsMail(choice.path);
  choice.mailStore = !databases && mail;
  choice.mailNotRead = databases && mail;
  choice.nothingFound = !databases && !mail;
  return choice;
}

}  // namespace

bool InsideMail(const std::string& dir) {
  try {
    std::string at = dir;
    while (!at.empty()) {
      struct stat cur, fresh;
      if (::stat((at + "/cur").c_str(), &cur) == 0 && S_ISDIR(cur.st_mode) &&
          ::stat((at + "/new").c_str(), &fresh) == 0 && S_ISDIR(fresh.st_mode))
        return true;
      const size_t slash = at.find_last_of('/');
      if (slash == std::string::npos || slash == 0) break;
      at.erase(slash);
    }
    return !HoldsZdxDatabases(dir) && HoldsMail(dir);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

PathChoice ChoosePathSource(const std::string& inputPath, const std::string& dataDirectory) {
  try {
    return Choose(inputPath, dataDirectory);
  } catch (const std::bad_alloc&) {
    // Without the memory to look, the path goes to the ZDX scan, as it always did.
    return PathChoice{};
  }
}
