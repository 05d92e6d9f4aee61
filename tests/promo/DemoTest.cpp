// The cross-promotion panel against a server on 127.0.0.1: a good record is
// stored under the 64 keys, shown on the labels and shows the promotion
// objects from level 1; every failed download and every document that is not
// the record hides them, stores nothing and leaves the labels; the link
// buttons open what is stored.

#include "promo/Demo.h"

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "platform/HttpClient.h"
#include "platform/UrlOpener.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/Ui.h"
#include "state/Deployment.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingUrlOpener.h"
#include "support/TestDir.h"
#include "support/Until.h"

namespace promotest::demotest {
using namespace testsupport;
namespace {

// Entry i has a different name in the store than in the record: member Name3 of the document is
// kept under JName3. The index runs from 0, so the last of the 32 is JName31.
std::string nameKey(int i) {
  return "JName" + std::to_string(i);
}
// The l is small although the record's member is Link3, so that one is stored as Jlink3. The case
// matters: the good-record test also reads JLink3 and expects it empty.
std::string linkKey(int i) {
  return "Jlink" + std::to_string(i);
}

// A complete, valid record, with members Name0 to Name31 and Link0 to Link31. Tests that need a
// bad or odd record take this one and overwrite a single member, so that nothing else can be the
// cause of the result.
nlohmann::json goodRecord() {
  nlohmann::json j = nlohmann::json::object();
  for (int i = 0; i < Demo::kEntries; ++i) {
    j["Name" + std::to_string(i)] = "Game " + std::to_string(i);
    j["Link" + std::to_string(i)] = "https://store.example.invalid/g" + std::to_string(i);
  }
  return j;
}

// Hands GETs to the real client and keeps the last request, so that a test
// knows when the panel's download completed.
struct WatchedClient : platform::HttpClient {
  // Holds a reference, so the wrapped client has to outlive this one. The fixture gets that by
  // declaring client before watched: members are built in that order and destroyed in reverse.
  explicit WatchedClient(platform::HttpClient& inner) : inner(inner) {}
  std::shared_ptr<platform::HttpRequest> get(const std::string& url, platform::BodyReader reader = {}) override {
    // The request is shared with the caller, so it stays alive here after the panel has let go of
    // it. A test that wants to see it released has to reset last first.
    return last = inner.get(url, std::move(reader));
  }
  platform::HttpClient& inner;
  // Null until the first get, and again after a test resets it. The waits check for null before
  // they ask isDone.
  std::shared_ptr<platform::HttpRequest> last;
};

class DemoTest : public EngineFixture {
 protected:
  static constexpr int kObjects = 5;

  // The address goes into deployment before a panel is loaded, because the panel takes it over at
  // its load. A test that changes deployment.promoUrl must therefore do so before it calls
  // loadPanel.
  explicit DemoTest(const std::filesystem::path& storeFile = {}) : EngineFixture(0, storeFile) {
    deployment.promoUrl = server.url("/promo.json");
    engine.provide(&deployment);
    engine.provide<platform::UrlOpener>(&opener);
    engine.provide<platform::HttpClient>(&watched);
  }
  // The members are destroyed before the base class that holds the engine, so the engine would be
  // left with a pointer to a dead client. Taking the pointer back first prevents that.
  ~DemoTest() override { engine.provide<platform::HttpClient>(nullptr); }

