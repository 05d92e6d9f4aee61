/*
 * Fetches a record of name and link pairs over HTTP, keeps it in the settings store and opens a
 * stored link when one of the handlers is called. The body is parsed on the transfer's thread into
 * a Data record, and the GetData routine then picks it up, writes it to the store and refreshes
 * the labels from there. The store is the only path between the download and the link handlers, so
 * a link kept from an earlier run still opens when this run downloads nothing. A link's scheme is
 * checked when it is opened, not when it is stored.
 */
#include "promo/Demo.h"

#include <algorithm>
#include <any>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/JsonRecord.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpeners.h"
#include "platform/ui/Ui.h"
#include "state/Deployment.h"
#include "state/Keys.h"

// Ties each handler name to its method. Buttons are bound by these strings, so a renamed method
// needs its string kept or the bindings changed with it.
OFFROAD_HANDLERS(Demo, .add("OpenLink0", &Demo::OpenLink0)
                           .add("OpenLink1", &Demo::OpenLink1)
                           .add("OpenLink2", &Demo::OpenLink2)
                           .add("OpenLink3", &Demo::OpenLink3)
                           .add("OpenLink4", &Demo::OpenLink4)
                           .add("OpenLink5", &Demo::OpenLink5)
                           .add("OpenLink6", &Demo::OpenLink6)
                           .add("OpenLink7", &Demo::OpenLink7)
                           .add("OpenLink8", &Demo::OpenLink8)
                           .add("OpenLink9", &Demo::OpenLink9)
                           .add("OpenLink10", &Demo::OpenLink10)
                           .add("OpenLink11", &Demo::OpenLink11)
                           .add("OpenLink12", &Demo::OpenLink12)
                           .add("OpenLink13", &Demo::OpenLink13)
                           .add("OpenLink14", &Demo::OpenLink14)
                           .add("OpenLink15", &Demo::OpenLink15)
                           .add("OpenLink16", &Demo::OpenLink16)
                           .add("OpenLink17", &Demo::OpenLink17)
                           .add("OpenLink18", &Demo::OpenLink18)
                           .add("OpenLink19", &Demo::OpenLink19)
                           .add("OpenLink20", &Demo::OpenLink20)
                           .add("OpenLink21", &Demo::OpenLink21)
                           .add("OpenLink22", &Demo::OpenLink22)
                           .add("OpenLink23", &Demo::OpenLink23)
                           .add("OpenLink24", &Demo::OpenLink24)
                           .add("OpenLink25", &Demo::OpenLink25)
                           .add("OpenLink26", &Demo::OpenLink26)
                           .add("OpenLink27", &Demo::OpenLink27)
                           .add("OpenLink28", &Demo::OpenLink28)
                           .add("OpenLink29", &Demo::OpenLink29)
                           .add("OpenLink30", &Demo::OpenLink30)
                           .add("OpenLink31", &Demo::OpenLink31))

namespace {

// The index is appended without padding, so entry 3 is stored under "JName3". Writing, label
// refresh and link opening share these two helpers and so agree on the keys.
std::string nameKey(int i) {
  return keys::JNamePrefix + std::to_string(i);
}
std::string linkKey(int i) {
  return keys::JlinkPrefix + std::to_string(i);
}

}  // namespace

