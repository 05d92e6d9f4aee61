#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/JavaBridge.h"

namespace platform {

class Log;

// One call that reached the bridge, as recorded.
struct JavaCall {
  enum class Kind { New, GetStatic, Call, CallStatic } kind = Kind::New;
  std::string className;  // the class (of the target, for an instance call)
  std::string member;     // field or method; empty for New
  std::vector<JavaValue> args;
  JavaValue result;
  int targetId = 0;  // Call: the target object's id
};

// A value as the record and the log show it: null, "text" (quoted, a line
// break as \n), ClassName#id.
std::string describeJava(const JavaValue& value);
// One recorded call on one line, e.g.
//   new android.content.Intent -> android.content.Intent#1
//   static android.content.Intent.ACTION_SEND -> "android.intent.action.SEND"
//   call android.content.Intent#1.setType("image/png") -> android.content.Intent#1
//   static-call android.net.Uri.parse("file:///p.png") -> android.net.Uri#2
std::string describeJava(const JavaCall& call);

// The Java side on the desktop: the few Android classes the game uses, played
// with their real constants. It knows "android.content.Intent" (a plain
// constructor; setAction, putExtra with a string key, setType; the ACTION_*
// and EXTRA_* constants the game uses), "android.net.Uri" (static parse,
// toString) and the player class's current activity, whose startActivity
// writes the intent to the platform log as one line:
//   intent android.intent.action.SEND type=image/png android.intent.extra.TEXT="..." ...
// (extras in the order they were put). Anything else throws JavaError.
// Every call is recorded in order, failed ones too. Not in the editor.
class DesktopJavaBridge final : public JavaBridge {
 public:
  explicit DesktopJavaBridge(Log& log) : log_(log) {}

  JavaRef newObject(const std::string& className, const std::vector<JavaValue>& args = {}) override;
  JavaValue getStatic(const std::string& className, const std::string& field) override;
  JavaValue call(const JavaRef& target, const std::string& method, const std::vector<JavaValue>& args = {}) override;
  JavaValue callStatic(const std::string& className, const std::string& method,
                       const std::vector<JavaValue>& args = {}) override;
  bool runsInEditor() const override { return false; }

  const std::vector<JavaCall>& calls() const { return calls_; }
  // The record, one describeJava line per call.
  std::vector<std::string> callLines() const;
  void clearCalls() { calls_.clear(); }

 private:
  struct State {
    std::string action, type, uri;
    std::vector<std::pair<std::string, JavaValue>> extras;
  };
  JavaRef make(const std::string& className);
  JavaValue invoke(const JavaRef& target, const std::string& method, const std::vector<JavaValue>& args);
  JavaValue invokeStatic(const std::string& className, const std::string& method, const std::vector<JavaValue>& args);
  void startActivity(const std::vector<JavaValue>& args);
  State& stateOf(const JavaRef& ref);

  Log& log_;
  std::vector<JavaCall> calls_;
  std::map<int, State> objects_;
  JavaRef activity_;
  int nextId_ = 1;
};

}  // namespace platform
