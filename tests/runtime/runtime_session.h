// Shared set-up of the runtime tests: environment settings that are restored
// afterwards, and a session that brings the runtime up in a scratch data directory and
// checks at the end that the test released every handle.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/rt.h"
#include "runtime/rt_testing.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"

// Sets (or, with nullopt, unsets) an environment setting for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class RuntimeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    RtResetState();
    ASSERT_EQ(RtInit(0, nullptr), 0);
  }
  void TearDown() override {
    EXPECT_EQ(RtOpenHandleCount(), 0u) << "a test left handles or locked blocks open";
    RtResetState();
  }
  // A path inside the scratch data directory.
  std::string At(const std::string& relative) const { return dir_.file(relative); }

  TempDir dir_;
  ScopedEnv dataDir_{"ZDX_DATA_DIR", dir_.path().string()};
  ScopedEnv log_{"ZDX_LOG", dir_.file("test.log")};
};

// Fixture descriptions in one line each.
inline FixtureAttachment File(const std::string& name, uint32_t fileSize, uint32_t storedSize,
                              uint16_t compression = 0, bool sparse = true) {
  FixtureAttachment a;
  a.name = name;
  a.fileSize = fileSize;
  a.storedSize = storedSize;
  a.compression = compression;
  a.sparse = sparse;
  return a;
}
inline FixtureNote Note(std::vector<FixtureAttachment> attachments, uint16_t noteClass = 1,
                        std::vector<std::pair<std::string, std::string>> rawItems = {}) {
  FixtureNote n;
  n.attachments = std::move(attachments);
  n.noteClass = noteClass;
  n.rawItems = std::move(rawItems);
  return n;
}

inline bool IsRoot() { return geteuid() == 0; }