// GetData's coroutine frame holds a record, so its type has a name outside
// this unit.
namespace demo_record {

// The downloaded record: Name0, Link0, Name1, Link1, ... Name31, Link31.
struct Data {
  // Index i in both arrays is one entry: Name[i] is the label for Link[i].
  std::array<std::string, Demo::kEntries> Name;
  std::array<std::string, Demo::kEntries> Link;
};

// Reads `body` as a Data record; the empty text, or what was wrong.
std::string readData(const std::string& body, Data& data) {
  // Built once, on the first call; C++ makes the initialisation of a local static thread-safe,
  // which matters because this runs on a transfer's thread. Names and links alternate: i = 5 fills
  // slot 10 with "Name5" and slot 11 with "Link5".
  static const std::array<std::string, 2 * Demo::kEntries> names = [] {
    std::array<std::string, 2 * Demo::kEntries> n;
    for (int i = 0; i < Demo::kEntries; ++i) {
      n[static_cast<std::size_t>(2 * i)] = "Name" + std::to_string(i);
      n[static_cast<std::size_t>(2 * i + 1)] = "Link" + std::to_string(i);
    }
    return n;
  }();
  // Each field points into `data`, so the strings are filled in place; the slot numbering has to
  // match that of `names`.
  std::array<platform::JsonField, 2 * Demo::kEntries> fields;
  for (std::size_t i = 0; i < static_cast<std::size_t>(Demo::kEntries); ++i) {
    // The record holds up to 32 entries: a member left out is an empty one.
    fields[2 * i] = {names[2 * i], &data.Name[i], true};
    fields[2 * i + 1] = {names[2 * i + 1], &data.Link[i], true};
  }
  return platform::readJsonRecord(body, fields);
}

// The body read into the record on the transfer's thread.
std::any readOnTransfer(const std::string& body, std::string& why) {
  // The record is returned even when `why` was set, so having a Data in the result does not prove
  // a good read. GetData therefore tests the error text as well as the type.
  Data data;
  why = readData(body, data);
  return data;
}

}  // namespace demo_record

// Replaces whatever jsonURL held; onStart then hands this value to the routine.
void Demo::onCreate() {
  jsonURL = deploymentOr(engine().service<Deployment>()).promoUrl;
}

void Demo::onStart() {
  startRoutine(GetData(jsonURL));
}

// Null entries are skipped, but the log line is written once per entry, null or not; an empty
// CustomBtn logs nothing.
void Demo::hidePromotion() {
  for (platform::SceneObject* o : CustomBtn) {
    if (o) o->setActive(false);
    log().info("No Demo");
  }
}

// `url` is taken by value so that the coroutine frame owns its copy; a reference could dangle once
// the routine is suspended.
platform::Routine Demo::GetData(std::string url) {
  platform::HttpClient* http = engine().service<platform::HttpClient>();
  // A missing HTTP service and a get() that returns no request both end as a null pointer and
  // share the branch below.
  std::shared_ptr<platform::HttpRequest> request = http ? http->get(url, demo_record::readOnTransfer) : nullptr;
  if (!request) {
    hidePromotion();
    log().info("promotion record not downloaded: no network in this run");
    co_return;
  }
  co_await request;
  // `result`, and later `data`, refer into the request, which the shared_ptr in this frame keeps
  // alive until the routine ends.
  const platform::HttpResult& result = request->result();
  if (result.outcome != platform::HttpResult::Outcome::Ok) {
    hidePromotion();
    log().info("promotion record not downloaded: " + (result.outcome == platform::HttpResult::Outcome::HttpError
                                                          ? "HTTP status " + std::to_string(result.status)
                                                          : result.error));
    co_return;
  }
  // The pointer form of any_cast gives null for an empty or differently typed value instead of
  // throwing.
  const demo_record::Data* data = std::any_cast<demo_record::Data>(&result.read);
  if (!result.readError.empty() || !data) {
    // Not the record: handled as a failed download, nothing stored.
    log().error("promotion record: " + (result.readError.empty() ? std::string("not read") : result.readError));
    hidePromotion();
    co_return;
  }
  log().info("YES Demo");
  platform::SettingsStore& store = settings();
  // All 64 keys in one transaction: a kill leaves the old record or the new one.
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < kEntries; ++i) {
    values.emplace_back(nameKey(i), data->Name[static_cast<std::size_t>(i)]);
    values.emplace_back(linkKey(i), data->Link[static_cast<std::size_t>(i)]);
  }
  store.setStrings(values);
  // Stops at the shorter of the record and the label list: with 10 labels, only entries 0 to 9 are
  // shown, though all are stored. The text is read back from the store, so this has to follow
  // setStrings.
  for (int i = 0; i < kEntries && i < static_cast<int>(Names.size()); ++i)
    if (platform::Text* label = Names[static_cast<std::size_t>(i)]) label->setText(store.getString(nameKey(i)));
  // Below level 1 the objects keep the state they had; they are not hidden here.
  if (store.getInt(keys::LevelNumber) >= 1)
    for (platform::SceneObject* o : CustomBtn)
      if (o) o->setActive(true);
}

