/*
 * Drives SettingsStore mostly against real SQLite files in a scratch directory and compares its
 * answers with what a plain connection, a second store or another process finds in the same file.
 * Store failures are reported through the Log instead of exceptions, so many tests count the Error
 * lines as well as the values. To prove that something reached the disk, a test closes the store
 * and opens another. RawDb plays the other program: it holds locks, installs triggers that refuse
 * writes and drops the table. Broken files and unusable paths come from tables of cases, whose
 * obstacles are built before the store opens.
 */
#include "platform/SettingsStore.h"
#include "support/TestDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"

namespace settingsstoretest {

namespace fs = std::filesystem;
using platform::Log;
using platform::LogLevel;
using platform::SettingsStore;

namespace {

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// bytes also fails when the file is missing.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The directory must exist already, since the stream does not create it.
void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The generator's sequence is fixed by the standard, so a given seed yields the same bytes on each
// run and a failure can be repeated.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// Keeps the Error level alone. Notices at other levels, such as the one about waiting for another
// program's lock, do not count as failures.
std::vector<std::string> errorLines(const Log& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines())
    if (line.level == LogLevel::Error) out.push_back(line.text);
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A plain SQLite connection, to look at or tamper with the file from outside
// the store.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    // A non-fatal failure is used because the fatal assertions of GoogleTest return from the
    // function, which a constructor does not allow. SQLite normally supplies a handle even when
    // opening fails, and it has the error text.
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    // Waits up to a second for a lock the store may hold, instead of failing at once.
    sqlite3_busy_timeout(db_, 1000);
  }
  ~RawDb() { sqlite3_close(db_); }
  // Two copies would close the same connection twice.
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql) {
    char* message = nullptr;
    // Runs all the statements in the string in turn and stops at the first that fails.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      ADD_FAILURE() << sql << ": " << (message ? message : "?");
    // SQLite allocates the message, so it is released with SQLite's own function, which accepts
    // null when there was no error.
    sqlite3_free(message);
  }

  // First column of the first row, as text ("" when there is no row).
  std::string text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      // The text belongs to the statement and is gone after finalize, so it is copied first. An
      // SQL NULL comes back as a null pointer and becomes "", the same as no row.
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      out = t ? t : "";
    } else if (rc != SQLITE_DONE) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
    }
    // Needed on the row, no-row and error paths alike: an unfinalized statement would keep the
    // connection from closing.
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Bytes of a database file built by `sql` in a scratch file.
std::string databaseBytes(const fs::path& scratch, const std::string& sql) {
  // A leftover file would already contain tables and make the CREATE statements fail.
  fs::remove(scratch);
  {
    // The inner block closes the connection before the bytes are read, so nothing is left pending
    // in it.
    RawDb db(scratch);
    db.exec(sql);
  }
  std::string bytes = readBytes(scratch);
  // Leaves no scratch file in the directory where the store is about to work.
  fs::remove(scratch);
  return bytes;
}

// A database shaped like the store's, many pages long, in rollback-journal
// mode so every byte is in the main file.
std::string bigSettingsDatabase(const fs::path& scratch) {
  // 400 values of 200 characters make at least 80,000 bytes, about twenty pages of 4096, so the
  // table has leaf pages well past the start of the file.
  return databaseBytes(scratch,
                       "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                       "INSERT INTO settings SELECT 'key' || i, printf('%.200c', 'v') FROM n;");
}

// Every file under `dir` with its bytes ("/" marks a directory).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory is listed
  // in.
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    out[fs::relative(entry.path(), dir).string()] = entry.is_directory() ? std::string("/") : readBytes(entry.path());
  return out;
}