  // Loads the panel's scene: 32 labels reading "label <i>", five promotion
  // objects of which 1 and 3 start inactive.
  void loadPanel(int objects = kObjects) {
    loadNow("Panel", [this, objects](platform::Scene& s) {
      // Several tests load the panel more than once. The pointers from the previous load belong to
      // a scene that is gone, so both lists start empty again.
      labels.clear();
      buttons.clear();
      for (int i = 0; i < Demo::kEntries; ++i) {
        auto& t = s.create("Label" + std::to_string(i)).add<platform::Text>();
        t.setText("label " + std::to_string(i));
        // The scene owns the text and the list just points at it, so labels is valid until the
        // next scene is loaded.
        labels.push_back(&t);
      }
      for (int i = 0; i < objects; ++i) {
        auto& o = s.create("Promo" + std::to_string(i));
        if (i % 2 == 1) o.setActive(false);
        buttons.push_back(&o);
      }
      demo = &s.create("Demo").add<Demo>();
      // Set while the scene is being built, so the lists are in place before the first frame, in
      // which the panel sends its GET.
      demo->Names = labels;
      demo->CustomBtn = buttons;
    });
  }
  // Loads the panel and runs frames until the GET its first frame sent
  // completed, then two more (the routine resumes in the frame after).
  void loadAndFinish(int objects = kObjects) {
    // Without this, the finished request of an earlier load would satisfy the wait below at once,
    // and the test would look at a panel whose own download is still running.
    watched.last.reset();
    loadPanel(objects);
    // A negative result means the condition was not met, and fails the test. As a fatal check in a
    // helper it leaves just this function, so the calling test goes on to its own checks.
    ASSERT_GE(framesUntil(engine, [this] { return watched.last && watched.last->isDone(); }), 0);
    runFrames(engine, 2);
  }
  // Matches the whole line, not a part of it, so the size of the result is the number of times
  // exactly this text was logged at Info level.
  std::vector<std::string> infos(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& t : log.texts(platform::LogLevel::Info))
      if (t == text) out.push_back(t);
    return out;
  }
  std::vector<bool> active() const {
    std::vector<bool> out;
    for (auto* o : buttons) out.push_back(o->activeSelf());
    return out;
  }
  std::vector<std::string> labelTexts() const {
    std::vector<std::string> out;
    for (auto* t : labels) out.push_back(t->text());
    return out;
  }
  // Has to give the same texts that loadPanel writes, since the failure tests compare the two to
  // show that no label was touched.
  static std::vector<std::string> sceneLabels() {
    std::vector<std::string> out;
    for (int i = 0; i < Demo::kEntries; ++i) out.push_back("label " + std::to_string(i));
    return out;
  }
  // One second keeps a hanging download from stalling the run, yet stays well above the longest
  // delay a test gives the server, 300 ms. Static, because it is called while the members are
  // still being initialised.
  static platform::CurlHttpClient::Options quick() {
    platform::CurlHttpClient::Options o;
    o.timeoutMs = 1000;
    return o;
  }

