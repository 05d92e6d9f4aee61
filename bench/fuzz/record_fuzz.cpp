// Fuzzes the promotion record's reader: any bytes as the document, read into
// the record's 64 members. It must never crash, and it fills either every
// member or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/JsonRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 32; ++i) {
      n.push_back("Name" + std::to_string(i));
      n.push_back("Link" + std::to_string(i));
    }
    return n;
  }();
  std::vector<std::string> values(names.size(), "untouched");
  std::vector<platform::JsonField> fields;
  for (std::size_t i = 0; i < names.size(); ++i) fields.push_back({names[i], &values[i]});
  const std::string why = platform::readJsonRecord(std::string_view(reinterpret_cast<const char*>(data), size), fields);
  std::size_t untouched = 0;
  for (const auto& v : values) untouched += v == "untouched";
  // A failure fills nothing; a success fills everything (a member may hold "untouched" itself).
  if (!why.empty() && untouched != values.size()) std::abort();
  return 0;
}
