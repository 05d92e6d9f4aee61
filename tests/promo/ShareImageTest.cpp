// Sharing a screenshot: the frame is captured with the overlay on, written
// as <data>/BRIMTO/GamePromo.png at the screen's size, and handed to the
// send intent in the exact order of calls; without a screen or a writable
// folder there is one error line and no intent.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/DesktopJavaBridge.h"
#include "platform/render/GraphicsBackend.h"
#include "promo/ShareImage.h"
#include "state/Deployment.h"
#include "support/EngineFixture.h"
#include "support/TestDir.h"

namespace promotest::shareimagetest {
using namespace testsupport;
namespace {

// A screen that returns a picture of the engine's screen size, red where the
// overlay is on, and remembers whether the overlay was active at capture.
struct FakeGraphics : platform::GraphicsBackend {
  explicit FakeGraphics(platform::Engine& e) : engine(e) {}
  bool captureScreen(platform::Picture& out) override {
    ++captures;
    // promos is null until the fixture's scene is built. The flag is taken at the moment of
    // capture because the overlay is switched off again before a test could look.
    promosAtCapture = promos && promos->activeInHierarchy();
    // Read at each capture, so a test can turn the screen between two shares and get a picture of
    // the new shape.
    out.width = static_cast<int>(engine.screenSize().x);
    out.height = static_cast<int>(engine.screenSize().y);
    // Four bytes per pixel, so 48 by 30 takes 5760. All are 255, an opaque white picture: the
    // tests look at its size and at the overlay flag, not at its pixels.
    out.rgba.assign(static_cast<std::size_t>(out.width * out.height) * 4, 255);
    return true;
  }
  platform::Vec2 displayResolution() const override { return engine.screenSize(); }
  void setResolution(int, int, bool) override {}
  bool fullscreen() const override { return false; }
  platform::Engine& engine;
  platform::SceneObject* promos = nullptr;
  int captures = 0;
  bool promosAtCapture = false;
};

// Width and height from a PNG file's header chunk.
std::pair<int, int> pngSize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A PNG starts with 8 signature bytes, then the header chunk's length and type in 4 bytes each,
  // then width and height at 16 and 20. Reading both takes 24 bytes. A missing file gives none and
  // so the size 0 by 0.
  if (bytes.size() < 24 || bytes[1] != 'P' || bytes[12] != 'I') return {0, 0};
  // PNG stores numbers with the highest byte first: 48 is 0, 0, 0, 48.
  auto be = [&](std::size_t at) { return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]; };
  return {be(16), be(20)};
}

class ShareImageTest : public EngineFixture {
 protected:
  ShareImageTest() : data("share"), graphics(engine), java(log) {
    deployment.title = "Mud Trucks";
    deployment.storeLink = "https://store.example.invalid/details?id=mud";
    engine.provide(&deployment);
    engine.provide<platform::JavaBridge>(&java);
    engine.setPersistentDataPath(data.path());
    // Small, and wider than high, so a picture with width and height swapped would be caught.
    engine.setScreenSize({48, 30});
    engine.setGraphics(&graphics);
    loadNow("Share", [this](platform::Scene& s) {
      platform::SceneObject& promosObject = s.create("Promos");
      // Starts hidden, so when it is active during the capture the share must have switched it on.
      // The share and the fake screen get the same object.
      promosObject.setActive(false);
      share = &s.create("Share").add<ShareImage>();
      share->promos = &promosObject;
      graphics.promos = &promosObject;
    });
    log.clearCapture();
  }
  std::filesystem::path picture() const { return data.path() / "BRIMTO" / "GamePromo.png"; }

  TestDir data;
  Deployment deployment;
  FakeGraphics graphics;
  platform::DesktopJavaBridge java;
  ShareImage* share = nullptr;
};

