#include "platform/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <system_error>

#include "platform/Log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// How long a call on the main thread waits for another process holding the
// file's write lock before its write goes to the queue (a frame must not
// stall on it). Writes take tens of microseconds, so only a program that
// holds the lock on purpose ever makes us wait this long.
constexpr int kBusyTimeoutMs = 20;
// Opening waits longer: a file whose lock is briefly held elsewhere must not
// send the whole session to a memory store.
constexpr int kOpenBusyTimeoutMs = 1000;
// The writer thread waits longer, then retries after a pause.
constexpr int kWriterBusyTimeoutMs = 250;
constexpr std::chrono::milliseconds kWriterRetry{100};
// How long destruction waits for queued writes before it gives up on them.
constexpr std::chrono::seconds kFlushLimit{5};

bool meansBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// One row per key. The value column has no declared type, so SQLite keeps
// integers as integers and text as text (no affinity conversion: "42" stays a
// string). WITHOUT ROWID keeps the rows in the key's own b-tree.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "value NOT NULL CHECK (typeof(value) IN ('integer', 'text'))"
    ") WITHOUT ROWID";

constexpr const char* kGetSql = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kPutSql =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kAllSql = "SELECT key, value FROM settings ORDER BY key COLLATE BINARY";

// Files SQLite keeps next to a database; they belong to it and move with it.
// A stale log left next to a fresh database would be replayed into it.
constexpr std::array<const char*, 3> kSiblingSuffixes = {"-wal", "-shm", "-journal"};

// Codes that mean the bytes on disk are not a database we can read, as
// opposed to "could not get at the file right now" (locked, I/O, no space,
// permissions), where the file must be left alone.
bool meansBadFile(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string errorText(sqlite3* db, int rc) {
  if (db) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Runs SQL that returns no rows of interest.
int execSql(sqlite3* db, const char* sql, std::string& why) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) why = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc;
}

// Runs a query and collects every row's first column as text.
int queryColumn(sqlite3* db, const char* sql, std::vector<std::string>& rows, std::string& why) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    why = errorText(db, rc);
    return rc;
  }
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    rows.emplace_back(text ? text : "");
  }
  if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  } else {
    why = errorText(db, rc);
  }
  sqlite3_finalize(stmt);
  return rc;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Checks that a "settings" object already in the file, if any, is a table
// shaped like ours. A file without one is fine: the table gets created.
// Returns false with a reason when the file holds something else under our
// name; `rc` is then SQLITE_ERROR, or the code of a query that failed.
bool schemaMatches(sqlite3* db, int& rc, std::string& why) {
  std::vector<std::string> types;
  rc = queryColumn(db, "SELECT type FROM sqlite_master WHERE name = 'settings' COLLATE NOCASE", types, why);
  if (rc != SQLITE_OK) return false;
  if (types.empty()) return true;
  if (types.size() != 1 || types.front() != "table") {
    rc = SQLITE_ERROR;
    why = "its object named settings is a " + types.front() + ", not a table";
    return false;
  }

  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA table_info(settings)", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    why = errorText(db, rc);
    return false;
  }
  struct Column {
    std::string name;
    std::string type;
    int pk = 0;
  };
  std::vector<Column> columns;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    columns.push_back({name ? name : "", type ? type : "", sqlite3_column_int(stmt, 5)});
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    why = errorText(db, rc);
    return false;
  }
  rc = SQLITE_OK;

  // key must be the text primary key; value must be untyped, or a typed
  // column would turn text such as "42" into a number.
  const bool ours = columns.size() == 2 &&                   //
                    equalsNoCase(columns[0].name, "key") &&  //
                    equalsNoCase(columns[0].type, "TEXT") && columns[0].pk == 1 &&
                    equalsNoCase(columns[1].name, "value") && columns[1].type.empty() && columns[1].pk == 0;
  if (!ours) {
    std::string shape;
    for (const auto& c : columns) {
      if (!shape.empty()) shape += ", ";
      shape += c.name;
      if (!c.type.empty()) shape += " " + c.type;
    }
    rc = SQLITE_ERROR;
    why = "its settings table has the columns (" + shape + ")";
    return false;
  }
  return true;
}

