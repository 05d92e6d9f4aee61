#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

// One named string member of a flat record and where its value goes.
struct JsonField {
  std::string_view name;
  std::string* value;
  // A member that may be left out: it then reads as the empty text.
  bool optional = false;
};

// Reads `text` as one JSON object whose members named by `fields` are all
// strings, and fills them. Members it does not name are ignored. Returns the
// empty text on success; otherwise one of
//   "not JSON: <where it failed>" (or "not JSON: a number out of range")
//   "not a JSON object"
//   "member <name> missing" (not for an optional field)
//   "member <name> is not a string"
// (the first field in order that fails) and fills nothing.
std::string readJsonRecord(std::string_view text, std::span<const JsonField> fields);

}  // namespace platform
