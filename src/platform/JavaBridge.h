#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A Java object held across the bridge: its class and an id of the bridge's.
struct JavaObject {
  std::string className;
  int id = 0;
};
using JavaRef = std::shared_ptr<const JavaObject>;

// A value passed to or returned from Java: nothing (void, null), a string or
// an object reference.
using JavaValue = std::variant<std::monostate, std::string, JavaRef>;

// What a Java call throws: an unknown class, field or method, a wrong
// argument, or an exception raised on the Java side.
class JavaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The game's way into the Java side of the app: create an object by class
// name, read a static field, call an instance method or a static method.
// Every call returns at once, on the main thread.
class JavaBridge {
 public:
  virtual ~JavaBridge() = default;
  virtual JavaRef newObject(const std::string& className, const std::vector<JavaValue>& args = {}) = 0;
  virtual JavaValue getStatic(const std::string& className, const std::string& field) = 0;
  virtual JavaValue call(const JavaRef& target, const std::string& method, const std::vector<JavaValue>& args = {}) = 0;
  virtual JavaValue callStatic(const std::string& className, const std::string& method,
                               const std::vector<JavaValue>& args = {}) = 0;
  // Whether the game runs inside the engine's editor, where there is no Java side.
  virtual bool runsInEditor() const = 0;
};

// The Java class that holds the app's current activity (static field
// "currentActivity").
inline constexpr const char* kJavaPlayerClass = "org.offroad.player.GamePlayer";

}  // namespace platform