bool pathTaken(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Moves `file` and its SQLite siblings to "<file>.corrupt-<N>" with the first
// N from 1 for which none of those names is taken.
bool moveAside(const fs::path& file, fs::path& movedTo, std::string& why) {
  const std::string base = file.string();
  for (int n = 1; n <= 10000; ++n) {
    const std::string target = base + ".corrupt-" + std::to_string(n);
    bool taken = pathTaken(target);
    for (const char* suffix : kSiblingSuffixes) taken = taken || pathTaken(target + suffix);
    if (taken) continue;

    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
      why = "cannot rename it to " + target + ": " + ec.message();
      return false;
    }
    movedTo = target;
    for (const char* suffix : kSiblingSuffixes) {
      if (!pathTaken(base + suffix)) continue;
      fs::rename(base + suffix, target + suffix, ec);
      if (ec) {
        why = "moved it to " + target + " but cannot move " + base + suffix + ": " + ec.message();
        return false;
      }
    }
    return true;
  }
  why = "every name " + base + ".corrupt-<N> is taken";
  return false;
}

int clampToInt(sqlite3_int64 v) {
  return static_cast<int>(
      std::clamp<sqlite3_int64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string columnString(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  if (!text) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
}

int bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Puts a shared statement back to its unbound, ready state when a call ends,
// so no read transaction stays open between calls.
class StatementScope {
 public:
  explicit StatementScope(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementScope() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

}  // namespace

SettingsStore::SettingsStore(const fs::path& file, Log& log) : path_(file), log_(log) {
  onFile_ = open() && !path_.empty();
}

SettingsStore::~SettingsStore() {
  if (writer_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      giveUpAt_ = std::chrono::steady_clock::now() + kFlushLimit;
    }
    wake_.notify_all();
    writer_.join();
    std::size_t left = 0;
    for (const Batch& batch : queue_) left += batch.size();
    if (left > 0)
      notes_.push_back("settings store " + path_.string() + ": " + std::to_string(left) +
                       " key writes could not be stored: another program kept the file's write lock");
  }
  reportWriter();
  close();
}

bool SettingsStore::open() {
  try {
    std::string why;
    if (path_.empty()) {
      if (tryOpen(":memory:", true, why) == OpenResult::Ok) return true;
      log_.error("settings store could not start in memory (" + why + "); settings will not be kept");
      return false;
    }

    const std::string name = path_.string();
    const fs::path dir = path_.parent_path();
    if (!dir.empty()) {
      std::error_code ec;
      fs::create_directories(dir, ec);
      if (ec) {
        openInMemory("cannot create the directory " + dir.string() + ": " + ec.message());
        return false;
      }
    }

    OpenResult result = tryOpen(name, false, why);
    if (result == OpenResult::Ok) return true;
    if (result == OpenResult::Failed) {
      openInMemory(why);
      return false;
    }

    fs::path movedTo;
    std::string moveWhy;
    if (!moveAside(path_, movedTo, moveWhy)) {
      openInMemory("it is not a usable database (" + why + ") and " + moveWhy);
      return false;
    }
    log_.error("settings store " + name + " is not a usable database (" + why + "); moved it to " + movedTo.string() +
               " and started a fresh store");

    if (tryOpen(name, false, why) == OpenResult::Ok) return true;
    openInMemory("a fresh store cannot be created either: " + why);
    return false;
  } catch (const std::exception& e) {
    close();
    openInMemory(e.what());
    return false;
  }
}

void SettingsStore::openInMemory(const std::string& why) {
  log_.error("settings store " + path_.string() + " could not be opened (" + why +
             "); keeping settings in memory, progress will not be kept this session");
  std::string memoryWhy;
  if (tryOpen(":memory:", true, memoryWhy) != OpenResult::Ok)
    log_.error("settings store could not start in memory either (" + memoryWhy + ")");
}

SettingsStore::OpenResult SettingsStore::tryOpen(const std::string& target, bool inMemory, std::string& why) {
  close();
  // On failure: close without checkpointing, so a file about to be moved
  // aside (or left alone) keeps the bytes it had.
  auto fail = [&](int rc, bool badFile) {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
    return badFile || meansBadFile(rc) ? OpenResult::Unusable : OpenResult::Failed;
  };

  int rc = sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    why = errorText(db_, rc);
    return fail(rc, false);
  }
  sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);

  // Read-only checks come first: nothing is written to a file we may reject.
  std::vector<std::string> check;
  rc = queryColumn(db_, "PRAGMA quick_check", check, why);
  if (rc != SQLITE_OK) return fail(rc, false);
  if (check.empty() || check.front() != "ok") {
    // The report spans lines; keep the log entry on one.
    why = "quick_check: " + (check.empty() ? std::string("no answer") : check.front());
    std::replace(why.begin(), why.end(), '\n', ' ');
    return fail(rc, true);
  }
  // SQL errors from here on come from what the file holds under our names.
  if (!schemaMatches(db_, rc, why)) return fail(rc, rc == SQLITE_ERROR);

  if (!inMemory) {
    // Each write is one commit appended to the write-ahead log. NORMAL does
    // not sync on every commit: a commit survives the process being killed
    // and can only be lost to an OS crash or power cut, never corrupting the
    // file.
    std::vector<std::string> mode;
    rc = queryColumn(db_, "PRAGMA journal_mode = WAL", mode, why);
    if (rc != SQLITE_OK) return fail(rc, false);
    if (mode.empty() || mode.front() != "wal")
      log_.info("settings store " + target + " runs without a write-ahead log (journal mode " +
                (mode.empty() ? std::string("unknown") : mode.front()) + ")");
    rc = execSql(db_, "PRAGMA synchronous = NORMAL", why);
    if (rc != SQLITE_OK) return fail(rc, false);
  }

  rc = execSql(db_, kCreateTable, why);
  if (rc != SQLITE_OK) return fail(rc, (rc & 0xff) == SQLITE_ERROR);

  for (auto [sql, stmt] :
       {std::pair{kGetSql, &getStmt_}, std::pair{kPutSql, &putStmt_}, std::pair{kAllSql, &allStmt_}}) {
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) {
      why = errorText(db_, rc);
      return fail(rc, (rc & 0xff) == SQLITE_ERROR);
    }
  }

  if (!inMemory && sqlite3_db_readonly(db_, "main") == 1) {
    // SQLite opens a file it may not write read-only without an error, and
    // in WAL mode taking the write lock below still succeeds.
    why = "it is read-only";
    return fail(SQLITE_READONLY, false);
  }
  if (!inMemory) {
    // A file can open and read yet refuse every write (read-only, or a
    // shared-memory sibling that cannot be created). Taking the write lock
    // finds that out now, so the store falls back before play relies on it.
    rc = execSql(db_, "BEGIN IMMEDIATE", why);
    if (rc != SQLITE_OK) {
      why = "it cannot be written: " + why;
      return fail(rc, false);
    }
    rc = execSql(db_, "ROLLBACK", why);
    if (rc != SQLITE_OK) return fail(rc, false);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return OpenResult::Ok;
}

