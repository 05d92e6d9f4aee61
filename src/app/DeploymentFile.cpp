/*
 * Reads a JSON object of deployment settings and lays it over the values the caller already has.
 * Each member of the file goes through takeMember into a working copy, the ad unit ids of the
 * merged result are compared, and only then does the copy replace the caller's Deployment. The
 * first fault stops the work, and its text travels back through faultIn, which puts the file name
 * in front.
 */
#include "app/DeploymentFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include <string_view>
#include <system_error>
#include "platform/LocalFile.h"

namespace {

using nlohmann::json;

// The members that are one string each.
struct StringMember {
  std::string_view name;
  std::string Deployment::*field;
};
// A further string setting needs only a row here, since reading and type checks go through this
// table. The names in kAdUnits must keep their rows, because adUnitsDiffer uses the lookup result
// without a null test.
constexpr StringMember kStrings[] = {
    {"title", &Deployment::title},
    {"interstitialHigh", &Deployment::interstitialHigh},
    {"interstitialLow", &Deployment::interstitialLow},
    {"rewardedHigh", &Deployment::rewardedHigh},
    {"rewardedLow", &Deployment::rewardedLow},
    {"storeLink", &Deployment::storeLink},
    {"ratingLink", &Deployment::ratingLink},
    {"privacyLink", &Deployment::privacyLink},
    {"promoUrl", &Deployment::promoUrl},
    {"shareText", &Deployment::shareText},
};
constexpr std::string_view kMoreGames = "moreGames";
// The ad units, which must all differ.
constexpr std::string_view kAdUnits[] = {"interstitialHigh", "interstitialLow", "rewardedHigh", "rewardedLow"};

std::string jsonQuoted(std::string_view s) {
  // By default dump() throws on text that is not valid UTF-8; with `replace` it writes a
  // substitute character, so making a fault message does not itself fail.
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

const StringMember* stringMember(std::string_view name) {
  for (const StringMember& m : kStrings)
    if (m.name == name) return &m;
  return nullptr;
}

// Takes one member into `d`; false with the fault.
bool takeMember(const std::string& name, const json& value, Deployment& d, std::string& fault) {
  if (const StringMember* m = stringMember(name)) {
    if (!value.is_string()) {
      fault = "member " + jsonQuoted(name) + " should be a string, not " + value.type_name();
      return false;
    }
    d.*(m->field) = value.get<std::string>();
    return true;
  }
  if (name == kMoreGames) {
    if (!value.is_array()) {
      fault = "member " + jsonQuoted(name) + " should be an array of strings, not " + value.type_name();
      return false;
    }
    // The list is gathered apart and replaces the old one as a whole; it does not append. Elements
    // count from 0, so ["a", 5] is refused with "element 1 is number".
    std::vector<std::string> links;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_string()) {
        fault = "member " + jsonQuoted(name) + " should be an array of strings; element " + std::to_string(i) + " is " +
                value[i].type_name();
        return false;
      }
      links.push_back(value[i].get<std::string>());
    }
    d.moreGames = std::move(links);
    return true;
  }
  fault = "unknown member " + jsonQuoted(name);
  return false;
}

// False with the fault when two ad unit ids are the same.
bool adUnitsDiffer(const Deployment& d, std::string& fault) {
  // Starting j after i compares each pair once: four units make 3 + 2 + 1 = 6 comparisons.
  for (std::size_t i = 0; i < std::size(kAdUnits); ++i)
    for (std::size_t j = i + 1; j < std::size(kAdUnits); ++j) {
      const std::string& a = d.*(stringMember(kAdUnits[i])->field);
      const std::string& b = d.*(stringMember(kAdUnits[j])->field);
      if (a != b) continue;
      fault = "the ad unit ids are not all different: " + std::string(kAdUnits[i]) + " and " +
              std::string(kAdUnits[j]) + " are both " + jsonQuoted(a);
      return false;
    }
  return true;
}

// The parser's message without its "[json.exception.parse_error.N] " prefix.
std::string parseMessage(const json::parse_error& e) {
  std::string_view what = e.what();
  if (auto close = what.find("] "); !what.empty() && what.front() == '[' && close != std::string_view::npos)
    what.remove_prefix(close + 2);
  return std::string(what);
}

// The result is false in every case, so a caller can set the error and leave in one return
// statement.
bool faultIn(std::string_view fault, const std::filesystem::path& file, std::string& error) {
  error = file.string() + ": " + std::string(fault);
  return false;
}

}  // namespace

bool loadDeploymentFile(const std::filesystem::path& file, Deployment& into, std::string& error) {
  // Bounded: a FIFO, a device or a huge file is refused, never waited on.
  std::string text, why;
  if (!platform::readLocalFile(file, text, why)) return faultIn(why, file, error);

  json root;
  try {
    // The parse_error handler must precede the one for json::exception, its base class, or syntax
    // faults would be reported as a number out of range.
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    return faultIn("not JSON: " + parseMessage(e), file, error);
  } catch (const json::exception&) {
    // Well-formed but beyond the reader, such as a number too large for a double.
    return faultIn("not JSON: a number out of range", file, error);
  }
  if (!root.is_object()) return faultIn(std::string("not a JSON object but ") + root.type_name(), file, error);

  // Starting from a copy keeps the settings the file does not name, and a fault halfway leaves
  // `into` as it was.
  Deployment merged = into;
  std::string fault;
  for (const auto& [name, value] : root.items())
    if (!takeMember(name, value, merged, fault)) return faultIn(fault, file, error);
  // Checked on the merged values, so a clash with an id already present is found too: if
  // rewardedHigh was "a" and the file only sets rewardedLow to "a", the file is refused.
  if (!adUnitsDiffer(merged, fault)) return faultIn(fault, file, error);
  into = std::move(merged);
  return true;
}
