// Fuzzes the cross-promotion panel's download completion: a level scene
// with the panel, its GET answered with the fuzzer's bytes as the body (or,
// by the first byte, as a network or an HTTP error), then frames until the
// panel is done. Nothing may crash, and the panel must store either the whole
// record or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/JsonRecord.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "promo/Demo.h"
#include "state/Deployment.h"
#include "state/Keys.h"

namespace {

// Answers every GET at once with the given result (in the next frame, as
// the real client does through the main-thread queue).
class CannedClient : public platform::HttpClient {
 public:
  explicit CannedClient(platform::Engine& engine) : engine_(engine) {}
  platform::HttpResult result;
  std::shared_ptr<platform::HttpRequest> get(const std::string&, platform::BodyReader reader = {}) override {
    auto request = std::make_shared<platform::HttpRequest>();
    platform::HttpResult r = result;
    platform::readBody(r, reader);
    engine_.mainThread().post([request, r = std::move(r)] { request->complete(r); });
    return request;
  }

 private:
  platform::Engine& engine_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::Log log;
  log.setCapture(false);
  platform::SettingsStore settings("", log);
  settings.setInt(keys::LevelNumber, 1);
  platform::Engine engine(log, settings);
  Deployment deployment;
  engine.provide(&deployment);
  CannedClient client(engine);
  engine.provide<platform::HttpClient>(&client);
  const std::uint8_t mode = size > 0 ? data[0] % 8 : 0;
  const std::string body(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
  if (mode == 0) {
    client.result = {platform::HttpResult::Outcome::NetworkError, 0, body, {}, {}, {}};
  } else if (mode == 1) {
    client.result = {platform::HttpResult::Outcome::HttpError, 400 + static_cast<long>(size % 200), {}, body, {}, {}};
  } else {
    client.result = {platform::HttpResult::Outcome::Ok, 200, {}, body, {}, {}};
  }
  engine.registerScene("Promo", [](platform::Scene& s) {
    platform::SceneObject& canvas = s.create("Canvas");
    canvas.add<platform::Canvas>();
    auto& demo = canvas.add<Demo>();
    for (int i = 0; i < Demo::kEntries; ++i) {
      platform::SceneObject& label = canvas.createChild("Names[" + std::to_string(i) + "]");
      label.add<platform::UiRect>();
      demo.Names.push_back(&label.add<platform::Text>());
    }
    demo.CustomBtn.push_back(&canvas.createChild("CustomBtn[0]"));
  });
  if (!engine.loadSceneNow("Promo")) std::abort();
  for (int i = 0; i < 5; ++i) engine.frame(1.0f / 60);
  // The panel stores the whole record when the body is one, and nothing otherwise.
  std::vector<std::string> names, values(2 * Demo::kEntries);
  std::vector<platform::JsonField> fields;
  for (int i = 0; i < Demo::kEntries; ++i) {
    names.push_back("Name" + std::to_string(i));
    names.push_back("Link" + std::to_string(i));
  }
  for (std::size_t i = 0; i < names.size(); ++i) fields.push_back({names[i], &values[i], true});
  const bool isRecord = mode >= 2 && platform::readJsonRecord(body, fields).empty();
  for (int i = 0; i < Demo::kEntries; ++i) {
    const std::string name = settings.getString(keys::JNamePrefix + std::to_string(i));
    const std::string link = settings.getString(keys::JlinkPrefix + std::to_string(i));
    const std::string wantName = isRecord ? values[2 * i] : std::string();
    const std::string wantLink = isRecord ? values[2 * i + 1] : std::string();
    if (name != wantName || link != wantLink) std::abort();
  }
  return 0;
}
