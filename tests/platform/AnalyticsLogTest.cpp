// The analytics sink: one JSON line per event in analytics.jsonl, written by
// a worker of its own; a platform log line at the call; a write failure is
// one error line on the main thread per streak; a kill leaves whole lines.

#include "platform/AnalyticsLog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/MainThreadQueue.h"
#include "support/TestDir.h"

namespace analyticslogtest {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::AnalyticsLog;

// A missing file gives no lines, and a last line without its newline is returned like the others,
// so this cannot show a line cut short; readAll keeps the raw bytes for that.
std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sink is declared last and so destroyed first, while the log, the queue and the clock value
// it was given still exist. Being optional, it can be opened on a directory chosen by the test and
// ended early, which is how a test gets at what was queued.
struct AnalyticsLogTest : ::testing::Test {
  testsupport::TestDir scratch{"analytics"};
  platform::Log log;
  platform::MainThreadQueue mainThread;
  double now = 0;
  std::optional<AnalyticsLog> sink;

  void open(const fs::path& dataDir) {
    sink.emplace(dataDir, log, mainThread, [this] { return now; });
  }
  fs::path file() const { return scratch.path() / AnalyticsLog::kFileName; }
  // Ends the sink (everything queued is written) and runs what it posted.
  void close() {
    // The order matters: ending the sink can still post error lines, which reach the log only when
    // the queue is drained afterwards.
    sink.reset();
    mainThread.drain(log);
  }
  std::vector<std::string> errors() const { return log.texts(platform::LogLevel::Error); }
};

TEST_F(AnalyticsLogTest, EachEventIsOneJsonLineWithItsFourMembersInTheOrderOfTheCalls) {
  open(scratch.path());
  now = 1.5;
  sink->logEvent("level_start", "level", "3");
  // Changed while the first event may still be queued: its 1.5 in the file shows that the time is
  // taken at the call, not at the write.
  now = 2.25;
  sink->logEvent("level_end", "level", "-7");
  // 19 digits are more than a double holds exactly; as a string the value keeps them all.
  sink->logEvent("big", "v", std::to_string(INT64_MAX));
  close();

  const auto lines = readLines(file());
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<json> want{
      {{"time", 1.5}, {"event", "level_start"}, {"parameter", "level"}, {"value", "3"}},
      {{"time", 2.25}, {"event", "level_end"}, {"parameter", "level"}, {"value", "-7"}},
      {{"time", 2.25}, {"event", "big"}, {"parameter", "v"}, {"value", std::to_string(INT64_MAX)}},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json got = json::parse(lines[i]);
    EXPECT_EQ(got, want[i]) << lines[i];
    EXPECT_EQ(got.size(), 4u) << lines[i];
  }
  EXPECT_EQ(log.texts(platform::LogLevel::Platform),
            (std::vector<std::string>{"analytics level_start level=3", "analytics level_end level=-7",
                                      "analytics big v=9223372036854775807"}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(AnalyticsLogTest, TheLogLineIsWrittenAtTheCallWithTheCallsTime) {
  open(scratch.path());
  log.setClock([this] { return now; });
  now = 4;
  sink->logEvent("level_up", "level", "2");
  // Checked with the sink still open and the queue not drained, so the line must have been written
  // by the call itself.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].time, 4);
  EXPECT_EQ(log.lines()[0].text, "analytics level_up level=2");
}

TEST_F(AnalyticsLogTest, AppendsToAnExistingFile) {
  scratch.write(AnalyticsLog::kFileName, "{\"time\":0,\"event\":\"old\",\"parameter\":\"p\",\"value\":1}\n");
  open(scratch.path());
  sink->logEvent("new", "p", "2");
  close();
  const auto lines = readLines(file());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json::parse(lines[0])["event"], "old");
  EXPECT_EQ(json::parse(lines[1])["event"], "new");
}

TEST_F(AnalyticsLogTest, NamesWithQuotesAndControlCharactersStillGiveValidJson) {
  // Several of these would break or forge a line if written unescaped; the one with a newline
  // would give two lines, for instance. The one with a nul is built with its length, 3 + 1 + 4 =
  // 8, because a plain literal would end at the nul.
  const std::vector<std::string> names{
      "say \"hi\"",
      "back\\slash",
      "new\nline",
      "tab\tand\rreturn",
      std::string("nul\0byte", 8),
      "\x01\x1f",
      "caf\xc3\xa9 \xe2\x86\x92",
      "{\"event\":\"forged\"}",
      "",
  };
  open(scratch.path());
  for (const std::string& n : names) sink->logEvent(n, n, "1");
  close();
  const auto lines = readLines(file());
  ASSERT_EQ(lines.size(), names.size()) << "a raw newline got into the file";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const json got = json::parse(lines[i], nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << lines[i];
    EXPECT_EQ(got["event"], names[i]) << lines[i];
    EXPECT_EQ(got["parameter"], names[i]) << lines[i];
  }
}

TEST_F(AnalyticsLogTest, InvalidUtf8InANameIsReplacedRatherThanLosingTheLine) {
  open(scratch.path());
  // The byte 0xff occurs nowhere in valid UTF-8, and the JSON library's default is to throw on it
  // when writing. The three bytes ef bf bd below are U+FFFD, the replacement character.
  sink->logEvent("bad\xff", "p", "5");
  close();
  const auto lines = readLines(file());
  ASSERT_EQ(lines.size(), 1u);
  const json got = json::parse(lines[0]);
  EXPECT_EQ(got["event"], "bad\xef\xbf\xbd");
  EXPECT_EQ(got["value"], "5");
  EXPECT_TRUE(errors().empty());
}

TEST_F(AnalyticsLogTest, AnUnwritablePlaceGivesOneErrorLineAndNoStop) {
  struct Case {
    std::string what;
    fs::path dataDir;
  };
  scratch.write("plain-file", "x");
  fs::create_directories(scratch.path() / "dir-in-the-way" / AnalyticsLog::kFileName);
  for (const Case& c : std::vector<Case>{
           {"missing directory", scratch.path() / "missing"},
           {"a file as the directory", scratch.path() / "plain-file"},
           {"a directory where the file would be", scratch.path() / "dir-in-the-way"},
       }) {
    // The three places share one log, so it is emptied for each; the single error line and the
    // twenty call lines are then counted for that place alone.
    log.clearCapture();
    open(c.dataDir);
    for (int i = 0; i < 20; ++i) {
      sink->logEvent("e", "p", std::to_string(i));
      sink->waitUntilWritten();  // twenty failed writes, not one failed batch
    }
    close();
    const auto errs = errors();
    ASSERT_EQ(errs.size(), 1u) << c.what;
    EXPECT_NE(errs[0].find("analytics: cannot write " + (c.dataDir / AnalyticsLog::kFileName).string() + ": "),
              std::string::npos)
        << errs[0];
    EXPECT_EQ(log.count("analytics e p="), 20u) << c.what << ": the calls still log";
  }
}

TEST_F(AnalyticsLogTest, ErrorLinesAreHandedToTheMainThreadNotWrittenByTheWorker) {
  open(scratch.path() / "missing");
  sink->logEvent("e", "p", "1");
  sink->waitUntilWritten();
  EXPECT_TRUE(errors().empty()) << "the worker wrote the log itself";
  EXPECT_EQ(mainThread.pending(), 1u);
  mainThread.drain(log);
  EXPECT_EQ(errors().size(), 1u);
}

TEST_F(AnalyticsLogTest, ADataDirectoryThatGoesAwayIsOneFailureStreakAndWritingResumesWhenItIsBack) {
  const fs::path dir = scratch.path() / "data";
  fs::create_directories(dir);
  open(dir);
  sink->logEvent("before", "p", "1");
  sink->waitUntilWritten();
  fs::remove_all(dir);
  // Waiting after each event makes five separate failures of one streak. These events are not kept
  // for later: once the directory is back, the new file holds just the "after" line.
  for (int i = 0; i < 5; ++i) {
    sink->logEvent("gone", "p", std::to_string(i));
    sink->waitUntilWritten();
  }
  fs::create_directories(dir);
  sink->logEvent("after", "p", "2");
  sink->waitUntilWritten();
  const auto lines = readLines(dir / AnalyticsLog::kFileName);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(json::parse(lines[0])["event"], "after");
  // The successful write ended the first streak, so this failure starts a second one: two error
  // lines in all, and one line for the resumed writing.
  fs::remove_all(dir);
  sink->logEvent("gone again", "p", "3");
  close();

  EXPECT_EQ(errors().size(), 2u) << "one line per streak";
  EXPECT_EQ(log.count("analytics: writing " + (dir / AnalyticsLog::kFileName).string() + " again"), 1u);
  fs::create_directories(dir);  // the check above is done; TestDir removes it
}

TEST_F(AnalyticsLogTest, TheLinesOfABurstAllArriveInOrder) {
  constexpr int kEvents = 20000;
  open(scratch.path());
  for (int i = 0; i < kEvents; ++i) {
    now = i * 0.001;
    sink->logEvent("burst", "i", std::to_string(i));
  }
  close();
  // A burst this long passes the file's limit once: the older file holds its start.
  auto lines = readLines(scratch.path() / "analytics.jsonl.1");
  EXPECT_FALSE(lines.empty());
  for (std::string& line : readLines(file())) lines.push_back(std::move(line));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) ASSERT_EQ(json::parse(lines[i])["value"], std::to_string(i)) << lines[i];
  EXPECT_TRUE(errors().empty());
}

// The file rotates as the log's does: at the log's size limit, into one
// older file "analytics.jsonl.1", losing no line.
TEST_F(AnalyticsLogTest, TheFileRotatesAtTheLogsLimitKeepingOneOlderFileAndEveryLine) {
  EXPECT_EQ(AnalyticsLog::kFileName + std::string(".1"), "analytics.jsonl.1");
  const fs::path old = scratch.path() / "analytics.jsonl.1";
  auto values = [](const fs::path& f) {
    std::vector<std::string> out;
    for (const std::string& line : readLines(f)) out.push_back(json::parse(line)["value"]);
    return out;
  };
  {
    // The limit a sink starts with is the log's.
    open(scratch.path());
    sink->logEvent("e", "p", "0");
    close();
    const std::uintmax_t lineSize = fs::file_size(file());
    const std::string filler(platform::Log::kDefaultFileLimit - lineSize, 'x');
    std::ofstream(file(), std::ios::app) << filler.substr(1) << '\n';
    ASSERT_EQ(fs::file_size(file()), platform::Log::kDefaultFileLimit);
    open(scratch.path());
    sink->logEvent("e", "p", "1");
    close();
    EXPECT_EQ(fs::file_size(old), platform::Log::kDefaultFileLimit) << "at the limit, the next line rotates";
    EXPECT_EQ(values(file()), std::vector<std::string>{"1"});
    fs::remove(old);
  }
  // Three lines fill the file exactly; the fourth starts a new one.
  const std::uintmax_t lineSize = fs::file_size(file());
  open(scratch.path());
  sink->setFileLimit(3 * lineSize);
  for (const char* v : {"2", "3"}) sink->logEvent("e", "p", v);
  sink->waitUntilWritten();
  EXPECT_FALSE(fs::exists(old));
  sink->logEvent("e", "p", "4");
  sink->waitUntilWritten();
  EXPECT_EQ(values(old), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(values(file()), (std::vector<std::string>{"4"}));
  // A burst: a second rotation replaces the older file.
  for (const char* v : {"5", "6", "7", "8"}) sink->logEvent("e", "p", v);
  close();
  EXPECT_EQ(values(old), (std::vector<std::string>{"4", "5", "6"}));
  EXPECT_EQ(values(file()), (std::vector<std::string>{"7", "8"}));
  EXPECT_TRUE(errors().empty());
}

// A rotation that cannot be made is one error line; the lines go on into the
// same file, and the rotation is tried again a limit's worth later.
TEST_F(AnalyticsLogTest, ARotationThatFailsIsOneErrorLineAndNoLineIsLost) {
  const fs::path old = scratch.path() / "analytics.jsonl.1";
  fs::create_directories(old / "in-the-way");  // a directory with something in it cannot be replaced
  open(scratch.path());
  sink->logEvent("e", "p", "0");
  sink->waitUntilWritten();
  const std::uintmax_t lineSize = fs::file_size(file());
  sink->setFileLimit(2 * lineSize);
  for (int i = 1; i <= 3; ++i) sink->logEvent("e", "p", std::to_string(i));
  sink->waitUntilWritten();
  mainThread.drain(log);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("analytics: cannot rotate " + file().string() + " to " + old.string()), std::string::npos)
      << errors()[0];
  EXPECT_EQ(readLines(file()).size(), 4u);
  // A limit's worth (two lines) after the failure it is tried again, and
  // works once the way is clear.
  fs::remove_all(old);
  for (int i = 4; i <= 5; ++i) sink->logEvent("e", "p", std::to_string(i));
  close();
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_EQ(readLines(old).size(), 4u);
  EXPECT_EQ(readLines(file()).size(), 2u);
}

TEST_F(AnalyticsLogTest, CountsTheEventsOfThisRunByNameAndValue) {
  open(scratch.path() / "missing");  // counted whether or not they are stored
  sink->logEvent("level_start", "level", "2");
  sink->logEvent("level_start", "level", "2");
  sink->logEvent("level_start", "level", "-1");
  sink->logEvent("level_end", "level", "2");
  EXPECT_EQ(sink->count("level_start", "2"), 2u);
  EXPECT_EQ(sink->count("level_start", "-1"), 1u);
  EXPECT_EQ(sink->count("level_start", "3"), 0u);
  EXPECT_EQ(sink->count("nothing", "2"), 0u);
  // Distinct values of that one event, ordered, although "2" was logged first and twice.
  EXPECT_EQ(sink->values("level_start"), (std::vector<std::string>{"-1", "2"}));
  EXPECT_TRUE(sink->values("nothing").empty());
}

// A child process logs events as fast as it can and is killed with SIGKILL
// while it does: whatever it left in the file is whole lines, in order, with
// at most the last one cut short.
TEST_F(AnalyticsLogTest, AKilledProcessLeavesOnlyWholeLinesButPerhapsTheLast) {
  constexpr std::size_t kBytesBeforeTheKill = 512 * 1024;
  // fork copies just the calling thread, so the child makes its own log, queue and sink, with a
  // worker of its own; the fixture's sink stays unopened.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child: no test framework, no return.
    platform::Log childLog;
    childLog.setCapture(false);
    platform::MainThreadQueue childQueue;
    AnalyticsLog childSink(scratch.path(), childLog, childQueue, [] { return 0.5; });
    const std::string padding(300, 'x');  // longer lines: more of the time spent in write(2)
    for (std::int64_t i = 0;; ++i) {
      childSink.logEvent("tight_loop", padding, std::to_string(i));
      // True for i = 1023, 2047 and so on: once in 1024 events the loop gives way so that the
      // worker can write.
      if ((i & 1023) == 1023) std::this_thread::yield();
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::error_code ec;
  // On an error, such as a file not yet created, file_size returns its largest value, which would
  // pass for enough bytes; the second condition keeps the loop waiting.
  while (fs::file_size(file(), ec) < kBytesBeforeTheKill || ec) {
    // Leaves the loop rather than failing here, so that the child is still killed and reaped; the
    // size check below then reports the shortfall.
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Shows that the kill ended it: a child that had crashed or exited earlier would carry another
  // status.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended otherwise: " << status;

  const std::string text = readAll(file());
  ASSERT_GE(text.size(), kBytesBeforeTheKill) << "the child wrote too little in 30 s";
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Takes just the pieces closed by a newline, so a cut tail is left out and each line kept has to
  // parse.
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  // After the last newline there may be the start of a line cut short.
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json got = json::parse(lines[i], nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << "line " << i + 1 << " of " << lines.size() << ": " << lines[i];
    // The child counts from 0, so line i must carry i.
    ASSERT_EQ(got["value"], std::to_string(i)) << "a line is missing or out of order";
  }
}

}  // namespace

}  // namespace analyticslogtest