void SettingsStore::close() {
  for (sqlite3_stmt** stmt : {&getStmt_, &putStmt_, &allStmt_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_) {
    // Every statement is finalized, so this closes at once (checkpointing
    // the write-ahead log back into the file unless told not to).
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

int SettingsStore::readIntNow(const std::string& key) {
  if (!getStmt_) return 0;
  StatementScope scope(getStmt_);
  int rc = bindText(getStmt_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(getStmt_);
  if (rc == SQLITE_ROW)
    return sqlite3_column_type(getStmt_, 0) == SQLITE_INTEGER ? clampToInt(sqlite3_column_int64(getStmt_, 0)) : 0;
  if (rc != SQLITE_DONE) log_.error("settings store: could not read key \"" + key + "\" (" + errorText(db_, rc) + ")");
  return 0;
}

int SettingsStore::getInt(const std::string& key) {
  reportWriter();
  if (Value v; waitingValue(key, v)) return std::holds_alternative<int>(v) ? std::get<int>(v) : 0;
  return readIntNow(key);
}

std::string SettingsStore::getString(const std::string& key) {
  reportWriter();
  if (Value v; waitingValue(key, v)) return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
  if (!getStmt_) return {};
  StatementScope scope(getStmt_);
  int rc = bindText(getStmt_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(getStmt_);
  if (rc == SQLITE_ROW)
    return sqlite3_column_type(getStmt_, 0) == SQLITE_TEXT ? columnString(getStmt_, 0) : std::string();
  if (rc != SQLITE_DONE) log_.error("settings store: could not read key \"" + key + "\" (" + errorText(db_, rc) + ")");
  return {};
}

int SettingsStore::put(sqlite3_stmt* stmt, const Entry& entry) {
  StatementScope scope(stmt);
  int rc = bindText(stmt, 1, entry.key);
  if (rc == SQLITE_OK) {
    if (const int* i = std::get_if<int>(&entry.value))
      rc = sqlite3_bind_int64(stmt, 2, *i);
    else
      rc = bindText(stmt, 2, std::get<std::string>(entry.value));
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  return rc;
}

SettingsStore::WriteResult SettingsStore::writeBatch(sqlite3* db, sqlite3_stmt* stmt, const Batch& batch,
                                                     std::string& why, std::string& failedKey) {
  // The write lock first, so no other connection can come between the writes.
  int rc = execSql(db, "BEGIN IMMEDIATE", why);
  if (rc != SQLITE_OK) return meansBusy(rc) ? WriteResult::Busy : WriteResult::Failed;
  return putAndCommit(db, stmt, batch, why, failedKey);
}

SettingsStore::WriteResult SettingsStore::writeRerun(sqlite3* db, sqlite3_stmt* get, sqlite3_stmt* stmt,
                                                     const Rerun& rerun, std::string& why, std::string& failedKey) {
  int rc = execSql(db, "BEGIN IMMEDIATE", why);
  if (rc != SQLITE_OK) return meansBusy(rc) ? WriteResult::Busy : WriteResult::Failed;
  std::vector<Value> values;
  for (const std::string& key : rerun.keys) values.push_back(readValue(get, key, rc));
  const Batch batch = rerun.change(values);
  return putAndCommit(db, stmt, batch, why, failedKey);
}

SettingsStore::WriteResult SettingsStore::putAndCommit(sqlite3* db, sqlite3_stmt* stmt, const Batch& batch,
                                                       std::string& why, std::string& failedKey) {
  std::string ignored;
  for (const Entry& entry : batch) {
    const int rc = put(stmt, entry);
    if (rc != SQLITE_DONE) {
      why = errorText(db, rc);
      failedKey = entry.key;
      execSql(db, "ROLLBACK", ignored);
      return WriteResult::Failed;
    }
  }
  const int rc = execSql(db, "COMMIT", why);
  if (rc != SQLITE_OK) {
    // A failed commit can leave the transaction open: end it, writing nothing.
    if (!sqlite3_get_autocommit(db)) execSql(db, "ROLLBACK", ignored);
    return meansBusy(rc) ? WriteResult::Busy : WriteResult::Failed;
  }
  return WriteResult::Written;
}

void SettingsStore::logFailure(const Batch& batch, const std::string& why, const std::string& failedKey) {
  if (!failedKey.empty() && batch.size() == 1)
    log_.error("settings store: could not write key \"" + failedKey + "\" (" + why + ")");
  else if (!failedKey.empty())
    log_.error("settings store: could not write key \"" + failedKey + "\" (" + why +
               "); none of its batch was written");
  else
    log_.error("settings store: could not write " + std::to_string(batch.size()) + " keys (" + why + ")");
}

void SettingsStore::checkFileIsThere() {
  if (!onFile_ || goneSaid_ || pathTaken(path_)) return;
  goneSaid_ = true;
  log_.error("settings store " + path_.string() +
             " is gone (its directory was removed?); progress from here on will not be kept");
}

void SettingsStore::write(Batch batch) {
  reportWriter();
  if (!putStmt_ || batch.empty()) return;
  checkFileIsThere();
  bool waiting;
  {
    std::lock_guard lock(mutex_);
    waiting = !queue_.empty();
  }
  if (!waiting) {
    std::string why, failedKey;
    const WriteResult result = writeBatch(db_, putStmt_, batch, why, failedKey);
    if (result == WriteResult::Written) return;
    if (result == WriteResult::Failed) {
      logFailure(batch, why, failedKey);
      return;
    }
  }
  enqueue(std::move(batch));
}

void SettingsStore::enqueue(Batch batch, Rerun rerun) {
  const std::size_t keys = batch.size();
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(batch));
    reruns_.push_back(std::move(rerun));
    if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
  }
  wake_.notify_all();
  if (!waitingSaid_) {
    waitingSaid_ = true;
    log_.info("settings store " + path_.string() + ": another program holds its write lock; " + std::to_string(keys) +
              " key writes wait for it and are stored once it is free");
  }
}

bool SettingsStore::waitingValue(const std::string& key, Value& value) {
  std::lock_guard lock(mutex_);
  for (auto batch = queue_.rbegin(); batch != queue_.rend(); ++batch)
    for (auto entry = batch->rbegin(); entry != batch->rend(); ++entry)
      if (entry->key == key) {
        value = entry->value;
        return true;
      }
  return false;
}

void SettingsStore::reportWriter() {
  std::vector<std::string> notes;
  bool drained = false;
  {
    std::lock_guard lock(mutex_);
    if (notes_.empty() && (!waitingSaid_ || !queue_.empty())) return;
    notes.swap(notes_);
    drained = waitingSaid_ && queue_.empty();
  }
  for (const std::string& note : notes) log_.error(note);
  if (drained) {
    waitingSaid_ = false;
    log_.info("settings store " + path_.string() + ": the waiting writes are stored");
  }
}

void SettingsStore::writerLoop() {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_stmt* get = nullptr;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) break;
    if (stopping_ && std::chrono::steady_clock::now() >= giveUpAt_) break;
    const Batch batch = queue_.front();
    const Rerun rerun = reruns_.front();
    lock.unlock();
    WriteResult result = WriteResult::Busy;
    std::string why, failedKey;
    if (!db) {
      // A connection of its own: the main thread's is only ever used there.
      if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
          sqlite3_prepare_v2(db, kPutSql, -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_prepare_v2(db, kGetSql, -1, &get, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kWriterBusyTimeoutMs);
      } else {
        why = errorText(db, SQLITE_CANTOPEN);
        sqlite3_finalize(stmt);
        sqlite3_finalize(get);
        stmt = nullptr;
        get = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
      }
    }
    if (db)
      result =
          rerun.change ? writeRerun(db, get, stmt, rerun, why, failedKey) : writeBatch(db, stmt, batch, why, failedKey);
    lock.lock();
    if (result == WriteResult::Busy) {
      wake_.wait_for(lock, kWriterRetry, [this] { return stopping_ && std::chrono::steady_clock::now() >= giveUpAt_; });
      continue;
    }
    if (result == WriteResult::Failed)
      notes_.push_back("settings store: could not write " + std::to_string(batch.size()) + " waiting keys (" +
                       (failedKey.empty() ? why : "key \"" + failedKey + "\": " + why) + ")");
    queue_.pop_front();
    reruns_.pop_front();
    if (queue_.empty()) drained_.notify_all();
  }
  lock.unlock();
  sqlite3_finalize(stmt);
  sqlite3_finalize(get);
  if (db) sqlite3_close_v2(db);
}

std::size_t SettingsStore::waitingWrites() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool SettingsStore::waitUntilWritten(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return drained_.wait_for(lock, limit, [this] { return queue_.empty(); });
}

void SettingsStore::setInt(const std::string& key, int value) {
  write({{key, value}});
}

void SettingsStore::setInts(std::initializer_list<std::pair<std::string, int>> values) {
  Batch batch;
  for (const auto& [key, value] : values) batch.push_back({key, value});
  write(std::move(batch));
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
  write({{key, value}});
}

void SettingsStore::setStrings(const std::vector<std::pair<std::string, std::string>>& values) {
  Batch batch;
  for (const auto& [key, value] : values) batch.push_back({key, value});
  write(std::move(batch));
}

std::vector<std::pair<std::string, int>> SettingsStore::updateInts(const std::vector<std::string>& keys,
                                                                   const IntChange& change) {
  // An integer key that holds a string reads 0, as getInt gives it.
  const auto written = update(keys, [change](const std::vector<Value>& values) {
    std::vector<int> ints;
    for (const Value& v : values) ints.push_back(std::holds_alternative<int>(v) ? std::get<int>(v) : 0);
    Batch batch;
    for (const auto& [key, value] : change(ints)) batch.push_back({key, value});
    return batch;
  });
  std::vector<std::pair<std::string, int>> pairs;
  for (const Entry& e : written) pairs.emplace_back(e.key, std::get<int>(e.value));
  return pairs;
}

SettingsStore::Value SettingsStore::readValue(sqlite3_stmt* get, const std::string& key, int& rc) {
  StatementScope scope(get);
  rc = bindText(get, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(get);
  if (rc == SQLITE_ROW) {
    rc = SQLITE_OK;
    if (sqlite3_column_type(get, 0) == SQLITE_INTEGER) return clampToInt(sqlite3_column_int64(get, 0));
    if (sqlite3_column_type(get, 0) == SQLITE_TEXT) return columnString(get, 0);
    return 0;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  return 0;
}

SettingsStore::Value SettingsStore::getValue(const std::string& key) {
  reportWriter();
  if (Value v; waitingValue(key, v)) return v;
  if (!getStmt_) return 0;
  int rc = SQLITE_OK;
  Value v = readValue(getStmt_, key, rc);
  if (rc != SQLITE_OK) log_.error("settings store: could not read key \"" + key + "\" (" + errorText(db_, rc) + ")");
  return v;
}

std::vector<SettingsStore::Entry> SettingsStore::update(const std::vector<std::string>& keys, const Change& change) {
  reportWriter();
  if (!putStmt_) return {};
  checkFileIsThere();
  std::vector<Value> values;
  Batch batch;
  bool waiting;
  {
    std::lock_guard lock(mutex_);
    waiting = !queue_.empty();
  }
  std::string why;
  int rc = waiting ? SQLITE_BUSY : execSql(db_, "BEGIN IMMEDIATE", why);
  if (rc == SQLITE_OK) {
    // Read and written under the one write lock.
    for (const std::string& key : keys) {
      int readRc = SQLITE_OK;
      values.push_back(readValue(getStmt_, key, readRc));
      if (readRc != SQLITE_OK)
        log_.error("settings store: could not read key \"" + key + "\" (" + errorText(db_, readRc) + ")");
    }
    batch = change(values);
    std::string ignored, failedKey;
    for (const Entry& entry : batch) {
      rc = put(putStmt_, entry);
      if (rc != SQLITE_DONE) {
        why = errorText(db_, rc);
        failedKey = entry.key;
        execSql(db_, "ROLLBACK", ignored);
        logFailure(batch, why, failedKey);
        return {};
      }
    }
    rc = execSql(db_, "COMMIT", why);
    if (rc == SQLITE_OK) return batch;
    if (!sqlite3_get_autocommit(db_)) execSql(db_, "ROLLBACK", ignored);
    if (!meansBusy(rc)) {
      logFailure(batch, why, {});
      return {};
    }
    values.clear();
  } else if (!meansBusy(rc)) {
    log_.error("settings store: could not start writing " + std::to_string(keys.size()) + " keys (" + why + ")");
    return {};
  }
  // The lock is held elsewhere: the change is made on what this store shows
  // (waiting writes included), for the reads meanwhile, and made again under
  // the lock by the writer thread, so a write by another program in between
  // is not lost.
  for (const std::string& key : keys) values.push_back(getValue(key));
  batch = change(values);
  enqueue(batch, Rerun{keys, change});
  return batch;
}

std::vector<SettingsStore::Entry> SettingsStore::all() {
  reportWriter();
  std::vector<Entry> entries;
  if (!allStmt_) return entries;
  StatementScope scope(allStmt_);
  int rc;
  while ((rc = sqlite3_step(allStmt_)) == SQLITE_ROW) {
    Entry entry{columnString(allStmt_, 0), 0};
    if (sqlite3_column_type(allStmt_, 1) == SQLITE_INTEGER)
      entry.value = clampToInt(sqlite3_column_int64(allStmt_, 1));
    else
      entry.value = columnString(allStmt_, 1);
    entries.push_back(std::move(entry));
  }
  // On a failure part way the entries read so far are still returned.
  if (rc != SQLITE_DONE) log_.error("settings store: could not list the keys (" + errorText(db_, rc) + ")");
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return entries;
  // The waiting writes over what the file holds, still sorted by key.
  std::map<std::string, Value> merged;
  for (Entry& e : entries) merged.emplace(std::move(e.key), std::move(e.value));
  for (const Batch& batch : queue_)
    for (const Entry& e : batch) merged[e.key] = e.value;
  entries.clear();
  for (auto& [key, value] : merged) entries.push_back({key, std::move(value)});
  return entries;
}

}  // namespace platform
