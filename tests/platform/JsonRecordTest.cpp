// The flat record reader: a good document fills every named member, and each
// kind of wrong document is one error text with nothing filled.

#include "platform/JsonRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace jsonrecordtest {
namespace {

// Runs platform::readJsonRecord on literal documents and checks both the text it returns, empty on
// success, and the strings it was to fill. A record passes its member names with pointers to its
// own strings, and the reader writes through them. The strings start with "old" values, so a test
// can tell a member left alone from one that was set to empty.
struct Record {
  std::string a = "old a";
  std::string b = "old b";
  std::array<platform::JsonField, 2> fields() { return {{{"a", &a}, {"b", &b}}}; }
};

TEST(JsonRecordTest, AGoodDocumentFillsEveryMember) {
  Record r;
  // The members come in another order than the fields, an unknown one is skipped even though it is
  // a number, and the escape becomes the two UTF-8 bytes c3 a9.
  EXPECT_EQ(platform::readJsonRecord(R"({"b":"two","extra":3,"a":"one \u00e9"})", r.fields()), "");
  EXPECT_EQ(r.a, "one \xc3\xa9");
  EXPECT_EQ(r.b, "two");
  EXPECT_EQ(platform::readJsonRecord(R"({"a":"","b":""})", r.fields()), "");
  EXPECT_EQ(r.a, "");
}

TEST(JsonRecordTest, EachWrongDocumentHasItsTextAndFillsNothing) {
  struct Case {
    const char* document;
    const char* error;
  };
  // Byte positions count from 1, and a document that stops early is reported one past its end: the
  // second one has 13 bytes, hence 14. Member names are case-sensitive, so "A" does not supply a.
  const Case cases[] = {
      {"", "not JSON: at byte 1"},
      {R"({"a":"x","b":)", "not JSON: at byte 14"},
      {"<html>", "not JSON: at byte 1"},
      {R"({"a":"x","b":"y","n":8E1631})", "not JSON: a number out of range"},  // found by the fuzzer
      {R"(["a","b"])", "not a JSON object"},
      {R"("a")", "not a JSON object"},
      {"null", "not a JSON object"},
      {R"({"a":"x"})", "member b missing"},
      {R"({"A":"x","b":"y"})", "member a missing"},
      {R"({"a":"x","b":7})", "member b is not a string"},
      {R"({"a":null,"b":"y"})", "member a is not a string"},
      {R"({"a":["x"],"b":"y"})", "member a is not a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // A fresh record for each case. The rows with a good a and a bad b matter most: a must not be
    // written before b has been checked.
    Record r;
    EXPECT_EQ(platform::readJsonRecord(c.document, r.fields()), c.error);
    EXPECT_EQ(r.a, "old a");
    EXPECT_EQ(r.b, "old b");
  }
}

TEST(JsonRecordTest, AnOptionalMemberLeftOutReadsEmptyAndAWrongOneStillFailsTheRecord) {
  std::string a = "old a", b = "old b";
  const std::array<platform::JsonField, 2> fields = {{{"a", &a, true}, {"b", &b}}};
  EXPECT_EQ(platform::readJsonRecord(R"({"b":"two"})", fields), "");
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "two");
  // Put back so that the check at the end can show that neither failing document touched it, not
  // even the one with a valid a.
  a = "old a";
  EXPECT_EQ(platform::readJsonRecord(R"({"a":3,"b":"two"})", fields), "member a is not a string");
  EXPECT_EQ(platform::readJsonRecord(R"({"a":"one"})", fields), "member b missing");
  EXPECT_EQ(a, "old a");
}

}  // namespace
}  // namespace jsonrecordtest