namespace {

// The scheme of a link, in small letters ("" when it has none).
std::string schemeOf(const std::string& link) {
  const auto colon = link.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = link.substr(0, colon);
  for (char& c : scheme) {
    // The casts matter: a negative char passed to isalnum, tolower or isalpha is undefined
    // behaviour.
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    if (!ok) return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // A scheme must start with a letter, so "9x:y" has none. Index 0 exists because a colon in first
  // place was turned away above.
  return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : std::string();
}

// A downloaded link reaches the system's opener only with a web scheme or
// one the deployment's own store links use (such as a store app's).
bool schemeAllowed(const std::string& scheme, const Deployment& d) {
  if (scheme == "http" || scheme == "https") return true;
  std::vector<std::string> own = {d.storeLink, d.ratingLink, d.privacyLink};
  own.insert(own.end(), d.moreGames.begin(), d.moreGames.end());
  // Both sides come from schemeOf, so case does not matter. An own link without a scheme yields ""
  // and would match an empty `scheme`, which is why openLink rejects that before calling here.
  return std::ranges::any_of(own, [&](const std::string& link) { return schemeOf(link) == scheme; });
}

}  // namespace

void Demo::openLink(int i) {
  // Read at each call, so a press after a new download gets the new link. A member the record left
  // out was stored empty and stops at the check below.
  const std::string link = settings().getString(linkKey(i));
  if (link.empty()) {
    log().info("no promotion link stored under " + linkKey(i));
    return;
  }
  const std::string scheme = schemeOf(link);
  if (scheme.empty() || !schemeAllowed(scheme, deploymentOr(engine().service<Deployment>()))) {
    log().error("promotion link " + linkKey(i) + " refused: " +
                (scheme.empty() ? std::string("it has no scheme") : "the scheme " + scheme + " is not opened"));
    return;
  }
  // The link goes out as stored; the lower-cased scheme served only for the check.
  platform::openUrl(engine(), link);
}

// The handlers carry no index of their own, so each passes a fixed one. The number in the name, in
// the handler table and in the call must stay the same, or a button opens another entry's link.
void Demo::OpenLink0() {
  openLink(0);
}
void Demo::OpenLink1() {
  openLink(1);
}
void Demo::OpenLink2() {
  openLink(2);
}
void Demo::OpenLink3() {
  openLink(3);
}
void Demo::OpenLink4() {
  openLink(4);
}
void Demo::OpenLink5() {
  openLink(5);
}
void Demo::OpenLink6() {
  openLink(6);
}
void Demo::OpenLink7() {
  openLink(7);
}
void Demo::OpenLink8() {
  openLink(8);
}
void Demo::OpenLink9() {
  openLink(9);
}
void Demo::OpenLink10() {
  openLink(10);
}
void Demo::OpenLink11() {
  openLink(11);
}
void Demo::OpenLink12() {
  openLink(12);
}
void Demo::OpenLink13() {
  openLink(13);
}
void Demo::OpenLink14() {
  openLink(14);
}
void Demo::OpenLink15() {
  openLink(15);
}
void Demo::OpenLink16() {
  openLink(16);
}
void Demo::OpenLink17() {
  openLink(17);
}
void Demo::OpenLink18() {
  openLink(18);
}
void Demo::OpenLink19() {
  openLink(19);
}
void Demo::OpenLink20() {
  openLink(20);
}
void Demo::OpenLink21() {
  openLink(21);
}
void Demo::OpenLink22() {
  openLink(22);
}
void Demo::OpenLink23() {
  openLink(23);
}
void Demo::OpenLink24() {
  openLink(24);
}
void Demo::OpenLink25() {
  openLink(25);
}
void Demo::OpenLink26() {
  openLink(26);
}
void Demo::OpenLink27() {
  openLink(27);
}
void Demo::OpenLink28() {
  openLink(28);
}
void Demo::OpenLink29() {
  openLink(29);
}
void Demo::OpenLink30() {
  openLink(30);
}
// The last index, kEntries - 1; a larger kEntries needs further handlers here, in the class and in
// the table.
void Demo::OpenLink31() {
  openLink(31);
}
