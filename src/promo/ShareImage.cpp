/*
 * Works as two chained routines: the first captures the screen with the overlay showing and writes
 * a PNG, the second hands the file's path to an Android send intent through the Java bridge. A
 * failed capture or write is logged and ends the chain, so the second routine starts only after a
 * write that reported no error.
 */
#include "promo/ShareImage.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/Engine.h"
#include "platform/JavaBridge.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/render/GraphicsBackend.h"
#include "platform/render/Picture.h"
#include "state/Deployment.h"

OFFROAD_HANDLERS(ShareImage, .add("takeScreenShotAndShare", &ShareImage::takeScreenShotAndShare))

namespace {

constexpr const char* kIntent = "android.content.Intent";
constexpr const char* kUri = "android.net.Uri";

void setPromos(platform::SceneObject* promos, bool active) {
  if (promos) promos->setActive(active);
}

}  // namespace

void ShareImage::takeScreenShotAndShare() {
  startRoutine(takeScreenshotAndSave());
}

platform::Routine ShareImage::takeScreenshotAndSave() {
  // The overlay is rendered into this frame, and only this one.
  setPromos(promos, true);
  // The overlay was only just switched on, so the capture has to wait until this frame has been
  // drawn with it.
  co_await platform::endOfFrame();
  setPromos(promos, true);
  platform::Picture picture;
  platform::GraphicsBackend* graphics = engine().graphics();
  const bool captured = graphics && graphics->captureScreen(picture);
  // Hidden before the two error exits below, so a failed capture does not leave the overlay on the
  // screen.
  setPromos(promos, false);
  if (!graphics) {
    log().error("cannot share a screenshot: no screen to capture");
    co_return;
  }
  if (!captured) {
    log().error("cannot share a screenshot: nothing has been rendered");
    co_return;
  }

  const std::filesystem::path folder = engine().persistentDataPath().string() + "/BRIMTO";
  const std::filesystem::path destination = engine().persistentDataPath().string() + "/BRIMTO/GamePromo.png";
  std::error_code ec;
  // With an error_code this reports failure instead of throwing, and a folder that already exists
  // is no error.
  std::filesystem::create_directories(folder, ec);
  std::string why;
  if (ec)
    why = ec.message();
  else
    platform::writePng(picture, destination, why);
  // A folder error and a PNG error both end up in this string; empty means the file was written.
  if (!why.empty()) {
    log().error("cannot write the screenshot " + destination.string() + ": " + why);
    co_return;
  }
  startRoutine(shareScreenshot(destination.string()));
}

// The path is taken by value because the caller passes a temporary, which a reference would
// outlive once the routine is suspended.
platform::Routine ShareImage::shareScreenshot(std::string destination) {
  log().info(destination);
  platform::JavaBridge* java = engine().service<platform::JavaBridge>();
  if (!java) {
    log().error("cannot share a screenshot: no Java side");
    co_return;
  }
  if (!java->runsInEditor()) {
    const Deployment& deployment = deploymentOr(engine().service<Deployment>());
    std::string subject = deployment.title;
    // Works byte by byte; the cast is needed because toupper is undefined for negative char
    // values. "Hill 4x4" becomes "HILL 4X4".
    for (char& c : subject) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    platform::JavaRef intent = java->newObject(kIntent);
    java->call(intent, "setAction", {java->getStatic(kIntent, "ACTION_SEND")});
    platform::JavaValue uri = java->callStatic(kUri, "parse", {"file://" + destination});
    java->call(intent, "putExtra", {java->getStatic(kIntent, "EXTRA_STREAM"), uri});
    java->call(intent, "putExtra",
               {java->getStatic(kIntent, "EXTRA_TEXT"), deployment.shareText + "Link: \n" + deployment.storeLink});
    java->call(intent, "putExtra", {java->getStatic(kIntent, "EXTRA_SUBJECT"), subject});
    java->call(intent, "setType", {std::string("image/png")});
    platform::JavaValue activity = java->getStatic(platform::kJavaPlayerClass, "currentActivity");
    const platform::JavaRef* activityRef = std::get_if<platform::JavaRef>(&activity);
    java->call(activityRef ? *activityRef : nullptr, "startActivity", {intent});
  }
  co_await platform::nextFrame();
}
