#pragma once

// A settings store in a file of its own, with an engine over it, whose file
// can be made to refuse every write of one key from another connection: a
// check that a handler's writes commit together or not at all.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "support/TestDir.h"

namespace screenstest {

struct RefusingFileStore {
  explicit RefusingFileStore(const std::string& prefix) : dir(prefix) {}

  // From now on every write of `key`, first or later, fails with `why`.
  void refuseWrites(const std::string& key, const std::string& why) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &raw), SQLITE_OK);
    for (const char* op : {"INSERT", "UPDATE"}) {
      const std::string sql = std::string("CREATE TRIGGER refuse_") + op + " BEFORE " + op +
                              " ON settings WHEN NEW.key = '" + key + "' BEGIN SELECT RAISE(ABORT, '" + why +
                              "'); END;";
      EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    }
    sqlite3_close(raw);
  }
  std::filesystem::path file() const { return dir.path() / "settings.db"; }

  testsupport::TestDir dir;
  platform::Log log;
  platform::SettingsStore settings{file(), log};
  platform::Engine engine{log, settings};
};

}  // namespace screenstest
