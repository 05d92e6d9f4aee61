#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class Log;

// Persistent integer and string keys in an SQLite file. A key never written
// reads 0 or "". Nothing is ever deleted. Every write is durable when the call
// returns (its own committed transaction). A file that is not a usable
// database is moved aside (logged with its new path) and a fresh store starts,
// so play goes on. A file that cannot be reached or written (locked, an
// unusable location, a write-ahead log that cannot be shared) is left alone
// and the settings are kept in memory for the session, with an error line.
// With an empty path the store lives in memory only.
class SettingsStore {
 public:
  using Value = std::variant<int, std::string>;
  struct Entry {
    std::string key;
    Value value;
  };

  SettingsStore(const std::filesystem::path& file, Log& log);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int getInt(const std::string& key);
  void setInt(const std::string& key, int value);
  // Writes every pair in one transaction: all of them are committed, or, when
  // one cannot be written, none (logged with that key).
  void setInts(std::initializer_list<std::pair<std::string, int>> values);
  std::string getString(const std::string& key);
  void setString(const std::string& key, const std::string& value);

  // Every stored key with its value, sorted by key.
  std::vector<Entry> all();

  const std::filesystem::path& path() const { return path_; }

 private:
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
  // Binds and runs the put statement for one integer; the SQLite result.
  int putInt(const std::string& key, int value);

  std::filesystem::path path_;
  Log& log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* getStmt_ = nullptr;
  sqlite3_stmt* putStmt_ = nullptr;
  sqlite3_stmt* allStmt_ = nullptr;
};

}  // namespace platform
