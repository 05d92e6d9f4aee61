/*
 * Copies named string members of a JSON object into the caller's strings, returning an empty
 * string on success or a message about the first problem met.
 */
#include "platform/JsonRecord.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace platform {

std::string readJsonRecord(std::string_view text, std::span<const JsonField> fields) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    return "not JSON: at byte " + std::to_string(e.byte);
  } catch (const nlohmann::json::exception&) {
    // Well-formed but beyond the reader, such as a number too large for a double.
    return "not JSON: a number out of range";
  }
  if (!doc.is_object()) return "not a JSON object";
  std::vector<const std::string*> values;
  values.reserve(fields.size());
  for (const JsonField& f : fields) {
    auto it = doc.find(f.name);
    if (it == doc.end()) {
      if (!f.optional) return "member " + std::string(f.name) + " missing";
      values.push_back(nullptr);
      continue;
    }
    if (!it->is_string()) return "member " + std::string(f.name) + " is not a string";
    values.push_back(it->get_ptr<const std::string*>());
  }
  // Runs only once every field has passed, so a failure leaves the caller's strings untouched. The
  // pointers lead into doc, which must outlive this loop; an absent optional member gives an empty
  // string.
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i].value = values[i] ? *values[i] : std::string();
  return {};
}

}  // namespace platform
