#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class Log;

// Persistent integer and string keys in an SQLite file. A key never written
// reads 0 or "". Nothing is ever deleted. Every write is durable when the call
// returns (its own committed transaction), unless another program holds the
// file's write lock: then the write waits in a queue, in order, and a thread
// of the store's own writes it once the lock is free; reads see the waiting
// writes at once, and destruction waits (a bounded time) for them. A file that
// is not a usable database is moved aside (logged with its new path) and a
// fresh store starts, so play goes on. A file that cannot be reached or
// written (locked, read-only, an unusable location, a write-ahead log that
// cannot be shared) is left alone and the settings are kept in memory for the
// session, with an error line. A file removed while the store is open (its
// directory deleted) is noticed at the next write and said once. With an
// empty path the store lives in memory only. All calls are for one thread.
class SettingsStore {
 public:
  using Value = std::variant<int, std::string>;
  struct Entry {
    std::string key;
    Value value;
  };

  // Gets the values read, in the order of the keys; returns the pairs to write
  // (none: nothing changes). A change that waits for the lock runs again on
  // the store's writer thread, under the lock, so it must only compute from
  // its arguments and what it holds by value.
  using IntChange = std::function<std::vector<std::pair<std::string, int>>(const std::vector<int>& values)>;
  // As IntChange, over values read as they are stored (an integer or a
  // string; a key never written reads as the integer 0), writing integers
  // and strings alike.
  using Change = std::function<std::vector<Entry>(const std::vector<Value>& values)>;

  SettingsStore(const std::filesystem::path& file, Log& log);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int getInt(const std::string& key);
  void setInt(const std::string& key, int value);
  // Writes every pair in one transaction: all of them are committed, or, when
  // one cannot be written, none (logged with that key).
  void setInts(std::initializer_list<std::pair<std::string, int>> values);
  // Reads the integers under `keys` and writes what `change` makes of them in
  // one transaction under the write lock, so no other writer comes between
  // the read and the write (a read-modify-write such as a purchase). Returns
  // the pairs written (none when nothing changed or the write failed).
  std::vector<std::pair<std::string, int>> updateInts(const std::vector<std::string>& keys, const IntChange& change);
  // As updateInts, for a transaction that reads and writes strings too (a
  // record kept with the integers it belongs to). Returns the entries written.
  std::vector<Entry> update(const std::vector<std::string>& keys, const Change& change);
  std::string getString(const std::string& key);
  void setString(const std::string& key, const std::string& value);
  // Writes every pair in one transaction, as setInts.
  void setStrings(const std::vector<std::pair<std::string, std::string>>& values);

  // Every stored key with its value, sorted by key.
  std::vector<Entry> all();

  const std::filesystem::path& path() const { return path_; }

  // How many writes wait for the file's write lock.
  std::size_t waitingWrites();
  // Blocks until no write waits or `limit` passed; true when none waits.
  bool waitUntilWritten(std::chrono::milliseconds limit);

 private:
  using Batch = std::vector<Entry>;
  // One per queued batch: the keys and the change of an updateInts that is
  // made again under the lock (no change for a plain write).
  struct Rerun {
    std::vector<std::string> keys;
    Change change;
  };

  enum class WriteResult { Written, Busy, Failed };

  // How an attempt to open a database file ended.
  enum class OpenResult {
    Ok,        // ready to use
    Unusable,  // the file is not a database we can use: move it aside
    Failed,    // could not open it (locked, unwritable, I/O): leave it alone
  };

  bool open();
  void close();
  // Opens `target` and prepares the statements; on failure leaves the store
  // closed and says why.
  OpenResult tryOpen(const std::string& target, bool inMemory, std::string& why);
  // Logs why the file could not be used and carries on with a memory store.
  void openInMemory(const std::string& why);
  // Binds and runs `put` for one entry; the SQLite result.
  static int put(sqlite3_stmt* put, const Entry& entry);
  // Writes the batch in one transaction on `db`; on failure `why` and
  // `failedKey` (empty when the transaction itself failed) say what.
  static WriteResult writeBatch(sqlite3* db, sqlite3_stmt* put, const Batch& batch, std::string& why,
                                std::string& failedKey);
  // Reads `rerun`'s keys and writes its change in one transaction on `db`.
  // Puts `batch` inside the open transaction and commits it; rolls back on a failure.
  static WriteResult putAndCommit(sqlite3* db, sqlite3_stmt* put, const Batch& batch, std::string& why,
                                  std::string& failedKey);
  static WriteResult writeRerun(sqlite3* db, sqlite3_stmt* get, sqlite3_stmt* put, const Rerun& rerun, std::string& why,
                                std::string& failedKey);
  // Writes the batch now or, behind writes already waiting or when the
  // lock is held elsewhere, queues it.
  void write(Batch batch);
  void enqueue(Batch batch, Rerun rerun = {});
  void logFailure(const Batch& batch, const std::string& why, const std::string& failedKey);
  // The newest waiting value of `key`, if any.
  bool waitingValue(const std::string& key, Value& value);
  // Logs what the writer thread noted since the last call.
  void reportWriter();
  // Says once that the file is gone from its directory.
  void checkFileIsThere();
  void writerLoop();
  int readIntNow(const std::string& key);
  // The value of `key` as the file holds it (the integer 0 when absent).
  static Value readValue(sqlite3_stmt* get, const std::string& key, int& rc);
  // The value of `key` with the waiting writes over the file's.
  Value getValue(const std::string& key);

  std::filesystem::path path_;
  Log& log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* getStmt_ = nullptr;
  sqlite3_stmt* putStmt_ = nullptr;
  sqlite3_stmt* allStmt_ = nullptr;
  bool onFile_ = false;  // the store is the file, not a memory fallback
  bool goneSaid_ = false;
  bool waitingSaid_ = false;

  // The queue of writes waiting for the lock, shared with the writer thread.
  std::mutex mutex_;
  std::condition_variable wake_;     // the writer: a batch queued, or stopping
  std::condition_variable drained_;  // waitUntilWritten: the queue emptied
  std::deque<Batch> queue_;          // the front batch is being written
  std::deque<Rerun> reruns_;
  std::vector<std::string> notes_;  // error lines for the main thread
  bool stopping_ = false;
  std::chrono::steady_clock::time_point giveUpAt_;
  std::thread writer_;
};

}  // namespace platform
