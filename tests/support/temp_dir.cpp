// TempDir: a per-test scratch directory.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "velkest-test-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX inside pattern's own buffer, so made points into pattern
  // and is copied into path_ here.
  char* made = mkdtemp(pattern.data());
  path_ = made ? fs::path(made) : fs::temp_directory_path();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore permissions that tests took away, so everything can be removed.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinks are left alone so their targets get no added permissions; any error left in ec ends
    // the walk.
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all,
                                             fs::perm_options::add, ec);
  }
  // The iterator never visits the root itself, so its owner permissions are restored separately
  // before remove_all.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& relative) const {
  return (path_ / relative).string();
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  fs::path p = path_ / relative;
  std::error_code ec;
  // Errors creating the folders go into ec unreported; the stream then does not open and the write
  // does nothing.
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& relative) const {
  // A missing file leaves in unopened, and streaming its buffer then yields an empty string.
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
