// The desktop Java side: the Android constants it plays are the real ones,
// anything it does not know throws, and every call, failed ones too, is in
// the record in order.

#include <gtest/gtest.h>

#include "platform/DesktopJavaBridge.h"
#include "platform/Log.h"

namespace platformtest::desktopjavabridgetest {
namespace {

// The variant returned by getStatic is opened with std::get<std::string>, so a field that came
// back as another alternative would throw and fail the test rather than compare unequal. The field
// name is streamed to tell which row failed.
TEST(DesktopJavaBridgeTest, TheIntentConstantsAreAndroidsOwn) {
  platform::Log log;
  platform::DesktopJavaBridge java(log);
  for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
           {"ACTION_SEND", "android.intent.action.SEND"},
           {"EXTRA_STREAM", "android.intent.extra.STREAM"},
           {"EXTRA_TEXT", "android.intent.extra.TEXT"},
           {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
       })
    EXPECT_EQ(std::get<std::string>(java.getStatic("android.content.Intent", field)), value) << field;
  EXPECT_FALSE(java.runsInEditor());
}

// The order of the statements is the order of the record compared at the end, so moving or adding
// a bridge call means changing that list too.
TEST(DesktopJavaBridgeTest, WhatItDoesNotKnowThrowsAndIsRecorded) {
  platform::Log log;
  platform::DesktopJavaBridge java(log);
  EXPECT_THROW(java.newObject("android.content.Chooser"), platform::JavaError);
  EXPECT_THROW(java.getStatic("android.content.Intent", "ACTION_DANCE"), platform::JavaError);
  EXPECT_THROW(java.callStatic("android.net.Uri", "fromFile", {std::string("/p.png")}), platform::JavaError);
  // This becomes #1 although the Chooser was asked for first: a failed newObject uses up no
  // number, and the activity fetched below becomes #2.
  platform::JavaRef intent = java.newObject("android.content.Intent");
  // The empty braces make a default JavaValue, which the record prints as null.
  EXPECT_THROW(java.call(intent, "putExtra", {std::string("key"), {}}), platform::JavaError);
  platform::JavaValue activity = java.getStatic(platform::kJavaPlayerClass, "currentActivity");
  EXPECT_THROW(java.call(std::get<platform::JavaRef>(activity), "startActivity", {intent}), platform::JavaError)
      << "an intent without an action";
  EXPECT_EQ(java.callLines(), (std::vector<std::string>{
                                  "new android.content.Chooser -> null",
                                  "static android.content.Intent.ACTION_DANCE -> null",
                                  "static-call android.net.Uri.fromFile(\"/p.png\") -> null",
                                  "new android.content.Intent -> android.content.Intent#1",
                                  "call android.content.Intent#1.putExtra(\"key\", null) -> null",
                                  "static org.offroad.player.GamePlayer.currentActivity -> android.app.Activity#2",
                                  "call android.app.Activity#2.startActivity(android.content.Intent#1) -> null",
                              }));
  // A startActivity that throws must leave no Platform entry either; the attempt shows up in
  // callLines alone.
  EXPECT_TRUE(log.texts(platform::LogLevel::Platform).empty()) << "no intent started";
}

}  // namespace
}  // namespace platformtest::desktopjavabridgetest