// Reads exactly one int from a pipe; false at end of file.
bool readInt(int fd, int& value) {
  char* out = reinterpret_cast<char*>(&value);
  std::size_t got = 0;
  // A pipe may hand over fewer bytes than asked for, so reading goes on until the int is complete.
  // A signal only repeats the read; end of file or an error gives up, and the bytes of an
  // unfinished int are not reported.
  while (got < sizeof value) {
    const ssize_t n = read(fd, out + got, sizeof value - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Kills and reaps a forked child if the test leaves early.
struct ChildGuard {
  // The -1 means there is nothing to clean up. Tests put it back after their own waitpid, because
  // the system may give the old number to another process.
  pid_t pid = -1;
  ~ChildGuard() {
    // In the forked child pid is 0, and kill(0) would signal the whole process group, so the test
    // is for values above 0.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "settings.db"; }
  // The name a rejected file is expected to get: the full file name plus a number counted from 1,
  // as in settings.db.corrupt-1.
  fs::path movedFile(int n) const { return file().string() + ".corrupt-" + std::to_string(n); }

  testsupport::TestDir scratch_{"settings"};
  // A reference into scratch_, which must therefore stay declared above it to be constructed
  // first.
  const fs::path& dir_ = scratch_.path();
  Log log_;
};

// A missing key gives 0 or "" and no error line. From the value alone a caller cannot tell it from
// a stored 0 or empty string; all() shows the difference.
TEST_F(SettingsStoreTest, NeverWrittenKeysReadAsDefaults) {
  SettingsStore store(file(), log_);
  EXPECT_EQ(store.getInt("bestLap"), 0);
  EXPECT_EQ(store.getString("playerName"), "");
  // Reading must not create entries.
  EXPECT_TRUE(store.all().empty());
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

TEST_F(SettingsStoreTest, OverwriteKeepsTheLatestValue) {
  SettingsStore store(file(), log_);
  store.setInt("volume", 3);
  store.setInt("volume", 8);
  EXPECT_EQ(store.getInt("volume"), 8);
  // The two ends of the int range show that values are neither narrowed nor change sign on the way
  // through the database.
  store.setInt("volume", INT_MIN);
  EXPECT_EQ(store.getInt("volume"), INT_MIN);
  store.setInt("volume", INT_MAX);
  EXPECT_EQ(store.getInt("volume"), INT_MAX);

  store.setString("name", "first");
  store.setString("name", "second");
  EXPECT_EQ(store.getString("name"), "second");
  // An empty string is a stored value, unlike a key never written.
  store.setString("name", "");
  EXPECT_EQ(store.getString("name"), "");

  const auto entries = store.all();
  // Fatal, because the entries are indexed right after it. Overwriting five times must still leave
  // one entry per key.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "name");
  EXPECT_EQ(entries[0].value, SettingsStore::Value(std::string()));
  EXPECT_EQ(entries[1].key, "volume");
  EXPECT_EQ(entries[1].value, SettingsStore::Value(INT_MAX));
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

// A key holds one value of one type. Reading it as the other type gives that type's default, not a
// conversion, and writing the other type replaces the entry.
TEST_F(SettingsStoreTest, IntAndStringReplaceEachOther) {
  SettingsStore store(file(), log_);
  store.setString("car", "buggy");
  store.setInt("car", 7);
  EXPECT_EQ(store.getInt("car"), 7);
  EXPECT_EQ(store.getString("car"), "");
  ASSERT_EQ(store.all().size(), 1u);
  EXPECT_EQ(store.all()[0].value, SettingsStore::Value(7));

  store.setString("car", "truck");
  EXPECT_EQ(store.getInt("car"), 0);
  EXPECT_EQ(store.getString("car"), "truck");
  ASSERT_EQ(store.all().size(), 1u);
  EXPECT_EQ(store.all()[0].value, SettingsStore::Value(std::string("truck")));
}

TEST_F(SettingsStoreTest, KeysAreStoredLiterally) {
  // These would alter the statement if they were pasted into SQL, or be taken for parameters or
  // patterns. "nul\0byte" and "nul" stand together because a key cut at the zero byte would make
  // them one key.
  const std::vector<std::string> keys = {
      "'; DROP TABLE settings; --",
      "x' OR '1'='1",
      "\"double quoted\"",
      "it's",
      "semi;colon",
      "?1",
      ":key",
      "@key",
      "$key",
      "%_*",
      "back\\slash",
      "",
      std::string("nul\0byte", 8),
      "nul",
      "new\nline",
  };
  {
    SettingsStore store(file(), log_);
    // Values start at 1 so that none equals the 0 of a missing key. They also differ, so two keys
    // falling together would show: "nul" gets 14 and would overwrite the 13 of "nul\0byte".
    for (std::size_t i = 0; i < keys.size(); ++i) store.setInt(keys[i], static_cast<int>(i) + 1);
    store.setString("plain", "'); DELETE FROM settings; --");
  }
  // Read back through a second store so the values came from the file.
  SettingsStore store(file(), log_);
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(store.getInt(keys[i]), static_cast<int>(i) + 1) << "key [" << keys[i] << "]";
  EXPECT_EQ(store.getString("plain"), "'); DELETE FROM settings; --");
  // One more than the keys, for "plain". The count also shows that none of the SQL inside the
  // strings was carried out.
  EXPECT_EQ(store.all().size(), keys.size() + 1);
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

TEST_F(SettingsStoreTest, UnusualStringsRoundTripAsStrings) {
  const std::vector<std::pair<std::string, std::string>> values = {
      {"unicode", "Ünïcødé 日本語 Ελληνικά 🚙🏁"},
      {"ключ-🔑", "a unicode key"},
      {"embeddedNul", std::string("before\0after", 12)},
      {"notUtf8", "\xff\xfe\x80"},
      // Text that looks like a number stays text.
      {"looksLikeInt", "42"},
      {"looksNegative", "-7"},
      {"looksReal", "3.5"},
      {"spaces", "  "},
      {"long", std::string(200000, 'x') + "end"},
  };
  {
    SettingsStore store(file(), log_);
    for (const auto& [key, value] : values) store.setString(key, value);
  }
  SettingsStore store(file(), log_);
  for (const auto& [key, value] : values) {
    EXPECT_EQ(store.getString(key), value) << key;
    // Even "42" gives 0 here: a stored string is not parsed as a number.
    EXPECT_EQ(store.getInt(key), 0) << key;
  }
  for (const auto& entry : store.all()) EXPECT_TRUE(std::holds_alternative<std::string>(entry.value)) << entry.key;
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

TEST_F(SettingsStoreTest, AllListsEveryEntrySortedByBytes) {
  SettingsStore store(file(), log_);
  // Written out of order; mixed case, digits, a prefix, a space and a
  // two-byte UTF-8 letter (0xC3 sorts after every ASCII byte).
  store.setString("b", "bee");
  store.setInt("é", 5);
  store.setInt("a b", 3);
  store.setString("Z", "zed");
  store.setInt("9", 9);
  store.setInt("ab", 4);
  store.setString("", "empty key");
  store.setInt("B", 2);
  store.setInt("10", 10);
  store.setString("a", "ay");

  // Plain byte order, not number or dictionary order: "10" comes before "9", capitals before small
  // letters, "a" before the longer keys it begins, and "a b" before "ab" because a space is lower
  // than b.
  const std::vector<SettingsStore::Entry> expected = {
      {"", std::string("empty key")},
      {"10", 10},
      {"9", 9},
      {"B", 2},
      {"Z", std::string("zed")},
      {"a", std::string("ay")},
      {"a b", 3},
      {"ab", 4},
      {"b", std::string("bee")},
      {"é", 5},
  };
  const auto entries = store.all();
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].key, expected[i].key) << "at " << i;
    EXPECT_EQ(entries[i].value, expected[i].value) << "at " << i;
  }
}

TEST_F(SettingsStoreTest, ValuesPersistAcrossStoreObjectsInACreatedDirectory) {
  // Neither profiles nor player1 exists yet, so the store has to create both levels before it can
  // open the file.
  const fs::path nested = dir_ / "profiles" / "player1" / "settings.db";
  std::vector<SettingsStore::Entry> written;
  {
    SettingsStore store(nested, log_);
    store.setInt("laps", 3);
    store.setInt("laps", 12);
    store.setString("car", "buggy");
    store.setInt("car", 2);  // replaces the string
    store.setString("track", "dunes");
    store.setString("digits", "007");
    // Taken while the first store is open and compared after reopening, so the full list must
    // survive, types included, and not just the keys asked for one by one.
    written = store.all();
  }
  ASSERT_TRUE(fs::is_regular_file(nested));

  // A second log keeps errors of the reopening apart from those of the first store.
  Log log;
  SettingsStore store(nested, log);
  EXPECT_EQ(store.getInt("laps"), 12);
  EXPECT_EQ(store.getInt("car"), 2);
  EXPECT_EQ(store.getString("car"), "");
  EXPECT_EQ(store.getString("track"), "dunes");
  EXPECT_EQ(store.getString("digits"), "007");
  const auto reread = store.all();
  ASSERT_EQ(reread.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(reread[i].key, written[i].key);
    EXPECT_EQ(reread[i].value, written[i].value);
  }
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
  EXPECT_TRUE(errorLines(log).empty()) << joined(errorLines(log));
}

TEST_F(SettingsStoreTest, ValuesWrittenByAnotherProcessAreRead) {
  ChildGuard child;
  // The parent opens its store after the child has ended: an SQLite connection must not be carried
  // across a fork.
  child.pid = fork();
  ASSERT_NE(child.pid, -1);
  if (child.pid == 0) {
    // Left open on purpose: the process ends without closing the store, so
    // the commits are still in the write-ahead log, not checkpointed.
    Log log;
    auto* store = new SettingsStore(file(), log);
    store->setInt("laps", 12);
    store->setString("car", "buggy");
    // _exit runs no destructors and none of the test framework's exit work. The status carries the
    // verdict, since a failed expectation in the child would not reach the parent: 3 means
    // something was logged.
    _exit(log.lines().empty() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
  child.pid = -1;
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child logged a store error";

  // Opening the file has to pick up the log the child left behind; reading the main file alone
  // would miss both writes.
  SettingsStore store(file(), log_);
  EXPECT_EQ(store.getInt("laps"), 12);
  EXPECT_EQ(store.getString("car"), "buggy");
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

// A child writes counter = 1, 2, 3, ... and after each write returns sends
// the value it just committed down a pipe. The parent kills it with SIGKILL
// mid-burst; the file must hold the last acknowledged value (or the one
// after it, committed but not yet acknowledged) and pass integrity_check.
// Several rounds, each child picking up from the previous one's file.
TEST_F(SettingsStoreTest, CommittedWritesSurviveKillDuringABurst) {
  constexpr int kRounds = 3;
  constexpr int kAcksBeforeKill = 200;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ChildGuard child;
    child.pid = fork();
    ASSERT_NE(child.pid, -1);
    if (child.pid == 0) {
      // The child only writes and the parent only reads, so both close the end they do not use.
      close(fds[0]);
      Log log;
      auto* store = new SettingsStore(file(), log);  // never closed: the process is killed
      if (!log.lines().empty()) _exit(2);
      // Reads what the previous round left, so the counter keeps rising from round to round and a
      // lost file would show up as a restart.
      const int start = store->getInt("counter");
      for (int v = start + 1; v < start + 1000000; ++v) {
        // The order matters: the value is sent after setInt has returned without logging anything,
        // so an acknowledgement cannot run ahead of its write.
        store->setInt("counter", v);
        if (!log.lines().empty()) _exit(3);
        if (write(fds[1], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(4);
      }
      _exit(5);
    }
    // As long as the parent held a write end itself, the pipe would not report end of file after
    // the child's death and the loop below would wait forever.
    close(fds[1]);

    int acks = 0;
    int lastAck = 0;
    int value = 0;
    // Goes on after the kill until the pipe is empty, as values sent before the child died can
    // still be read. That is why the number of acks may exceed kAcksBeforeKill.
    while (readInt(fds[0], value)) {
      // The first value of a round is accepted as it comes, because the round may start from an
      // earlier counter; after that each must be one higher than the last.
      EXPECT_EQ(value, lastAck == 0 ? value : lastAck + 1) << "acks out of order";
      lastAck = value;
      if (++acks == kAcksBeforeKill) kill(child.pid, SIGKILL);
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    child.pid = -1;
    // Death by the signal proves that writes were still going on. An ordinary exit would mean the
    // child met an error or ran out of values.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child stopped by itself after " << acks << " writes (status " << status << ")";
    ASSERT_GE(acks, kAcksBeforeKill);

    SettingsStore store(file(), log_);
    const int stored = store.getInt("counter");
    EXPECT_GE(stored, lastAck);
    // If 230 was the last value received, the file may hold 230, or 231 when the kill fell between
    // the commit and the send.
    EXPECT_LE(stored, lastAck + 1);
    EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
  }
  RawDb raw(file());
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
}

TEST_F(SettingsStoreTest, ReadsSeeWritesFromAnotherConnection) {
  SettingsStore store(file(), log_);
  // This first read matters: a store that remembered the missing key, or kept its read transaction
  // open, would not see the 5 inserted next.
  EXPECT_EQ(store.getInt("laps"), 0);
  RawDb raw(file());
  raw.exec("INSERT INTO settings (key, value) VALUES ('laps', 5)");
  EXPECT_EQ(store.getInt("laps"), 5);
  store.setInt("laps", 6);
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'laps'"), "6");
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

// Another program (a second game instance, a settings tool) holding the
// write lock for a moment must not make a write fail.
TEST_F(SettingsStoreTest, WriteWaitsForABriefLockHeldElsewhere) {
  SettingsStore store(file(), log_);
  store.setInt("laps", 1);
  RawDb locker(file());
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write.
  locker.exec("BEGIN IMMEDIATE");
  // The lock is released from a second thread because the main one is inside setInt meanwhile. The
  // main thread leaves locker alone until the join, so the connection is not used by both at once.
  std::thread release([&locker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    locker.exec("COMMIT");
  });
  store.setInt("laps", 2);
  release.join();
  EXPECT_EQ(store.getInt("laps"), 2);
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

TEST_F(SettingsStoreTest, RuntimeFailuresAreLoggedAndPlayGoesOn) {
  SettingsStore store(file(), log_);
  store.setInt("speed", 1);
  RawDb raw(file());

  // Another connection makes every write fail.
  raw.exec(
      "CREATE TRIGGER refuseInsert BEFORE INSERT ON settings "
      "BEGIN SELECT RAISE(ABORT, 'writes refused by the test'); END;"
      "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON settings "
      "BEGIN SELECT RAISE(ABORT, 'writes refused by the test'); END;");
  EXPECT_NO_THROW(store.setInt("speed", 2));
  EXPECT_NO_THROW(store.setString("newKey", "x"));
  auto errors = errorLines(log_);
  // One line per failed write, and the line names the key in quotes along with SQLite's own
  // reason.
  ASSERT_EQ(errors.size(), 2u) << joined(errors);
  EXPECT_NE(errors[0].find("\"speed\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("writes refused by the test"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("\"newKey\""), std::string::npos) << errors[1];
  // The refused update leaves the old value readable; the store does not go on with the value it
  // could not write.
  EXPECT_EQ(store.getInt("speed"), 1);
  EXPECT_EQ(store.getString("newKey"), "");

  // Once the obstacle is gone the same store writes again.
  raw.exec("DROP TRIGGER refuseInsert; DROP TRIGGER refuseUpdate;");
  store.setInt("speed", 3);
  EXPECT_EQ(store.getInt("speed"), 3);
  EXPECT_EQ(errorLines(log_).size(), 2u) << joined(errorLines(log_));

  // Reads fail too when the table vanishes under the store.
  log_.clearCapture();
  raw.exec("DROP TABLE settings");
  // Preset to values that differ from the defaults, so the checks below prove that the calls
  // really returned 0 and "".
  int readInt = -1;
  std::string readString = "unset";
  std::vector<SettingsStore::Entry> entries;
  EXPECT_NO_THROW(readInt = store.getInt("speed"));
  EXPECT_NO_THROW(readString = store.getString("track"));
  EXPECT_NO_THROW(entries = store.all());
  EXPECT_EQ(readInt, 0);
  EXPECT_EQ(readString, "");
  EXPECT_TRUE(entries.empty());
  errors = errorLines(log_);
  // Three failed reads, three lines: unlike a missing key, a missing table is an error.
  ASSERT_EQ(errors.size(), 3u) << joined(errors);
  EXPECT_NE(errors[0].find("\"speed\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("no such table"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("\"track\""), std::string::npos) << errors[1];
}

TEST_F(SettingsStoreTest, BatchCommitsEveryPairTogether) {
  SettingsStore store(file(), log_);
  // The key "level" appears twice on purpose: pairs are applied in order, so 4 is replaced by 5.
  store.setInts({{"level", 4}, {"coins", 900}, {"level", 5}});
  EXPECT_EQ(store.getInt("level"), 5);
  EXPECT_EQ(store.getInt("coins"), 900);
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));

  // Another connection sees the whole batch.
  RawDb raw(file());
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'coins'"), "900");
}

TEST_F(SettingsStoreTest, BatchFailingMidwayWritesNoneOfIt) {
  SettingsStore store(file(), log_);
  store.setInts({{"level", 4}, {"coins", 900}});
  RawDb raw(file());
  // Only the second key of the batch is refused, new or updated.
  raw.exec(
      "CREATE TRIGGER refuseCoinsInsert BEFORE INSERT ON settings WHEN NEW.key = 'coins' "
      "BEGIN SELECT RAISE(ABORT, 'coins refused by the test'); END;"
      "CREATE TRIGGER refuseCoinsUpdate BEFORE UPDATE ON settings WHEN NEW.key = 'coins' "
      "BEGIN SELECT RAISE(ABORT, 'coins refused by the test'); END;");

  // The refused pair is in the middle. "level" would already have been written, so it has to be
  // taken back, and "lock" comes after and must not be written either.
  EXPECT_NO_THROW(store.setInts({{"level", 5}, {"coins", 1400}, {"lock", 5}}));
  EXPECT_EQ(store.getInt("level"), 4);
  EXPECT_EQ(store.getInt("coins"), 900);
  EXPECT_EQ(store.getInt("lock"), 0);
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'level'"), "4");
  auto errors = errorLines(log_);
  // A failed batch is one error line that names the key it failed on, not one line per pair.
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_NE(errors[0].find("\"coins\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("coins refused by the test"), std::string::npos) << errors[0];

  // The store is left out of any transaction: single writes and batches go on.
  store.setInt("level", 6);
  // Would fail if the failed batch had left its transaction open on the connection.
  store.setInts({{"lock", 6}});
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'level'"), "6");
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'lock'"), "6");
}

// A write that cannot take the lock waits in the queue: reads see it at
// once, the call does not wait for the lock, and it is stored once the lock
// is free, in order, never dropped.
TEST_F(SettingsStoreTest, AWriteThatCannotTakeTheLockWaitsAndIsStoredOnceItIsFree) {
  SettingsStore store(file(), log_);
  store.setInt("level", 4);
  RawDb locker(file());
  locker.exec("BEGIN IMMEDIATE");
  // Three calls follow while the lock is held: a batch, a single string and a read-modify-write,
  // so the different kinds of write all have to wait together.
  store.setInts({{"level", 5}, {"coins", 500}});
  store.setString("car", "buggy");
  // The callback receives the values in the order of the keys asked for. The file has no coins
  // yet, but the waiting batch has 500, so 500 + 500 gives 1000.
  const auto paid = store.updateInts({"coins"}, [](const std::vector<int>& v) {
    return std::vector<std::pair<std::string, int>>{{"coins", v[0] + 500}};
  });
  EXPECT_EQ(paid, (std::vector<std::pair<std::string, int>>{{"coins", 1000}})) << "read over the waiting writes";
  EXPECT_EQ(store.getInt("level"), 5);
  EXPECT_EQ(store.getInt("coins"), 1000);
  EXPECT_EQ(store.getString("car"), "buggy");
  // The keys level, coins and car, though the file itself holds just level at this point.
  EXPECT_EQ(store.all().size(), 3u);
  EXPECT_GE(store.waitingWrites(), 1u);
  EXPECT_EQ(locker.text("SELECT value FROM settings WHERE key = 'level'"), "4") << "nothing written while locked";
  locker.exec("COMMIT");
  // Blocks until the waiting writes are in the file or ten seconds have passed. Looking at the
  // file without this would race with the store.
  ASSERT_TRUE(store.waitUntilWritten(std::chrono::seconds(10)));
  RawDb raw(file());
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'level'"), "5");
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'coins'"), "1000");
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'car'"), "buggy");
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
  store.getInt("level");
  // Three writes had to wait, yet the log speaks of the lock once, and once more when the writes
  // are stored.
  EXPECT_EQ(log_.count("another program holds its write lock"), 1u);
  EXPECT_EQ(log_.count("the waiting writes are stored"), 1u);
}

// The read of a read-modify-write happens under the write lock: no other
// connection can write between it and the write.
TEST_F(SettingsStoreTest, UpdateReadsAndWritesUnderOneLock) {
  SettingsStore store(file(), log_);
  store.setInt("coins", 100);
  RawDb other(file());
  std::string otherWrite;
  // The attempt from outside is made inside the callback, that is after the store has read and
  // before it writes.
  store.updateInts({"coins"}, [&](const std::vector<int>& v) {
    // A bare connection has no busy timeout, so it reports SQLITE_BUSY immediately. RawDb would
    // wait a second and then record a test failure.
    sqlite3* db = nullptr;
    sqlite3_open(file().c_str(), &db);
    otherWrite =
        sqlite3_exec(db, "UPDATE settings SET value = 7 WHERE key = 'coins'", nullptr, nullptr, nullptr) == SQLITE_BUSY
            ? "busy"
            : "written";
    sqlite3_close(db);
    return std::vector<std::pair<std::string, int>>{{"coins", v[0] + 50}};
  });
  EXPECT_EQ(otherWrite, "busy");
  // 100 + 50. Had the other write slipped in, its 7 would have been overwritten here without a
  // trace.
  EXPECT_EQ(store.getInt("coins"), 150);
}

// One transaction reads and writes integers and strings together: the values
// come as they are stored, and a refused string leaves the integers unwritten.
TEST_F(SettingsStoreTest, AnUpdateWritesIntegersAndStringsTogether) {
  using Value = SettingsStore::Value;
  using Entries = std::vector<SettingsStore::Entry>;
  SettingsStore store(file(), log_);
  store.setInt("best", 900);
  store.setString("run", "old");
  std::vector<Value> seen;
  // "never" is asked for but not returned, so it is read and not written. The entries returned are
  // the ones stored: 900 - 100 makes 800, and "old" becomes "old+new".
  const Entries written = store.update({"best", "run", "never"}, [&](const std::vector<Value>& v) {
    seen = v;
    return Entries{{"best", std::get<int>(v[0]) - 100}, {"run", std::get<std::string>(v[1]) + "+new"}};
  });
  // One value per key in the order asked, each in its stored type, which is why the callback can
  // use std::get.
  EXPECT_EQ(seen, (std::vector<Value>{900, std::string("old"), 0})) << "a key never written reads as 0";
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].key, "run");
  EXPECT_EQ(store.getInt("best"), 800);
  EXPECT_EQ(store.getString("run"), "old+new");

  RawDb raw(file());
  raw.exec(
      "CREATE TRIGGER refuseRun BEFORE UPDATE ON settings WHEN NEW.key = 'run' "
      "BEGIN SELECT RAISE(ABORT, 'run refused by the test'); END;");
  // "best" comes first and would become 700; it must fall back to 800 when "run" is refused.
  const Entries refused = store.update({"best"}, [](const std::vector<Value>& v) {
    return Entries{{"best", std::get<int>(v[0]) - 100}, {"run", std::string("newer")}};
  });
  // An empty result tells the caller that nothing was stored.
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(store.getInt("best"), 800);
  EXPECT_EQ(store.getString("run"), "old+new");
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'best'"), "800");
  const auto errors = errorLines(log_);
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_NE(errors[0].find("run refused by the test"), std::string::npos) << errors[0];
}

// While another program holds the lock, an update of integers and a string
// waits like updateInts: reads see it at once, and it is made again under
// the lock on what the file holds then, so the other program's write counts.
TEST_F(SettingsStoreTest, AnUpdateWithAStringWaitsForTheLockAndIsMadeAgainUnderIt) {
  using Value = SettingsStore::Value;
  using Entries = std::vector<SettingsStore::Entry>;
  SettingsStore store(file(), log_);
  store.setInt("coins", 100);
  RawDb locker(file());
  locker.exec("BEGIN IMMEDIATE");
  // Works from its argument alone, because it is run more than once: now for what reads should
  // show, and again under the lock. A callback with side effects would repeat them.
  const auto change = [](const std::vector<Value>& v) {
    const int coins = std::get<int>(v[0]);
    return Entries{{"coins", coins + 500}, {"note", "paid on " + std::to_string(coins)}};
  };
  // Computed on the 100 in the file, so reads give 600 and "paid on 100" until the lock is free.
  const Entries shown = store.update({"coins"}, change);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(store.getInt("coins"), 600);
  EXPECT_EQ(store.getString("note"), "paid on 100");
  EXPECT_GE(store.waitingWrites(), 1u);
  // Changed inside the transaction that holds the lock, so the waiting update cannot have seen
  // this value when it was first made.
  locker.exec("UPDATE settings SET value = 1000 WHERE key = 'coins'");
  locker.exec("COMMIT");
  ASSERT_TRUE(store.waitUntilWritten(std::chrono::seconds(10)));
  RawDb raw(file());
  // 1000 + 500. Writing the 600 shown earlier would have thrown away the other program's change.
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'coins'"), "1500");
  EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'note'"), "paid on 1000");
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
}

// Two processes adding to one key at once lose nothing.
TEST_F(SettingsStoreTest, TwoProcessesAddingAtOnceLoseNothing) {
  {
    // The block closes this store before the forks, so that no child inherits an open connection.
    SettingsStore store(file(), log_);
    store.setInt("coins", 0);
  }
  constexpr int kAdds = 150;
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    const pid_t pid = fork();
    if (pid == 0) {
      Log log;
      SettingsStore store(file(), log);
      // Each turn is a full read-modify-write, and with both processes at it some turns find the
      // lock taken and have to wait.
      for (int i = 0; i < kAdds; ++i)
        store.updateInts({"coins"}, [](const std::vector<int>& v) {
          return std::vector<std::pair<std::string, int>>{{"coins", v[0] + 500}};
        });
      // Additions may still be waiting when the loop ends, and _exit would drop them with the
      // process. The child therefore waits for them, and reports 3 if they are not stored in 20
      // seconds.
      _exit(store.waitUntilWritten(std::chrono::seconds(20)) ? 0 : 3);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SettingsStore store(file(), log_);
  // 2 * 150 * 500 = 150000. One addition overwritten by the other process would leave the sum 500
  // short.
  EXPECT_EQ(store.getInt("coins"), 2 * kAdds * 500);
}

TEST_F(SettingsStoreTest, ManyStringsGoInOneTransaction) {
  SettingsStore store(file(), log_);
  RawDb raw(file());
  // Refuses the last of the 64 keys, so the other 63 have already been accepted when the batch
  // fails.
  raw.exec(
      "CREATE TRIGGER refuseLast BEFORE INSERT ON settings WHEN NEW.key = 'k63' "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < 64; ++i) {
    std::string key = std::to_string(i);
    key.insert(0, 1, 'k');
    values.emplace_back(key, "v");
  }
  store.setStrings(values);
  // k0 was the first written; finding it missing shows that the whole batch was rolled back.
  EXPECT_EQ(store.getString("k0"), "") << "none of the batch when one fails";
  raw.exec("DROP TRIGGER refuseLast");
  store.setStrings(values);
  EXPECT_EQ(store.getString("k0"), "v");
  EXPECT_EQ(store.getString("k63"), "v");
}

TEST_F(SettingsStoreTest, AFileRemovedDuringPlayIsSaidOnceAtTheNextWrite) {
  const fs::path nested = dir_ / "data" / "settings.db";
  SettingsStore store(nested, log_);
  store.setInt("laps", 1);
  // On a POSIX system an open file can be removed, and the connection goes on working on a file
  // that no longer has a name.
  fs::remove_all(dir_ / "data");
  // The removal itself goes unnoticed; it is the next write that finds the path gone.
  EXPECT_TRUE(errorLines(log_).empty());
  store.setInt("laps", 2);
  store.setInt("laps", 3);
  const auto errors = errorLines(log_);
  // Two writes follow the removal, but the loss is reported once.
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_NE(errors[0].find(nested.string() + " is gone"), std::string::npos) << errors[0];
  EXPECT_EQ(store.getInt("laps"), 3) << "play goes on";
}

// Root writes any file, so the check opens it as another user.
TEST_F(SettingsStoreTest, AReadOnlyFileIsSaidOnceAtOpenAndPlayGoesOnInMemory) {
  {
    SettingsStore store(file(), log_);
    store.setInt("laps", 4);
  }
  // The directory is opened to everybody, so the other user can reach the file and what stops the
  // writing is the mode of the file itself.
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    // The group has to change first: once the user is no longer root, setgid would be refused.
    // Without root the file's mode already applies and nothing needs changing.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(5);
    Log log;
    int result = 0;
    {
      SettingsStore store(file(), log);
      const auto errors = errorLines(log);
      // The first check is worth 1 and the second 2, so the sum tells the parent which failed: 2
      // means the message at open was wrong, 1 the write in memory.
      result = errors.size() == 1 && errors[0].find("read-only") != std::string::npos ? 1 : 0;
      store.setInt("laps", 9);
      result += (store.getInt("laps") == 9 && errorLines(log).size() == 1) ? 2 : 0;
    }
    if (write(pipeFds[1], &result, sizeof result) != sizeof result) _exit(6);
    _exit(0);
  }
  // Closed so that a child exiting early gives end of file in readInt instead of a wait without
  // end.
  close(pipeFds[1]);
  int result = -1;
  EXPECT_TRUE(readInt(pipeFds[0], result));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(result, 3) << "1: said once at open; 2: writes held in memory without more lines";
  // The write permission comes back before the file is opened again, otherwise this store would
  // fall back to memory too.
  fs::permissions(file(), fs::perms::owner_all);
  SettingsStore store(file(), log_);
  // Still the 4 of the first store: the 9 lived in the child's memory and ended with it.
  EXPECT_EQ(store.getInt("laps"), 4) << "the file is left as it was";
}

// Files that are not a usable settings database.
struct CorruptCase {
  const char* name;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing. The path is a place where a case may build a real database and take its bytes.
  std::string (*bytes)(const fs::path& scratch);
};
// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const CorruptCase& c, std::ostream* os) {
  *os << c.name;
}

// The first cases are not whole databases; the later ones are, but with damage or with a settings
// table the store cannot use. A name becomes part of the test's name, so it may contain letters
// and digits only.
const CorruptCase kCorruptCases[] = {
    {"RandomBytes", [](const fs::path&) { return randomBytes(4096, 7); }},
    {"ShortTextFile", [](const fs::path&) { return std::string("{\"volume\": 3}\n"); }},
    {"HeaderOnly", [](const fs::path& s) { return bigSettingsDatabase(s).substr(0, 100); }},
    {"CutInHalf",
     [](const fs::path& s) {
       const std::string db = bigSettingsDatabase(s);
       // The header at the start is intact but describes more pages than the file still has.
       return db.substr(0, db.size() / 2);
     }},
    // Damages the header of a leaf page in the middle of the settings table.
    // Opening and preparing never read that page; only quick_check finds it.
    {"DamagedLeafPage",
     [](const fs::path& s) {
       std::string db = bigSettingsDatabase(s);
       // Pages are numbered from 1, so page 10 begins at 9 * 4096 = 36864 and the byte changed is
       // 36869. This relies on a page size of 4096.
       const std::size_t at = 9 * 4096 + 5;  // page 10, start of its cell content area
       // XOR with a value other than zero changes the byte whatever it was, and at() throws if the
       // database turns out too short.
       db.at(at) = static_cast<char>(db.at(at) ^ 0x55);
       return db;
     }},
    {"SettingsTableWithOtherColumns",
     [](const fs::path& s) {
       return databaseBytes(s,
                            "CREATE TABLE settings (name TEXT, number INTEGER);"
                            "INSERT INTO settings VALUES ('volume', 3);");
     }},
    {"SettingsTableWithoutUniqueKey",
     [](const fs::path& s) { return databaseBytes(s, "CREATE TABLE settings (key TEXT, value);"); }},
    // A typed value column would turn the text "42" into a number.
    {"SettingsTableWithTypedValue",
     [](const fs::path& s) {
       return databaseBytes(s, "CREATE TABLE settings (key TEXT PRIMARY KEY, value INTEGER);");
     }},
    {"SettingsIsAView",
     [](const fs::path& s) {
       // Has columns with the right names and can be read, but SQLite does not insert into a plain
       // view.
       return databaseBytes(s,
                            "CREATE TABLE t (a); "
                            "CREATE VIEW settings AS SELECT a AS key, a AS value FROM t;");
     }},
};

class CorruptFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<CorruptCase> {};

// The store must rename the bad file, say so once, and work on a new file under the old name. A
// second store then has to find that new file healthy, without another move.
TEST_P(CorruptFileTest, IsMovedAsideAndAFreshStoreStarts) {
  const std::string original = GetParam().bytes(dir_ / "scratch.db");
  ASSERT_FALSE(original.empty());
  writeBytes(file(), original);

  {
    SettingsStore store(file(), log_);
    const auto errors = errorLines(log_);
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    // The one line has to name both the store's path and the new name, so a player can find the
    // old file.
    EXPECT_NE(errors[0].find(movedFile(1).string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("settings store " + file().string()), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos) << "one log entry, one line: " << errors[0];
    ASSERT_TRUE(fs::exists(movedFile(1)));
    // Compared with EXPECT_TRUE so that a failure prints the message and not kilobytes of binary
    // data.
    EXPECT_TRUE(readBytes(movedFile(1)) == original) << "the moved file lost its bytes";

    EXPECT_TRUE(store.all().empty());
    store.setInt("laps", 4);
    store.setString("car", "buggy");
    EXPECT_EQ(store.getInt("laps"), 4);
  }

  Log log;
  SettingsStore store(file(), log);
  EXPECT_TRUE(errorLines(log).empty()) << joined(errorLines(log));
  EXPECT_EQ(store.getInt("laps"), 4);
  EXPECT_EQ(store.getString("car"), "buggy");
  EXPECT_TRUE(readBytes(movedFile(1)) == original);
  // A second moved file would mean that the fresh store was itself taken for a broken one.
  EXPECT_FALSE(fs::exists(movedFile(2)));
}

INSTANTIATE_TEST_SUITE_P(Cases, CorruptFileTest, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, MoveAsideTakesTheFirstFreeNameAndTheLogFiles) {
  // Takes the first name, so the store must go on to number 2 and leave these contents as they
  // are.
  writeBytes(movedFile(1), "kept from an earlier time");
  const std::string garbage = randomBytes(8192, 11);
  const std::string wal = randomBytes(1000, 12);
  writeBytes(file(), garbage);
  // SQLite finds its log by the database's name plus -wal, so a log left behind would be matched
  // with the new file of that name. It must move along, and the moved pair still fits together.
  writeBytes(file().string() + "-wal", wal);
  writeBytes(file().string() + "-shm", randomBytes(500, 13));

  SettingsStore store(file(), log_);
  const auto errors = errorLines(log_);
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_NE(errors[0].find(movedFile(2).string()), std::string::npos) << errors[0];
  EXPECT_EQ(readBytes(movedFile(1)), "kept from an earlier time");
  EXPECT_TRUE(readBytes(movedFile(2)) == garbage);
  EXPECT_TRUE(readBytes(movedFile(2).string() + "-wal") == wal);
  // The -shm is only an index SQLite rebuilds from the log (it resets it on
  // open), so it has to move along but its bytes carry nothing to keep.
  EXPECT_TRUE(fs::exists(movedFile(2).string() + "-shm"));

  store.setInt("laps", 1);
  EXPECT_EQ(store.getInt("laps"), 1);
}

TEST_F(SettingsStoreTest, ZeroLengthFileIsUsedAsAFreshStore) {
  // SQLite takes an empty file for an empty database, so this is not a broken file and nothing is
  // moved or logged.
  writeBytes(file(), "");
  {
    SettingsStore store(file(), log_);
    store.setInt("laps", 2);
  }
  SettingsStore store(file(), log_);
  EXPECT_EQ(store.getInt("laps"), 2);
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
  EXPECT_FALSE(fs::exists(movedFile(1)));
}

TEST_F(SettingsStoreTest, DatabaseWithOtherTablesKeepsThemAndGainsOurs) {
  {
    // A valid database without a settings table: the store adds its own table rather than
    // rejecting the file.
    RawDb raw(file());
    raw.exec("CREATE TABLE other (a); INSERT INTO other VALUES (1), (2);");
  }
  {
    SettingsStore store(file(), log_);
    store.setString("car", "truck");
  }
  SettingsStore store(file(), log_);
  EXPECT_EQ(store.getString("car"), "truck");
  EXPECT_TRUE(errorLines(log_).empty()) << joined(errorLines(log_));
  EXPECT_FALSE(fs::exists(movedFile(1)));
  RawDb raw(file());
  EXPECT_EQ(raw.text("SELECT count(*) FROM other"), "2");
}

// Places where no database file can be created.
struct UnusableLocation {
  // Name for the test and a function that prepares the directory. The function runs before the
  // store is opened, and the path it returns is the one the store is given.
  const char* name;
  // Builds the obstacle under `dir` and returns the store's path.
  fs::path (*setUp)(const fs::path& dir);
};
void PrintTo(const UnusableLocation& c, std::ostream* os) {
  *os << c.name;
}

const UnusableLocation kUnusableLocations[] = {
    // Root can write anywhere, but no one can make a directory out of a file.
    {"ParentIsAFile",
     [](const fs::path& dir) {
       // The parent of the returned path is a regular file, so creating the directory must fail
       // for any user.
       writeBytes(dir / "blocker", "just a file");
       return dir / "blocker" / "settings.db";
     }},
    {"PathIsADirectory",
     [](const fs::path& dir) {
       fs::create_directories(dir / "settings.db");
       // Something inside the directory lets the snapshot show whether its contents were
       // disturbed.
       writeBytes(dir / "settings.db" / "inside", "x");
       return dir / "settings.db";
     }},
};

class UnusableLocationTest : public SettingsStoreTest, public ::testing::WithParamInterface<UnusableLocation> {};

TEST_P(UnusableLocationTest, FallsBackToMemoryAndSaysSo) {
  const fs::path path = GetParam().setUp(dir_);
  // Taken after the obstacle is built and before any store opens, so a difference at the end is
  // the store's doing.
  const auto before = snapshot(dir_);
  {
    SettingsStore store(path, log_);
    const auto errors = errorLines(log_);
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("progress will not be kept"), std::string::npos) << errors[0];
    // The store keeps reporting the path it was asked for, although it works in memory.
    EXPECT_EQ(store.path(), path);

    store.setInt("laps", 5);
    store.setString("car", "buggy");
    EXPECT_EQ(store.getInt("laps"), 5);
    EXPECT_EQ(store.getString("car"), "buggy");
    // Still the one line from opening: writes in memory succeed and add no more.
    EXPECT_EQ(errorLines(log_).size(), 1u) << joined(errorLines(log_));
  }
  // Nothing was kept, and nothing on disk was touched.
  Log log;
  SettingsStore store(path, log);
  // The memory of the first store went with it, so a new store on the same path starts empty.
  EXPECT_EQ(store.getInt("laps"), 0);
  EXPECT_EQ(snapshot(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableLocationTest, ::testing::ValuesIn(kUnusableLocations),
                         [](const auto& info) { return std::string(info.param.name); });

// A healthy file that another connection holds locked must not be mistaken
// for a broken one and moved aside.
TEST_F(SettingsStoreTest, LockedFileIsLeftAlone) {
  {
    RawDb raw(file());
    raw.exec(
        "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
        "INSERT INTO settings VALUES ('laps', 3);");
  }
  {
    RawDb locker(file());
    // In rollback-journal mode an exclusive transaction keeps readers out as well, so the store
    // can neither check the file nor use it.
    locker.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;");
    SettingsStore store(file(), log_);
    const auto errors = errorLines(log_);
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_NE(errors[0].find("progress will not be kept"), std::string::npos) << errors[0];
    EXPECT_FALSE(fs::exists(movedFile(1)));
    // With locking_mode EXCLUSIVE the lock outlasts the commit and goes when the connection
    // closes, so the file is opened again after this block.
    locker.exec("COMMIT");
  }
  Log log;
  SettingsStore store(file(), log);
  EXPECT_EQ(store.getInt("laps"), 3);
  EXPECT_TRUE(errorLines(log).empty()) << joined(errorLines(log));
}

TEST_F(SettingsStoreTest, EmptyPathKeepsSettingsInMemoryOnly) {
  // Without a path the settings live in memory by choice, so there is no line in the log at any
  // level, unlike the fallback for an unusable path. The two stores share nothing.
  SettingsStore first({}, log_);
  SettingsStore second({}, log_);
  first.setInt("laps", 1);
  first.setString("car", "buggy");
  EXPECT_EQ(first.getInt("laps"), 1);
  EXPECT_EQ(first.getString("car"), "buggy");
  EXPECT_EQ(first.all().size(), 2u);
  EXPECT_EQ(second.getInt("laps"), 0);
  EXPECT_TRUE(second.all().empty());
  EXPECT_TRUE(log_.lines().empty());
}

// A healthy store in write-ahead-log mode whose shared-memory sibling is a
// directory opens and reads but cannot write: it must be caught when the store
// opens, not at every write, and the settings go on in memory.
TEST_F(SettingsStoreTest, SharedMemorySiblingThatIsADirectoryFallsBackToMemory) {
  {
    SettingsStore store(file(), log_);
    store.setInt("laps", 3);
  }
  const fs::path shm = file().string() + "-shm";
  // Closing the last connection usually removes this file already; remove() does not mind when it
  // is absent, and the name must be free for the directory.
  fs::remove(shm);
  fs::create_directory(shm);
  {
    SettingsStore store(file(), log_);
    const auto errors = errorLines(log_);
    // Found at opening, so it is one line; the writes below then go to memory and add none.
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_NE(errors[0].find(file().string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("cannot be written"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("progress will not be kept"), std::string::npos) << errors[0];

    store.setInt("laps", 7);
    store.setString("car", "buggy");
    EXPECT_EQ(store.getInt("laps"), 7);
    EXPECT_EQ(store.getString("car"), "buggy");
    EXPECT_EQ(errorLines(log_).size(), 1u) << joined(errorLines(log_));
  }
  // The file was left alone: once the directory is gone it opens as it was.
  EXPECT_FALSE(fs::exists(movedFile(1)));
  fs::remove(shm);
  Log log;
  SettingsStore store(file(), log);
  // The 3 from before. The 7 was written in memory and did not reach the file.
  EXPECT_EQ(store.getInt("laps"), 3);
  EXPECT_TRUE(errorLines(log).empty()) << joined(errorLines(log));
}

}  // namespace

}  // namespace settingsstoretest
