/*
 * Plays the part of Java on the desktop for a few calls on intents, URIs and the current activity.
 * An object is only a class name and an id; its contents are kept in objects_ under that id. The
 * public calls record a request in calls_ before carrying it out and add the result afterwards,
 * and what is not supported throws JavaError. Sharing text, for example, makes an intent, sets its
 * action and extras, fetches the activity and calls startActivity, which writes the intent to the
 * log as one line.
 */
#include "platform/DesktopJavaBridge.h"

#include <utility>

#include "platform/Log.h"

namespace platform {

namespace {

constexpr const char* kIntent = "android.content.Intent";
constexpr const char* kUri = "android.net.Uri";
constexpr const char* kActivity = "android.app.Activity";

// The constants of android.content.Intent the game reads.
const std::map<std::string, std::string, std::less<>>& intentConstants() {
  static const std::map<std::string, std::string, std::less<>> constants = {
      {"ACTION_SEND", "android.intent.action.SEND"},     {"ACTION_VIEW", "android.intent.action.VIEW"},
      {"EXTRA_STREAM", "android.intent.extra.STREAM"},   {"EXTRA_TEXT", "android.intent.extra.TEXT"},
      {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
  };
  return constants;
}

// Escapes newlines, quotes and backslashes, so a text with line feeds still fits on one line and
// its closing quote can be told from quotes inside it. The text a"b becomes "a\"b".
std::string quotedText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out + "\"";
}

// The index counts from 0 but the message from 1. The result refers into `args`, so it must not
// outlive them.
const std::string& stringArg(const std::vector<JavaValue>& args, std::size_t i, const std::string& what) {
  if (i >= args.size() || !std::holds_alternative<std::string>(args[i]))
    throw JavaError(what + ": argument " + std::to_string(i + 1) + " is not a string");
  return std::get<std::string>(args[i]);
}

// An empty reference is refused like a wrong type, so the caller can dereference the result
// without a check of its own.
JavaRef refArg(const std::vector<JavaValue>& args, std::size_t i, const std::string& what) {
  if (i >= args.size() || !std::holds_alternative<JavaRef>(args[i]) || !std::get<JavaRef>(args[i]))
    throw JavaError(what + ": argument " + std::to_string(i + 1) + " is not an object");
  return std::get<JavaRef>(args[i]);
}

}  // namespace

// A string is shown quoted and an object as its class and id, such as android.net.Uri#3. An empty
// value and a null reference both come out as "null".
std::string describeJava(const JavaValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return quotedText(*s);
  if (const auto* r = std::get_if<JavaRef>(&value); r && *r) return (*r)->className + "#" + std::to_string((*r)->id);
  return "null";
}

// Setting an action on object 2 reads: call
// android.content.Intent#2.setAction("android.intent.action.SEND") -> android.content.Intent#2. A
// call that returned nothing and one that threw both end in "-> null", because the result was
// never filled in.
std::string describeJava(const JavaCall& call) {
  std::string args;
  for (const JavaValue& a : call.args) args += (args.empty() ? "" : ", ") + describeJava(a);
  std::string line;
  switch (call.kind) {
    case JavaCall::Kind::New:
      line = "new " + call.className + (call.args.empty() ? "" : "(" + args + ")");
      break;
    case JavaCall::Kind::GetStatic:
      line = "static " + call.className + "." + call.member;
      break;
    case JavaCall::Kind::Call:
      line = "call " + call.className + "#" + std::to_string(call.targetId) + "." + call.member + "(" + args + ")";
      break;
    case JavaCall::Kind::CallStatic:
      line = "static-call " + call.className + "." + call.member + "(" + args + ")";
      break;
  }
  return line + " -> " + describeJava(call.result);
}

std::vector<std::string> DesktopJavaBridge::callLines() const {
  std::vector<std::string> lines;
  for (const JavaCall& c : calls_) lines.push_back(describeJava(c));
  return lines;
}

JavaRef DesktopJavaBridge::make(const std::string& className) {
  auto ref = std::make_shared<JavaObject>(JavaObject{className, nextId_++});
  // Indexing creates the empty state entry. Without it stateOf() would reject the new object as
  // unknown.
  objects_[ref->id];
  return ref;
}

DesktopJavaBridge::State& DesktopJavaBridge::stateOf(const JavaRef& ref) {
  auto it = objects_.find(ref->id);
  if (it == objects_.end()) throw JavaError("unknown object " + describeJava(JavaValue(ref)));
  return it->second;
}

// Only an intent without arguments can be constructed; URIs come from Uri.parse and the activity
// from the currentActivity field.
JavaRef DesktopJavaBridge::newObject(const std::string& className, const std::vector<JavaValue>& args) {
  // Recorded before the check, so a refused constructor still appears in callLines(). The
  // reference stays good until the result is set because make() adds to objects_, not to calls_.
  JavaCall& record = calls_.emplace_back(JavaCall{JavaCall::Kind::New, className, "", args, {}, 0});
  if (className != kIntent || !args.empty()) throw JavaError("no constructor " + className + " with these arguments");
  JavaRef ref = make(className);
  record.result = ref;
  return ref;
}

JavaValue DesktopJavaBridge::getStatic(const std::string& className, const std::string& field) {
  const std::size_t index = calls_.size();
  calls_.push_back(JavaCall{JavaCall::Kind::GetStatic, className, field, {}, {}, 0});
  JavaValue value;
  if (className == kIntent) {
    auto it = intentConstants().find(field);
    if (it == intentConstants().end()) throw JavaError("no static field " + className + "." + field);
    value = it->second;
  } else if (className == kJavaPlayerClass && field == "currentActivity") {
    // Made on first use and then kept, so later reads give the same object with the same id.
    if (!activity_) activity_ = make(kActivity);
    value = activity_;
  } else {
    throw JavaError("no static field " + className + "." + field);
  }
  calls_[index].result = value;
  return value;
}

JavaValue DesktopJavaBridge::call(const JavaRef& target, const std::string& method,
                                  const std::vector<JavaValue>& args) {
  // Thrown before anything is recorded, since the record needs the target's class and id.
  if (!target) throw JavaError("call of " + method + " on null");
  // The index finds the record again once the result is known. If invoke() throws, the record
  // stays with an empty result.
  const std::size_t index = calls_.size();
  calls_.push_back(JavaCall{JavaCall::Kind::Call, target->className, method, args, {}, target->id});
  JavaValue result = invoke(target, method, args);
  calls_[index].result = result;
  return result;
}

JavaValue DesktopJavaBridge::callStatic(const std::string& className, const std::string& method,
                                        const std::vector<JavaValue>& args) {
  const std::size_t index = calls_.size();
  calls_.push_back(JavaCall{JavaCall::Kind::CallStatic, className, method, args, {}, 0});
  JavaValue result = invokeStatic(className, method, args);
  calls_[index].result = result;
  return result;
}

// Methods are matched by class, name and number of arguments; the argument types are checked
// inside the matching branch. A known method with the wrong count therefore falls through to the
// error at the end, which names the count.
JavaValue DesktopJavaBridge::invoke(const JavaRef& target, const std::string& method,
                                    const std::vector<JavaValue>& args) {
  const std::string what = target->className + "." + method;
  // Looked up before the method is matched, so an object this bridge did not make is reported as
  // unknown whatever the method.
  State& state = stateOf(target);
  if (target->className == kIntent) {
    // The setters return the intent itself, as Java's do.
    if (method == "setAction" && args.size() == 1) {
      state.action = stringArg(args, 0, what);
      return target;
    }
    if (method == "setType" && args.size() == 1) {
      state.type = stringArg(args, 0, what);
      return target;
    }
    if (method == "putExtra" && args.size() == 2) {
      const std::string& key = stringArg(args, 0, what);
      if (std::holds_alternative<std::monostate>(args[1])) throw JavaError(what + ": argument 2 is null");
      // Appended, so startActivity() lists the extras in the order they were put.
      state.extras.emplace_back(key, args[1]);
      return target;
    }
  } else if (target->className == kUri && method == "toString" && args.empty()) {
    return state.uri;
  } else if (target->className == kActivity && method == "startActivity" && args.size() == 1) {
    startActivity(args);
    return {};
  }
  throw JavaError("no method " + what + " taking " + std::to_string(args.size()) + " arguments");
}

JavaValue DesktopJavaBridge::invokeStatic(const std::string& className, const std::string& method,
                                          const std::vector<JavaValue>& args) {
  if (className == kUri && method == "parse" && args.size() == 1) {
    const std::string& text = stringArg(args, 0, className + "." + method);
    JavaRef uri = make(kUri);
    // The text is stored as given, without checking that it is a valid address, and toString()
    // returns it unchanged.
    objects_[uri->id].uri = text;
    return uri;
  }
  throw JavaError("no static method " + className + "." + method + " taking " + std::to_string(args.size()) +
                  " arguments");
}

// Nothing is opened; the log line is the whole effect. An intent with the SEND action, type
// text/plain and one text extra gives: intent android.intent.action.SEND type=text/plain
// android.intent.extra.TEXT="Hi". The type is left out when empty, but an intent without an action
// is an error.
void DesktopJavaBridge::startActivity(const std::vector<JavaValue>& args) {
  const JavaRef intent = refArg(args, 0, "startActivity");
  if (intent->className != kIntent) throw JavaError("startActivity: argument 1 is not an intent");
  const State& state = stateOf(intent);
  if (state.action.empty()) throw JavaError("startActivity: the intent has no action");
  std::string line = "intent " + state.action;
  if (!state.type.empty()) line += " type=" + state.type;
  for (const auto& [key, value] : state.extras) {
    std::string shown = describeJava(value);
    // A URI shows as the address it holds.
    if (const auto* r = std::get_if<JavaRef>(&value); r && *r && (*r)->className == kUri)
      shown = quotedText(stateOf(*r).uri);
    line += " " + key + "=" + shown;
  }
  log_.platform(line);
}

}  // namespace platform