TEST_F(ShareImageTest, ASharePassesThePictureTheTextAndTheTitleToTheSendIntentInOrder) {
  EXPECT_TRUE(share->callHandler("takeScreenShotAndShare"));
  frames(2);
  const std::string path = data.path().string() + "/BRIMTO/GamePromo.png";
  const std::string uri = "\"file://" + path + "\"";
  // The numbers after # are given to objects in the order they appear: the intent is 1, the
  // address 2 and the activity 3. The setters return the intent itself, so it stays 1 throughout.
  // The subject is the deployment's title in capitals, "Mud Trucks" becoming "MUD TRUCKS".
  EXPECT_EQ(java.callLines(),
            (std::vector<std::string>{
                "new android.content.Intent -> android.content.Intent#1",
                "static android.content.Intent.ACTION_SEND -> \"android.intent.action.SEND\"",
                "call android.content.Intent#1.setAction(\"android.intent.action.SEND\") -> android.content.Intent#1",
                "static-call android.net.Uri.parse(" + uri + ") -> android.net.Uri#2",
                "static android.content.Intent.EXTRA_STREAM -> \"android.intent.extra.STREAM\"",
                "call android.content.Intent#1.putExtra(\"android.intent.extra.STREAM\", android.net.Uri#2) -> "
                "android.content.Intent#1",
                "static android.content.Intent.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
                "call android.content.Intent#1.putExtra(\"android.intent.extra.TEXT\", \"Download and play top game "
                "from PlayStore.Link: \\nhttps://store.example.invalid/details?id=mud\") -> android.content.Intent#1",
                "static android.content.Intent.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
                "call android.content.Intent#1.putExtra(\"android.intent.extra.SUBJECT\", \"MUD TRUCKS\") -> "
                "android.content.Intent#1",
                "call android.content.Intent#1.setType(\"image/png\") -> android.content.Intent#1",
                "static org.offroad.player.GamePlayer.currentActivity -> android.app.Activity#3",
                "call android.app.Activity#3.startActivity(android.content.Intent#1) -> null",
            }));
  EXPECT_EQ(log.texts(platform::LogLevel::Info), std::vector<std::string>{path});
  EXPECT_EQ(
      log.texts(platform::LogLevel::Platform),
      std::vector<std::string>{"intent android.intent.action.SEND type=image/png android.intent.extra.STREAM=" + uri +
                               " android.intent.extra.TEXT=\"Download and play top game from PlayStore.Link: "
                               "\\nhttps://store.example.invalid/details?id=mud\" "
                               "android.intent.extra.SUBJECT=\"MUD TRUCKS\""});
  EXPECT_TRUE(errors().empty());
}

TEST_F(ShareImageTest, ThePictureIsTheScreenWithTheOverlayOnForOneFrame) {
  share->takeScreenShotAndShare();
  // The call switches the overlay on and returns. The picture is taken in the next frame, which is
  // why nothing has been captured yet at this point.
  EXPECT_TRUE(share->promos->activeSelf()) << "on for the frame being rendered";
  frame();
  EXPECT_EQ(graphics.captures, 1);
  EXPECT_TRUE(graphics.promosAtCapture);
  EXPECT_FALSE(share->promos->activeSelf()) << "off again once captured";
  EXPECT_EQ(pngSize(picture()), (std::pair<int, int>{48, 30}));

  // Turned to portrait, the next share replaces the picture in the same folder.
  engine.setScreenSize({30, 48});
  share->takeScreenShotAndShare();
  frames(2);
  EXPECT_EQ(pngSize(picture()), (std::pair<int, int>{30, 48}));
  // The distance from the first entry to the end is the number of entries, so one means that the
  // second picture took the place of the first and left no other file behind.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(data.path() / "BRIMTO"), std::filesystem::directory_iterator()),
      1);
  EXPECT_EQ(log.count("intent android.intent.action.SEND"), 2u);
}

TEST_F(ShareImageTest, HeadlessThereIsAnErrorLineAndNoIntent) {
  // Taken away after the scene is loaded, so it is the share itself that finds no screen.
  engine.setGraphics(nullptr);
  share->takeScreenShotAndShare();
  frames(3);
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_TRUE(java.calls().empty());
  // The capture fails before anything is written, so not even the folder is created.
  EXPECT_FALSE(std::filesystem::exists(data.path() / "BRIMTO"));
  // The overlay was switched on for the capture and has to go off again when the capture fails, or
  // it would stay over the game.
  EXPECT_FALSE(share->promos->activeSelf());
}

TEST_F(ShareImageTest, AFolderThatCannotBeMadeIsOneErrorLineAndNoIntent) {
  // A plain file already has the folder's name, so the folder cannot be created and the picture
  // has nowhere to go.
  data.write("BRIMTO", "a file where the folder would go");
  share->takeScreenShotAndShare();
  frames(3);
  ASSERT_EQ(errors().size(), 1u);
  // The error line has to name the file that could not be written.
  EXPECT_NE(errors()[0].find("BRIMTO/GamePromo.png"), std::string::npos);
  EXPECT_TRUE(java.calls().empty());
}

}  // namespace
}  // namespace promotest::shareimagetest