  LocalHttpServer server;
  Deployment deployment;
  RecordingUrlOpener opener;
  platform::CurlHttpClient client{engine.mainThread(), quick()};
  // Must come after client, which it refers to. The engine is given this wrapper and not the
  // client itself, so the panel's requests pass through last.
  WatchedClient watched{client};
  std::vector<platform::Text*> labels;
  std::vector<platform::SceneObject*> buttons;
  Demo* demo = nullptr;
};

TEST_F(DemoTest, TheAddressIsTheDeployments) {
  loadPanel();
  EXPECT_EQ(demo->jsonURL, deployment.promoUrl);
}

TEST_F(DemoTest, AGoodRecordIsStoredAndShownAndLevelOneShowsEveryObject) {
  settings.setInt(keys::LevelNumber, 1);
  // The reply is registered before the load, since the GET leaves in the panel's first frame.
  server.on("/promo.json", LocalHttpServer::response(200, goodRecord().dump()));
  loadAndFinish();
  EXPECT_EQ(server.requests(), 1) << "one download per load";
  for (int i = 0; i < Demo::kEntries; ++i) {
    EXPECT_EQ(settings.getString(nameKey(i)), "Game " + std::to_string(i));
    EXPECT_EQ(settings.getString(linkKey(i)), "https://store.example.invalid/g" + std::to_string(i));
    EXPECT_EQ(labels[static_cast<std::size_t>(i)]->text(), "Game " + std::to_string(i));
  }
  EXPECT_EQ(settings.getString("Jname3"), "") << "the name keys have a capital N";
  EXPECT_EQ(settings.getString("JLink3"), "") << "the link keys have a small l";
  EXPECT_EQ(active(), std::vector<bool>(kObjects, true)) << "also those the scene started inactive";
  // Success is logged once per download, whereas a failure logs its line once per promotion
  // object.
  EXPECT_EQ(infos("YES Demo").size(), 1u);
  EXPECT_TRUE(infos("No Demo").empty());
  EXPECT_TRUE(errors().empty());
}

TEST_F(DemoTest, BelowLevelOneTheObjectsStayAsTheSceneHasThem) {
  // The absent key has to be tried first: once the second pass has stored 0, the key exists for
  // the rest of the test.
  for (int level : {-1, 0}) {
    SCOPED_TRACE(level);
    if (level >= 0) settings.setInt(keys::LevelNumber, level);  // -1: absent
    log.clearCapture();
    nlohmann::json record = goodRecord();
    // An empty string is still a string, so the record stays valid. Label 4 must then read empty
    // and not keep the scene's text "label 4".
    record["Name4"] = "";
    server.on("/promo.json", LocalHttpServer::response(200, record.dump()));
    loadAndFinish();
    // Objects 1 and 3 stay off and the others on, as loadPanel made them, although the download
    // succeeded and the labels were filled.
    EXPECT_EQ(active(), (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(labels[31]->text(), "Game 31");
    EXPECT_EQ(labels[4]->text(), "") << "an empty entry shows empty";
    EXPECT_EQ(settings.getString(nameKey(4)), "");
  }
}

TEST_F(DemoTest, ARedirectIsFollowed) {
  server.on("/promo.json", LocalHttpServer::redirect("/moved.json"));
  server.on("/moved.json", LocalHttpServer::response(200, goodRecord().dump()));
  loadAndFinish();
  // The link of the last entry comes from the document at the second address, so finding it stored
  // shows that the record was fetched there and taken to its end.
  EXPECT_EQ(settings.getString(linkKey(31)), "https://store.example.invalid/g31");
}

// The state before a download that must change nothing: values of an
// earlier good download in the store.
class DemoFailureTest : public DemoTest {
 protected:
  // Level 3 is high enough for a good record to show the objects, so when they are hidden the
  // cause is the failed download and not the level. One name and one link are stored beforehand to
  // reveal any overwriting.
  DemoFailureTest() {
    settings.setInt(keys::LevelNumber, 3);
    settings.setString(nameKey(0), "earlier name");
    settings.setString(linkKey(7), "earlier link");
  }
  void expectNothingChanged() {
    // One line per object, five in all, including objects 1 and 3, which were already inactive.
    EXPECT_EQ(infos("No Demo").size(), static_cast<std::size_t>(kObjects));
    EXPECT_TRUE(infos("YES Demo").empty());
    EXPECT_EQ(active(), std::vector<bool>(kObjects, false));
    EXPECT_EQ(labelTexts(), sceneLabels());
    EXPECT_EQ(settings.getString(nameKey(0)), "earlier name");
    EXPECT_EQ(settings.getString(linkKey(7)), "earlier link");
    // A key that was never stored reads as an empty string. These two had no earlier value, so any
    // text here would come from the rejected download.
    EXPECT_EQ(settings.getString(nameKey(1)), "");
    EXPECT_EQ(settings.getString(linkKey(31)), "");
  }
};

// The panel over a store on disk, where a test makes one key's write fail.
struct DemoStoreDir {
  TestDir dir{"demo-store"};
};
// The directory is a base class and not a member because bases are built in the order listed: its
// path must exist when DemoTest opens the store in it. In reverse, the store is closed before the
// directory goes.
class DemoStoreTest : public DemoStoreDir, public DemoTest {
 protected:
  DemoStoreTest() : DemoTest(dir.path() / "settings.db") {}
  // From now on every insert or update of `key` fails.
  void refuse(const std::string& key) {
    // A second connection to the same file. Triggers are part of the database itself, so they also
    // act on writes made through the game's own connection.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "settings.db").c_str(), &raw), SQLITE_OK);
    // Both operations are covered, so the write fails whether or not the key already has a row.
    // The names refuseINSERT and refuseUPDATE must be unique in the database, so a test can call
    // this once per store.
    for (const char* op : {"INSERT", "UPDATE"}) {
      const std::string sql = std::string("CREATE TRIGGER refuse") + op + " BEFORE " + op +
                              " ON settings WHEN NEW.key = '" + key +
                              "' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;";
      // Not a fatal check, so that the connection is closed below even when a trigger could not be
      // made.
      EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    }
    sqlite3_close(raw);
  }
};

// The 64 keys go in one transaction: when the last cannot be written, the
// earlier record stays whole (no mix of two downloads).
TEST_F(DemoStoreTest, ARecordThatCannotBeStoredWholeLeavesTheEarlierOneWhole) {
  settings.setInt(keys::LevelNumber, 3);
  settings.setString(nameKey(0), "earlier name");
  settings.setString(linkKey(31), "earlier link");
  // Comes after the earlier values are stored, because from here on a write of Jlink31 fails, the
  // test's own included.
  refuse(linkKey(31));
  server.on("/promo.json", LocalHttpServer::response(200, goodRecord().dump()));
  loadAndFinish();
  EXPECT_EQ(settings.getString(nameKey(0)), "earlier name");
  // JName1 had no earlier value, so reading it empty shows that new values which could be written
  // were dropped along with the one that could not.
  EXPECT_EQ(settings.getString(nameKey(1)), "");
  EXPECT_EQ(settings.getString(linkKey(31)), "earlier link");
  EXPECT_TRUE(log.contains("refused by the test")) << "the failed write is said";
}

TEST_F(DemoFailureTest, AFailedDownloadHidesEveryObjectOnceEach) {
  // 2^20 + 1 is 1048577 bytes, one more than the limit of 1048576, so this is the smallest body
  // that must be turned down.
  const std::string big = LocalHttpServer::response(200, std::string((std::size_t{1} << 20) + 1, ' '));
  std::string truncated = LocalHttpServer::response(200, goodRecord().dump());
  // Ten bytes are missing at the end, the record's closing brace among them. Since no error line
  // is expected, the cut has to be noticed as a failed download, before the text is read as JSON,
  // which would log one.
  truncated.resize(truncated.size() - 10);
  struct Case {
    const char* what;
    std::string reply;  // "" refuses the connection
  };
  // The 404 and 500 replies carry a perfectly good record, which shows that the status decides and
  // the body is then ignored.
  const std::vector<Case> cases = {
      {"404", LocalHttpServer::response(404, goodRecord().dump())},
      {"500", LocalHttpServer::response(500, goodRecord().dump())},
      {"truncated", truncated},
      {"over 1 MiB", big},
      {"refused", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clearCapture();
    if (c.reply.empty()) {
      // This server ends with the block, before the panel is loaded, so nothing listens at its
      // address any more when the GET is sent.
      LocalHttpServer gone;
      deployment.promoUrl = gone.url("/promo.json");
    } else {
      // Set again in each case that has a reply, so the refused case could stand anywhere in the
      // list.
      deployment.promoUrl = server.url("/promo.json");
      server.on("/promo.json", c.reply);
    }
    loadAndFinish();
    expectNothingChanged();
    EXPECT_TRUE(errors().empty()) << "nothing shown or said but the failure lines";
  }
}

TEST_F(DemoFailureTest, ADocumentThatIsNotTheRecordIsAFailedDownloadWithOneErrorLine) {
  nlohmann::json number = goodRecord();
  // The document is still valid JSON and an object, and its other 63 members are fine. One member
  // of the wrong type is enough to reject the whole record.
  number["Name5"] = 5;
  struct Case {
    std::string body;
    std::string error;
  };
  // One case for each step of the check: parsing, which already stops at the first byte of the
  // HTML page, then the outer type, then the type of a member.
  const std::vector<Case> cases = {
      {"<html>not found</html>", "promotion record: not JSON: at byte 1"},
      {R"(["Name0","Link0"])", "promotion record: not a JSON object"},
      {number.dump(), "promotion record: member Name5 is not a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    log.clearCapture();
    server.on("/promo.json", LocalHttpServer::response(200, c.body));
    loadAndFinish();
    expectNothingChanged();
    EXPECT_EQ(errors(), std::vector<std::string>{c.error});
  }
}

TEST_F(DemoFailureTest, ARecordOfFewerEntriesStoresAll64KeysEmptyForTheMissingAndShowsThePanel) {
  nlohmann::json three = nlohmann::json::object();
  for (int i = 0; i < 3; ++i) {
    three["Name" + std::to_string(i)] = "Game " + std::to_string(i);
    three["Link" + std::to_string(i)] = "https://store.example.invalid/g" + std::to_string(i);
  }
  // Entry 2 now has a name but no link. Five members remain, Name0 to Name2 with Link0 and Link1,
  // against 64 keys to be stored.
  three.erase("Link2");
  server.on("/promo.json", LocalHttpServer::response(200, three.dump()));
  loadAndFinish();
  EXPECT_EQ(infos("YES Demo").size(), 1u);
  EXPECT_EQ(active(), std::vector<bool>(kObjects, true)) << "the panel shows as for a full record";
  EXPECT_EQ(settings.getString(nameKey(0)), "Game 0");
  EXPECT_EQ(settings.getString(nameKey(2)), "Game 2");
  EXPECT_EQ(settings.getString(linkKey(2)), "");
  // The fixture had put "earlier link" here, so a short record clears old entries and does not
  // merge with them.
  EXPECT_EQ(settings.getString(linkKey(7)), "") << "an entry the record leaves out is stored empty";
  std::size_t stored = 0;
  // Counts rows, because getString gives an empty string both for a key stored empty and for one
  // that is absent. Each match adds 1: 32 names and 32 links make 64.
  for (const auto& e : settings.all()) stored += e.key.starts_with("JName") || e.key.starts_with("Jlink");
  EXPECT_EQ(stored, 64u);
  EXPECT_EQ(labels[2]->text(), "Game 2");
  EXPECT_EQ(labels[3]->text(), "");
  log.clearCapture();
  demo->OpenLink2();
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_EQ(log.texts(platform::LogLevel::Info), std::vector<std::string>{"no promotion link stored under Jlink2"});
}

TEST_F(DemoFailureTest, AFailedDownloadLogsItsReasonAfterTheNoDemoLines) {
  struct Case {
    std::string reply;
    std::string reason;
  };
  // The third reply redirects to its own address, so following it can only end at the limit on
  // redirects.
  const std::vector<Case> cases = {
      {LocalHttpServer::response(404, ""), "promotion record not downloaded: HTTP status 404"},
      {LocalHttpServer::response(200, std::string((std::size_t{1} << 20) + 1, ' ')),
       "promotion record not downloaded: response body over 1048576 bytes"},
      {LocalHttpServer::redirect("/promo.json"),
       "promotion record not downloaded: redirect loop (more than 10 redirects)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    log.clearCapture();
    server.on("/promo.json", c.reply);
    loadAndFinish();
    const auto lines = log.texts(platform::LogLevel::Info);
    // Five "No Demo" lines and the reason make six. The exact count relies on the log being
    // cleared at the start of each case.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kObjects) + 1);
    EXPECT_EQ(lines.back(), c.reason);
  }
}

TEST_F(DemoTest, AnEmptyObjectListLogsNoFailureLine) {
  server.on("/promo.json", LocalHttpServer::response(500, ""));
  loadAndFinish(0);
  // The wrapper still holds the request after the panel is done with it, so the test can confirm
  // that the download did fail and that the missing lines are not due to a success.
  EXPECT_EQ(watched.last->result().status, 500);
  EXPECT_TRUE(infos("No Demo").empty());
  EXPECT_TRUE(log.texts(platform::LogLevel::Error).empty());
}

TEST_F(DemoTest, FramesRunWhileASlowServerAnswers) {
  server.on("/promo.json", LocalHttpServer::Reply{LocalHttpServer::response(200, goodRecord().dump()), 300});
  loadPanel();
  const auto before = engine.time().frameCount;
  // Waits for the panel's own success line, not for the request, so the labels are already filled
  // when it returns.
  ASSERT_GE(framesUntil(engine, [this] { return !infos("YES Demo").empty(); }), 0);
  // The answer is held back for 300 ms. A load that blocked the main thread would let hardly any
  // frames pass in that time.
  EXPECT_GT(engine.time().frameCount - before, 20u);
  EXPECT_EQ(labels[0]->text(), "Game 0");
}

TEST_F(DemoTest, ASceneThatEndsBeforeTheAnswerStoresNothing) {
  server.on("/promo.json", LocalHttpServer::Reply{LocalHttpServer::response(200, goodRecord().dump()), 150});
  loadPanel();
  // The GET is sent by the panel's first frame. Without this frame there would be no request to
  // abandon.
  runFrames(engine, 1);
  ASSERT_TRUE(watched.last);
  const std::weak_ptr<platform::HttpRequest> request = watched.last;
  // The wrapper's share has to go, or the weak pointer could not expire when the panel drops its
  // own.
  watched.last.reset();
  loadNow("Other", [](platform::Scene& s) { s.create("Nothing"); });
  EXPECT_TRUE(request.expired()) << "the ended routine released its request";
  // Twice the server's delay of 150 ms, so the answer has had time to arrive. The frames that
  // follow would deliver it if anything were still waiting for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  runFrames(engine, 3);
  EXPECT_EQ(settings.getString(nameKey(0)), "");
  EXPECT_TRUE(infos("YES Demo").empty());
  EXPECT_TRUE(errors().empty());
}

TEST_F(DemoTest, EachLinkButtonOpensItsStoredLinkUnchanged) {
  // Stored by a download in an earlier run; this run's download fails.
  const std::string shelly = "https://x.example.invalid/?a=1&b=$(rm -rf ~);`id`|tee 'q' \"w\" > z";
  settings.setString(linkKey(7), "https://store.example.invalid/seven");
  settings.setString(linkKey(8), shelly);
  settings.setString(linkKey(31), "market://details?id=x");
  // A rating link with the market: scheme is what lets the stored market: link be opened. Without
  // it the same scheme is refused, as the next test shows.
  deployment.ratingLink = "market://details?id=com.example.offroad";  // the store's own links use market:
  loadAndFinish();
  // Two buttons are pressed through the handler's name and the third by a direct call, and both
  // ways must reach the opener.
  EXPECT_TRUE(demo->callHandler("OpenLink7"));
  EXPECT_TRUE(demo->callHandler("OpenLink8"));
  demo->OpenLink31();
  // Characters that a shell would act on must arrive exactly as stored, with nothing quoted,
  // escaped or cut off.
  EXPECT_EQ(opener.opened,
            (std::vector<std::string>{"https://store.example.invalid/seven", shelly, "market://details?id=x"}));
  for (int i = 0; i < Demo::kEntries; ++i) EXPECT_TRUE(demo->hasHandler("OpenLink" + std::to_string(i)));
  EXPECT_FALSE(demo->hasHandler("OpenLink32"));
}

TEST_F(DemoTest, ALinkOfAnotherSchemeIsRefusedWithOneLine) {
  loadAndFinish();
  struct Case {
    std::string link;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {"file:///etc/passwd", "promotion link Jlink4 refused: the scheme file is not opened"},
           {"javascript:alert(1)", "promotion link Jlink4 refused: the scheme javascript is not opened"},
           {"ssh://host/;id", "promotion link Jlink4 refused: the scheme ssh is not opened"},
           {"market://details?id=x", "promotion link Jlink4 refused: the scheme market is not opened"},
           {"/etc/passwd", "promotion link Jlink4 refused: it has no scheme"},
       }) {
    log.clearCapture();
    // Stored after the download has ended, so the button has to read the store when it is pressed
    // and not keep a copy from the load.
    settings.setString(linkKey(4), c.link);
    demo->OpenLink4();
    EXPECT_TRUE(opener.opened.empty()) << c.link;
    EXPECT_EQ(errors(), std::vector<std::string>{c.line});
  }
  // The scheme is compared without regard to case, but the address goes to the opener as it was
  // written, capitals included.
  settings.setString(linkKey(4), "HTTPS://store.example.invalid/four");
  demo->OpenLink4();
  EXPECT_EQ(opener.opened, std::vector<std::string>{"HTTPS://store.example.invalid/four"});
}

TEST_F(DemoTest, AnEmptyLinkOpensNothingAndSaysSo) {
  loadAndFinish();
  // The load itself logs the failed download, so those lines are dropped first. The check below
  // then counts lines of every level and finds just the one from the button.
  log.clearCapture();
  demo->OpenLink3();
  EXPECT_TRUE(opener.opened.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "no promotion link stored under Jlink3");
}

}  // namespace
}  // namespace promotest::demotest
