// The log's capture switch and the rotation of its file.

#include "platform/Log.h"
#include "support/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace logtest {

namespace {

namespace fs = std::filesystem;
using platform::Log;
using platform::LogLevel;

// Checks a log's two outputs separately: the lines it keeps in memory while capture is on, and a
// size-limited file that is renamed aside when full. The helpers build the expected text from line
// numbers, and fileLines reads a file back for comparison. Each fixture test has its own directory
// and Log, and sets any limit before opening the file. The expected prefix holds only while the
// log's time reads 0.000, which nothing here advances.
std::vector<std::string> fileLines(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each formatted line ("0.000 I line NNN") is 17 bytes with its newline.
std::string numbered(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "line %03d", i);
  return text;
}
std::string formatted(int i) {
  return "0.000 I " + numbered(i);
}
std::vector<std::string> formattedRange(int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(formatted(i));
  return out;
}

class LogFileTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "offroad.log"; }
  fs::path old() const { return dir_ / "offroad.log.1"; }
  std::vector<std::string> logFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TestDir scratch_{"log"};
  // Members are initialised in declaration order, so scratch_ must stay above dir_, which refers
  // to its path. log_ comes last and is therefore destroyed before the directory object.
  const fs::path& dir_ = scratch_.path();
  Log log_;
};

TEST(LogCaptureTest, CaptureOffKeepsNothingAndOnKeepsEveryLine) {
  Log log;
  EXPECT_TRUE(log.capturing()) << "on from the start: scripts and tests read it";
  log.info("before");
  ASSERT_EQ(log.count("before"), 1u);
  log.setCapture(false);
  EXPECT_TRUE(log.lines().empty()) << "turning it off lets go of what was kept";
  log.info("during");
  log.error("during");
  log.platform("during");
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(log.count("during"), 0u);
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());

  log.setCapture(true);
  log.error("after");
  // Exactly one line shows that switching capture back on restores neither "before" nor the
  // "during" lines.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{"after"});
}

TEST_F(LogFileTest, CaptureOffStillWritesTheFile) {
  log_.setCapture(false);
  ASSERT_TRUE(log_.openFile(file().string()));
  log_.info(numbered(1));
  EXPECT_EQ(fileLines(file()), formattedRange(1, 1));
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(LogFileTest, RotationKeepsOneOldFileAndLosesNoLine) {
  // Ten 17-byte lines fill a 170-byte file exactly; the eleventh starts a new one.
  log_.setFileLimit(170);
  ASSERT_TRUE(log_.openFile(file().string()));
  for (int i = 1; i <= 10; ++i) log_.info(numbered(i));
  EXPECT_EQ(logFiles(), std::vector<std::string>{"offroad.log"}) << "at the limit, not past it";
  EXPECT_EQ(fs::file_size(file()), 170u);

  // The file holds 170 bytes and this line would make 187, so the rotation comes first and the
  // line opens the new file.
  log_.info(numbered(11));
  EXPECT_EQ(logFiles(), (std::vector<std::string>{"offroad.log", "offroad.log.1"}));
  EXPECT_EQ(fileLines(old()), formattedRange(1, 10));
  EXPECT_EQ(fileLines(file()), formattedRange(11, 11)) << "lines after rotation go to the new file";

  // A second rotation replaces the older file: exactly one old file is kept.
  for (int i = 12; i <= 25; ++i) log_.info(numbered(i));
  EXPECT_EQ(logFiles(), (std::vector<std::string>{"offroad.log", "offroad.log.1"}));
  EXPECT_EQ(fileLines(old()), formattedRange(11, 20));
  EXPECT_EQ(fileLines(file()), formattedRange(21, 25));
  EXPECT_LE(fs::file_size(file()), 170u);
  EXPECT_LE(fs::file_size(old()), 170u);
}

TEST_F(LogFileTest, AFileFromAnEarlierRunCountsTowardsTheLimit) {
  {
    // The inner scope ends the first log's life before log_ opens the same file.
    Log earlier;
    earlier.setFileLimit(170);
    ASSERT_TRUE(earlier.openFile(file().string()));
    for (int i = 1; i <= 8; ++i) earlier.info(numbered(i));
  }
  log_.setFileLimit(170);
  ASSERT_TRUE(log_.openFile(file().string()));
  for (int i = 9; i <= 11; ++i) log_.info(numbered(i));
  EXPECT_EQ(fileLines(old()), formattedRange(1, 10));
  EXPECT_EQ(fileLines(file()), formattedRange(11, 11));
}

TEST_F(LogFileTest, ALineLongerThanTheLimitGoesInWhole) {
  log_.setFileLimit(20);
  ASSERT_TRUE(log_.openFile(file().string()));
  const std::string longText(40, 'x');
  // This line takes 8 + 40 + 1 = 49 bytes against a limit of 20, yet is neither cut nor split. The
  // next line finds the file over its limit and rotates first.
  log_.info(longText);
  log_.info(numbered(1));
  EXPECT_EQ(fileLines(old()), std::vector<std::string>{"0.000 I " + longText});
  EXPECT_EQ(fileLines(file()), formattedRange(1, 1));
}

TEST_F(LogFileTest, AFailedRotationSaysSoOnStandardOutputAndTheLogGoesOn) {
  // A non-empty directory where the old file goes: the rename cannot replace it.
  fs::create_directories(old());
  std::ofstream(old() / "inside") << "x";
  log_.setFileLimit(170);
  ASSERT_TRUE(log_.openFile(file().string()));
  for (int i = 1; i <= 10; ++i) log_.info(numbered(i));
  // Capturing starts after the ten lines that fit, so the text holds only what the failed rotation
  // prints.
  testing::internal::CaptureStdout();
  log_.info(numbered(11));
  log_.info(numbered(12));
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(out.find("0.000 E cannot rotate the log file " + file().string()), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line, not one per write: " << out;
  EXPECT_EQ(fileLines(file()), formattedRange(1, 12)) << "every line still reaches the file";
  EXPECT_TRUE(fs::is_directory(old()));
  EXPECT_EQ(log_.count("line"), 12u);
}

}  // namespace

}  // namespace logtest
