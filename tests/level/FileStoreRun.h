#pragma once

// A level run over a settings store in a file of its own, so a test can make
// the file refuse the writes of one key from another connection.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "level/LevelScenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "support/TestDir.h"

namespace leveltest {

struct FileStoreRun {
  explicit FileStoreRun(const std::string& prefix) : dir(prefix) { registerLevelScenes(engine, extra, ending); }

  // From now on every update of `key` fails with `why`.
  void refuseUpdates(const std::string& key, const std::string& why) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &raw), SQLITE_OK);
    const std::string sql = "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.key = '" + key +
                            "' BEGIN SELECT RAISE(ABORT, '" + why + "'); END;";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  // Loads `scene` at once and runs its first frame.
  void start(const char* scene) {
    ASSERT_TRUE(engine.loadSceneNow(scene));
    engine.frame(0.02f);
  }
  std::filesystem::path file() const { return dir.path() / "settings.db"; }

  testsupport::TestDir dir;
  platform::Log log;
  platform::SettingsStore settings{file(), log};
  platform::Engine engine{log, settings};
  ExtraScene extra;
  EndingScene ending;
};

}  // namespace leveltest
