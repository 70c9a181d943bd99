// A fresh directory under $TMPDIR for one test, removed with everything in it when the
// object goes out of scope.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / relative, as a string.
  std::string file(const std::string& relative) const;
  // Writes bytes to path() / relative, creating parent folders.
  void write(const std::string& relative, const std::string& bytes) const;
  // The whole content of path() / relative ("" when missing).
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};
