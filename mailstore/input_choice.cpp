// Choosing the source for a path: ZDX databases or a mail store.
#include "mailstore/input_choice.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "mail/mail_store.h"

namespace fs = std::filesystem;

namespace {

bool EndsInZdx(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".zdx";
}

}  // namespace

bool HoldsZdxDatabases(const std::string& dir) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code typeError;
    if (entry.is_symlink(typeError)) {
      it.disable_recursion_pending();
      continue;
    }
    if (entry.is_regular_file(typeError) && EndsInZdx(entry.path().filename().string()))
      return true;
  }
  return false;
}

PathChoice ChoosePathSource(const std::string& inputPath, const std::string& dataDirectory) {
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
