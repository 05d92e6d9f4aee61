// Every #include under src/ must go in the direction the layers allow: the
// table is the one the build links by (layers.txt, written by offroad_layer()
// in the top CMakeLists.txt). A layer may include its own folder and the
// layers it uses, in either form ("level/Player.h" or <level/Player.h>); a
// wrapped library's headers (Bullet, SDL, GL, OpenAL, SQLite, stb, CLI11) only
// in the layer that wraps it, under whatever folder prefix the include names.
// Scenes are registered by the content layer alone. The table itself holds no
// cycle, and the engine layers (platform/...) use only engine layers. The
// include graph of the files under src/ holds no circle either.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <queue>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace includedirectiontest {

namespace fs = std::filesystem;

namespace {

struct Layer {
  std::string name;
  std::string folder;  // below src/, e.g. "platform/physics"
  std::set<std::string> uses;
  std::vector<std::regex> wraps;
  int line = 0;  // of its "layer" line in layers.txt
};

struct Rules {
  std::vector<Layer> layers;
  const Layer* byFolder(const std::string& folder) const {
    for (const auto& l : layers)
      if (l.folder == folder) return &l;
    return nullptr;
  }
  const Layer* byName(const std::string& name) const {
    for (const auto& l : layers)
      if (l.name == name) return &l;
    return nullptr;
  }
  Layer* byName(const std::string& name) {
    for (auto& l : layers)
      if (l.name == name) return &l;
    return nullptr;
  }
  // The first folder of every layer: an include that starts with one of
  // these names a project file, in either form.
  std::set<std::string> topFolders() const {
    std::set<std::string> out;
    for (const auto& l : layers) out.insert(l.folder.substr(0, l.folder.find('/')));
    return out;
  }
};

bool isEngine(const std::string& folder) {
  return folder == "platform" || folder.rfind("platform/", 0) == 0;
}

// Splits at any run of white space; a blank line gives an empty list, which readRules() skips.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// layers.txt: "layer NAME FOLDER", then "uses L...", then "wraps REGEX...".
bool readRules(const fs::path& file, Rules& rules, std::string& why) {
  std::ifstream in(file);
  if (!in) {
    why = "cannot read " + file.string();
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    auto w = words(line);
    if (w.empty()) continue;
    if (w[0] == "layer" && w.size() == 3) {
      rules.layers.push_back({w[1], w[2], {}, {}, n});
    } else if (w[0] == "uses" && !rules.layers.empty()) {
      rules.layers.back().uses.insert(w.begin() + 1, w.end());
    } else if (w[0] == "wraps" && !rules.layers.empty()) {
      for (auto it = w.begin() + 1; it != w.end(); ++it) rules.layers.back().wraps.emplace_back(*it);
    } else {
      why = file.string() + ":" + std::to_string(n) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  return true;
}

// Group 1 is the opening bracket or quote, group 2 the path. Spaces may stand before and after the
// #, but nothing else before it, so an include in a // comment doesn't match.
const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
// The bracket has to follow the name directly or after spaces, so a call to registerScenes( isn't
// taken for one to registerScene(.
const std::regex kRegisterScene(R"(\bregisterScene\s*\()");

// Gives "platform/physics" for "platform/physics/World.h", and an empty string for a bare "Car.h".
std::string folderOf(const std::string& header) {
  const auto slash = header.rfind('/');
  return slash == std::string::npos ? std::string() : header.substr(0, slash);
}

std::string topFolderOf(const std::string& header) {
  const auto slash = header.find('/');
  return slash == std::string::npos ? std::string() : header.substr(0, slash);
}

// The layers other than `layer` that wrap `header`, matched at every folder
// prefix: <stb/stb_image_write.h> is stb's "stb_image_write.h",
// <bullet/LinearMath/btVector3.h> is Bullet's "LinearMath/btVector3.h".
std::vector<const Layer*> wrappersOf(const std::string& header, const Rules& rules, const Layer* layer) {
  std::vector<std::string> tails{header};  // "bullet/LinearMath/btVector3.h", "LinearMath/btVector3.h", ...
  for (auto slash = header.find('/'); slash != std::string::npos; slash = header.find('/', slash + 1))
    tails.push_back(header.substr(slash + 1));
  std::vector<const Layer*> out;
  for (const auto& other : rules.layers) {
    if (&other == layer) continue;
    const bool wrapped = std::any_of(tails.begin(), tails.end(), [&](const std::string& tail) {
      return std::any_of(other.wraps.begin(), other.wraps.end(),
                         [&](const std::regex& re) { return std::regex_search(tail, re); });
    });
    if (wrapped) out.push_back(&other);
  }
  return out;
}

std::vector<fs::path> sourceFiles(const fs::path& src) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file() && (e.path().extension() == ".h" || e.path().extension() == ".cpp"))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every crossing in the tree below `src`, one line each:
// "src/vehicle/X.cpp:3: vehicle includes <btBulletDynamicsCommon.h> (only physics wraps it)".
std::vector<std::string> crossings(const fs::path& src, const Rules& rules) {
  std::vector<std::string> found;
  const std::set<std::string> tops = rules.topFolders();
  for (const fs::path& file : sourceFiles(src)) {
    const std::string rel = fs::relative(file, src).generic_string();
    const std::string where = "src/" + rel;
    const Layer* layer = rules.byFolder(folderOf(rel));
    if (!layer) {
      found.push_back(where + ": the folder src/" + folderOf(rel) + " is no layer (add it with offroad_layer)");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const std::string at = where + ":" + std::to_string(n) + ": " + layer->name;
      if (!isEngine(layer->folder) && layer->name != "content" && std::regex_search(line, kRegisterScene))
        found.push_back(at + " registers a scene (only content builds scenes)");
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string header = m[2];
      const bool angle = m[1] == "<";
      const std::string named = angle ? "<" + header + ">" : "\"" + header + "\"";
      const std::string folder = folderOf(header);
      if (tops.count(topFolderOf(header))) {  // a project include, in either form
        if (folder == layer->folder) continue;
        const Layer* target = rules.byFolder(folder);
        if (!target)
          found.push_back(at + " includes " + named + " from src/" + folder + ", which is no layer");
        else if (!layer->uses.count(target->name))
          found.push_back(at + " includes " + named + " of " + target->name + ", which it does not use");
        continue;
      }
      // A library's header; a quoted one not found beside the file is looked
      // up on the same paths.
      const auto wrappers = wrappersOf(header, rules, layer);
      for (const Layer* other : wrappers)
        found.push_back(at + " includes " + named + " (only " + other->name + " wraps it)");
      if (wrappers.empty() && !angle && !folder.empty())
        found.push_back(at + " includes " + named + " from src/" + folder + ", which is no layer");
    }
  }
  return found;
}

// The line of "offroad_layer(NAME " in the top CMakeLists.txt, 0 if none.
int cmakeLineOf(const std::string& name) {
  std::ifstream in(fs::path(OFFROAD_SOURCE_DIR) / "CMakeLists.txt");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.rfind("offroad_layer(" + name + " ", 0) == 0 || line == "offroad_layer(" + name + ")") return n;
  return 0;
}

std::string whereMade(const Layer& l) {
  const int n = cmakeLineOf(l.name);
  return (n ? "CMakeLists.txt:" + std::to_string(n) : "layers.txt:" + std::to_string(l.line)) + ": offroad_layer(" +
         l.name + ")";
}

using Graph = std::map<std::string, std::set<std::string>>;

// The groups of nodes that reach each other (Tarjan), each of two or more.
std::vector<std::set<std::string>> stronglyConnected(const Graph& edges) {
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<std::set<std::string>> groups;
  int counter = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    onStack.insert(v);
    if (const auto out = edges.find(v); out != edges.end())
      for (const auto& w : out->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (onStack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    if (low[v] != index[v]) return;
    std::set<std::string> group;
    for (std::string w; w != v;) {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      group.insert(w);
    }
    if (group.size() > 1) groups.push_back(group);
  };
  for (const auto& [v, _] : edges)
    if (!index.count(v)) visit(v);
  return groups;
}

// The shortest way from `start` round to itself inside `group`:
// {start, ..., start}.
std::vector<std::string> shortestCycle(const std::string& start, const std::set<std::string>& group,
                                       const Graph& edges) {
  std::map<std::string, std::string> cameFrom;
  std::queue<std::string> next;
  next.push(start);
  while (!next.empty() && !cameFrom.count(start)) {
    const std::string at = next.front();
    next.pop();
    if (const auto out = edges.find(at); out != edges.end())
      for (const auto& w : out->second)
        if (group.count(w) && !cameFrom.count(w)) cameFrom[w] = at, next.push(w);
  }
  std::vector<std::string> path{start};
  for (std::string at = cameFrom[start]; at != start; at = cameFrom[at]) path.push_back(at);
  path.push_back(start);
  std::reverse(path.begin(), path.end());
  return path;
}

std::string chainOf(const std::vector<std::string>& path) {
  std::string chain;
  for (const auto& p : path) chain += (chain.empty() ? "" : " -> ") + p;
  return chain;
}

// The faults of the layer graph itself, one line each, naming the
// offroad_layer() call: a use of no layer, an engine layer on a game layer,
// a backend or the scenes used outside the app, a cycle.
std::vector<std::string> graphFaults(const Rules& rules) {
  std::vector<std::string> found;
  for (const auto& l : rules.layers)
    for (const auto& used : l.uses) {
      const Layer* u = rules.byName(used);
      if (!u) {
        found.push_back(whereMade(l) + " uses " + used + ", which is no layer");
        continue;
      }
      if (isEngine(l.folder) && !isEngine(u->folder))
        found.push_back(whereMade(l) + " is an engine layer (src/" + l.folder + ") and uses the game layer " + used);
      if (l.name != "app" && (used == "sdl" || used == "openal" || used == "content"))
        found.push_back(whereMade(l) + " uses " + used + " (only app uses the backends and the scenes)");
    }
  // A cycle: each group of layers that reach each other, reported once, from
  // its first layer in table order.
  Graph uses;
  for (const auto& l : rules.layers)
    for (const auto& u : l.uses)
      if (rules.byName(u)) uses[l.name].insert(u);
  for (const auto& group : stronglyConnected(uses))
    for (const auto& l : rules.layers)
      if (group.count(l.name)) {
        found.push_back(whereMade(l) + " is on a cycle of uses: " + chainOf(shortestCycle(l.name, group, uses)));
        break;
      }
  return found;
}

// The include graph of the files below `src`, with each header and the files
// that implement it as one unit: "level/Pause" is Pause.h and Pause.cpp. A
// .cpp without a header of its name joins the header beside it, of those it
// includes, whose classes it defines most (PhysicsWorld.cpp defines
// PhysicsWorld:: of Physics.h). A circle is units that reach each other
// through their includes (an implementation including a header that is built
// on its own header aside); each is reported with the includes that close it:
// "level/Pause -> level/Player -> level/Pause: src/level/Pause.cpp:10
// includes "level/Player.h"; src/level/Player.cpp:7 includes "level/Pause.h"".
struct Circle {
  std::set<std::string> units;
  std::string text;
};

std::vector<Circle> circles(const fs::path& src) {
  struct Include {
    std::string target;  // the included file, below src/
    std::string text;    // "src/level/Pause.cpp:10 includes "level/Player.h""
  };
  std::map<std::string, std::vector<Include>> includes;  // by file below src/
  std::map<std::string, std::string> fileText;
  for (const fs::path& file : sourceFiles(src)) {
    const std::string rel = fs::relative(file, src).generic_string();
    std::ifstream in(file);
    std::ostringstream all;
    std::string line;
    auto& list = includes[rel];
    for (int n = 1; std::getline(in, line); ++n) {
      all << line << "\n";
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string header = m[2];
      std::string target;
      if (fs::is_regular_file(src / header))
        target = header;
      else if (fs::is_regular_file(file.parent_path() / header))
        target = fs::relative(file.parent_path() / header, src).lexically_normal().generic_string();
      if (target.empty()) continue;  // a library's header
      list.push_back({target, "src/" + rel + ":" + std::to_string(n) + " includes " + std::string(m[1]) + header +
                                  (m[1] == "<" ? ">" : "\"")});
    }
    fileText[rel] = all.str();
  }
  auto stem = [](const std::string& rel) { return rel.substr(0, rel.rfind('.')); };
  std::map<std::string, std::string> unitOf;
  for (const auto& [rel, _] : includes)
    if (rel.ends_with(".h")) unitOf[rel] = stem(rel);
  const std::regex classDef(R"(^\s*(?:class|struct)\s+(\w+)\b[^;]*$)");
  for (const auto& [rel, list] : includes) {
    if (!rel.ends_with(".cpp")) continue;
    if (includes.count(stem(rel) + ".h")) {
      unitOf[rel] = stem(rel);
      continue;
    }
    unitOf[rel] = stem(rel);
    int most = 0;
    for (const Include& inc : list) {
      if (folderOf(inc.target) != folderOf(rel) || !inc.target.ends_with(".h")) continue;
      int defined = 0;
      std::istringstream header(fileText[inc.target]);
      for (std::string line; std::getline(header, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, classDef)) continue;
        // A member defined at file scope: "void PhysicsWorld::step(float dt) {", not a use inside a body.
        const std::regex member("^\\S[^;\\n]*\\b" + std::string(m[1]) + "::~?\\w+\\s*\\(", std::regex::multiline);
        defined += static_cast<int>(
            std::distance(std::sregex_iterator(fileText[rel].begin(), fileText[rel].end(), member), {}));
      }
      if (defined > most) most = defined, unitOf[rel] = unitOf[inc.target];
    }
  }
  // Every file a file reaches through its includes.
  std::map<std::string, std::set<std::string>> reached;
  std::function<const std::set<std::string>&(const std::string&)> reach =
      [&](const std::string& rel) -> const std::set<std::string>& {
    if (const auto it = reached.find(rel); it != reached.end()) return it->second;
    auto& seen = reached[rel];
    std::vector<std::string> next{rel};
    while (!next.empty()) {
      const std::string at = next.back();
      next.pop_back();
      for (const Include& inc : includes[at])
        if (seen.insert(inc.target).second) next.push_back(inc.target);
    }
    return seen;
  };
  // unit -> unit, and the first include that makes each edge. A .cpp that
  // includes a header built on its own unit's header (Behaviour.cpp includes
  // Engine.h, which includes Behaviour.h) reaches up to its user: no edge.
  Graph edges;
  std::map<std::pair<std::string, std::string>, std::string> madeBy;
  for (const auto& [rel, list] : includes)
    for (const Include& inc : list) {
      const std::string from = unitOf[rel], to = unitOf[inc.target];
      if (from == to) continue;
      if (rel.ends_with(".cpp") && includes.count(from + ".h") && reach(inc.target).count(from + ".h")) continue;
      if (!edges[from].insert(to).second) continue;
      madeBy[{from, to}] = inc.text;
    }
  std::vector<Circle> out;
  for (const auto& group : stronglyConnected(edges)) {
    const auto path = shortestCycle(*group.begin(), group, edges);
    std::string how;
    for (std::size_t i = 1; i < path.size(); ++i) how += (i > 1 ? "; " : "") + madeBy[{path[i - 1], path[i]}];
    out.push_back({group, chainOf(path) + ": " + how});
  }
  std::sort(out.begin(), out.end(), [](const Circle& a, const Circle& b) { return a.text < b.text; });
  return out;
}

// Circles still in the tree, to be taken apart (none today). Each entry goes
// with its circle; an entry whose circle is gone fails the test below.
const std::set<std::set<std::string>> kCirclesBeingRemoved = {};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A table that can't be read fails the test here but doesn't end it; the caller goes on with
// whatever was read.
Rules projectRules() {
  Rules rules;
  std::string why;
  EXPECT_TRUE(readRules(OFFROAD_LAYERS_FILE, rules, why)) << why;
  return rules;
}

TEST(IncludeDirectionTest, EveryIncludeUnderSrcGoesTheAllowedWay) {
  const Rules rules = projectRules();
  // With an empty table every file would be reported as lying in no layer, which would bury the
  // real cause.
  ASSERT_FALSE(rules.layers.empty());
  const auto found = crossings(fs::path(OFFROAD_SOURCE_DIR) / "src", rules);
  EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(IncludeDirectionTest, TheLayerTableHasNoCycleAndTheEngineBelowTheGame) {
  const Rules rules = projectRules();
  for (const char* engineLayer : {"core", "physics", "ui", "render", "sdl", "openal", "net"})
    EXPECT_NE(rules.byName(engineLayer), nullptr) << engineLayer;
  const auto found = graphFaults(rules);
  EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(IncludeDirectionTest, NoCircleInTheIncludeGraphOfSrc) {
  std::vector<std::string> found;
  std::set<std::set<std::string>> allowedSeen;
  for (const Circle& c : circles(fs::path(OFFROAD_SOURCE_DIR) / "src")) {
    if (kCirclesBeingRemoved.count(c.units))
      allowedSeen.insert(c.units);
    else
      found.push_back("circle " + c.text);
  }
  for (const auto& allowed : kCirclesBeingRemoved)
    if (!allowedSeen.count(allowed))
      found.push_back("kCirclesBeingRemoved lists a circle of " + *allowed.begin() +
                      " that is gone (or has changed): remove the entry");
  EXPECT_TRUE(found.empty()) << joined(found);
}

// A small tree with planted files, checked against the real table.
class PlantedIncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture that run side by side don't
    // share a folder. What an interrupted run left there is removed first.
    root_ = fs::temp_directory_path() /
            ("offroad-includes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    rules_ = projectRules();
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before crossings() reads it.
    std::ofstream(root_ / rel) << text;
  }
  fs::path root_;
  Rules rules_;
};

TEST_F(PlantedIncludeTest, EachCrossingIsNamedWithItsFileAndLine) {
  struct Case {
    const char* file;
    const char* line;
    const char* expected;  // empty: allowed
  };
  const Case cases[] = {
      // game code never includes a backend, Bullet, SDL or GL
      {"vehicle/Car.cpp", "#include <btBulletDynamicsCommon.h>",
       "vehicle includes <btBulletDynamicsCommon.h> (only physics wraps it)"},
      {"vehicle/Car.cpp", "#include <BulletDynamics/Vehicle/btRaycastVehicle.h>", "(only physics wraps it)"},
      {"level/Goal.cpp", "#include <SDL2/SDL.h>", "level includes <SDL2/SDL.h> (only sdl wraps it)"},
      {"screens/Menu.cpp", "#include <GL/glcorearb.h>", "(only sdl wraps it)"},
      {"camera/Chase.cpp", "#include <AL/al.h>", "(only openal wraps it)"},
      {"vehicle/Car.cpp", "#include \"platform/sdl/SdlBackend.h\"",
       "vehicle includes \"platform/sdl/SdlBackend.h\" of sdl, which it does not use"},
      {"content/Course.cpp", "  #  include \"platform/openal/SoundOutput.h\"", "of openal, which it does not use"},
      {"vehicle/Car.h", "#include \"app/Game.h\"", "of app, which it does not use"},
      // a wrapped library under a folder prefix, or quoted
      {"vehicle/Car.cpp", "#include <stb/stb_image_write.h>",
       "vehicle includes <stb/stb_image_write.h> (only render wraps it)"},
      {"level/Goal.cpp", "#include <bullet/LinearMath/btVector3.h>",
       "level includes <bullet/LinearMath/btVector3.h> (only physics wraps it)"},
      {"vehicle/Car.cpp", "#include \"btBulletDynamicsCommon.h\"",
       "vehicle includes \"btBulletDynamicsCommon.h\" (only physics wraps it)"},
      {"screens/Menu.cpp", "#include \"bullet/btBulletDynamicsCommon.h\"", "(only physics wraps it)"},
      // a project header in angle brackets is checked as one
      {"platform/Engine.cpp", "#include <content/Content.h>",
       "core includes <content/Content.h> of content, which it does not use"},
      {"vehicle/Car.cpp", "#include <level/Player.h>",
       "vehicle includes <level/Player.h> of level, which it does not use"},
      {"content/Course.cpp", "#include <platform/sdl/SdlBackend.h>",
       "content includes <platform/sdl/SdlBackend.h> of sdl, which it does not use"},
      {"vehicle/Car.cpp", "#include <platform/gadgets/Gadget.h>", "from src/platform/gadgets, which is no layer"},
      // the engine never includes game code
      {"platform/Engine.cpp", "#include \"vehicle/JsVehicleController.h\"",
       "core includes \"vehicle/JsVehicleController.h\" of vehicle"},
      {"platform/physics/World.cpp", "#include \"state/Keys.h\"", "physics includes \"state/Keys.h\" of state"},
      {"platform/ui/Ui.cpp", "#include \"platform/render/Font.h\"", "ui includes \"platform/render/Font.h\" of render"},
      // content is the only game layer that builds scenes
      {"screens/Menu.cpp", "#include \"content/Content.h\"", "screens includes \"content/Content.h\" of content"},
      {"level/Levels.cpp", "  engine.registerScene(\"extra\", build);",
       "level registers a scene (only content builds scenes)"},
      {"src2/Stray.cpp", "int x;", "the folder src/src2 is no layer"},
      {"vehicle/Car.cpp", "#include \"gadgets/Gadget.h\"", "from src/gadgets, which is no layer"},
      // allowed
      {"content/Course.cpp", "  engine.registerScene(\"extra\", build);", ""},
      {"app/Game.cpp", "#include \"platform/sdl/SdlBackend.h\"", ""},
      {"app/Game.cpp", "#include <platform/sdl/SdlBackend.h>", ""},
      {"app/Game.cpp", "#include <CLI/CLI.hpp>", ""},
      {"app/Game.cpp", "  content::registerScenes(engine);", ""},
      {"platform/physics/World.cpp", "#include <btBulletDynamicsCommon.h>", ""},
      {"platform/physics/World.cpp", "#include <bullet/LinearMath/btVector3.h>", ""},
      {"platform/render/Png.cpp", "#include <stb/stb_image_write.h>", ""},
      {"platform/sdl/Window.cpp", "#include <SDL2/SDL.h>", ""},
      {"vehicle/Car.cpp", "#include \"platform/physics/RigidBody.h\"", ""},
      {"vehicle/Car.cpp", "#include <platform/physics/RigidBody.h>", ""},
      {"vehicle/Car.cpp", "#include <vehicle/Car.h>", ""},
      {"vehicle/Car.cpp", "#include \"Car.h\"", ""},
      {"vehicle/Car.cpp", "#include <vector>", ""},
      {"vehicle/Car.cpp", "#include <glm/glm.hpp>", ""},
      {"vehicle/Car.cpp", "// #include <btBulletDynamicsCommon.h> in a comment", ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    write(c.file, "// first line\n" + std::string(c.line) + "\n");
    const auto found = crossings(root_, rules_);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(found.empty()) << c.file << ": " << c.line << "\n" << joined(found);
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.line << "\n" << joined(found);
    const bool lineNamed = found[0].rfind("src/" + std::string(c.file) + ":2: ", 0) == 0 ||
                           found[0].rfind("src/" + std::string(c.file) + ": ", 0) == 0;
    EXPECT_TRUE(lineNamed) << found[0];
    EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
  }
}

// The real table with one use planted: each fault names the layer's
// offroad_layer() call by its line in CMakeLists.txt.
TEST_F(PlantedIncludeTest, EachFaultOfTheLayerGraphIsNamedWithItsCall) {
  struct Case {
    const char* layer;
    const char* addedUse;
    const char* expected;
  };
  const Case cases[] = {
      {"vehicle", "level", "offroad_layer(vehicle) is on a cycle of uses: vehicle -> level -> vehicle"},
      {"state", "screens", "offroad_layer(state) is on a cycle of uses: state -> screens -> state"},
      {"reviewsdk", "promo",
       "offroad_layer(reviewsdk) is an engine layer (src/platform/review) and uses the game layer promo"},
      {"core", "state", "offroad_layer(core) is an engine layer (src/platform) and uses the game layer state"},
      {"physics", "gadgets", "offroad_layer(physics) uses gadgets, which is no layer"},
      {"screens", "sdl", "offroad_layer(screens) uses sdl (only app uses the backends and the scenes)"},
  };
  for (const Case& c : cases) {
    Rules rules = rules_;
    Layer* l = rules.byName(c.layer);
    ASSERT_NE(l, nullptr) << c.layer;
    l->uses.insert(c.addedUse);
    const auto found = graphFaults(rules);
    ASSERT_EQ(found.size(), 1u) << c.layer << " uses " << c.addedUse << "\n" << joined(found);
    EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
    // "CMakeLists.txt:N: offroad_layer(vehicle)", and line N makes that layer
    ASSERT_EQ(found[0].rfind("CMakeLists.txt:", 0), 0u) << found[0];
    const int n = std::stoi(found[0].substr(std::string("CMakeLists.txt:").size()));
    std::ifstream in(fs::path(OFFROAD_SOURCE_DIR) / "CMakeLists.txt");
    std::string line;
    for (int k = 0; k < n; ++k) std::getline(in, line);
    EXPECT_EQ(line.rfind("offroad_layer(" + std::string(c.layer), 0), 0u) << found[0] << "\n" << line;
  }
}

TEST_F(PlantedIncludeTest, EachCircleIsNamedWithTheIncludesThatCloseIt) {
  struct File {
    const char* path;
    const char* text;
  };
  struct Case {
    std::vector<File> files;
    const char* expected;  // empty: no circle
  };
  const Case cases[] = {
      // two headers including each other
      {{{"level/A.h", "#pragma once\n#include \"level/B.h\"\n"}, {"level/B.h", "#pragma once\n#include <level/A.h>\n"}},
       "level/A -> level/B -> level/A: src/level/A.h:2 includes \"level/B.h\"; src/level/B.h:2 includes <level/A.h>"},
      // two units whose implementations include each other's header
      {{{"level/Pause.h", "#pragma once\n"},
        {"level/Pause.cpp", "#include \"level/Pause.h\"\n#include \"level/Player.h\"\n"},
        {"level/Player.h", "#pragma once\n"},
        {"level/Player.cpp", "#include \"level/Player.h\"\n#include \"Pause.h\"\n"}},
       "level/Pause -> level/Player -> level/Pause: src/level/Pause.cpp:2 includes \"level/Player.h\"; "
       "src/level/Player.cpp:2 includes \"Pause.h\""},
      // a chain of three
      {{{"vehicle/A.h", "#pragma once\n#include \"vehicle/B.h\"\n"},
        {"vehicle/B.h", "#pragma once\n"},
        {"vehicle/B.cpp", "#include \"vehicle/B.h\"\n#include \"vehicle/C.h\"\n"},
        {"vehicle/C.h", "#pragma once\n"},
        {"vehicle/C.cpp", "#include \"vehicle/C.h\"\n\n#include \"vehicle/A.h\"\n"}},
       "vehicle/A -> vehicle/B -> vehicle/C -> vehicle/A: src/vehicle/A.h:2 includes \"vehicle/B.h\"; "
       "src/vehicle/B.cpp:2 includes \"vehicle/C.h\"; src/vehicle/C.cpp:3 includes \"vehicle/A.h\""},
      // an implementation file without a header of its name joins the header whose class it defines
      {{{"platform/physics/Physics.h", "#pragma once\nclass Joint;\nclass PhysicsWorld {\n};\n"},
        {"platform/physics/Other.h", "#pragma once\nstruct Other {};\n"},
        {"platform/physics/PhysicsWorld.cpp",
         "#include \"platform/physics/Other.h\"\n#include \"platform/physics/Physics.h\"\n"
         "#include \"platform/physics/WheelSolver.h\"\nvoid PhysicsWorld::step() {}\n"},
        {"platform/physics/WheelSolver.h", "#pragma once\n"},
        {"platform/physics/WheelSolver.cpp",
         "#include \"platform/physics/WheelSolver.h\"\n#include \"platform/physics/Physics.h\"\n"}},
       "platform/physics/Physics -> platform/physics/WheelSolver -> platform/physics/Physics: "
       "src/platform/physics/PhysicsWorld.cpp:3 includes \"platform/physics/WheelSolver.h\"; "
       "src/platform/physics/WheelSolver.cpp:2 includes \"platform/physics/Physics.h\""},
      // no circle: a unit includes its own header and those below it
      {{{"level/A.h", "#pragma once\n#include \"level/B.h\"\n#include <vector>\n"},
        {"level/A.cpp", "#include \"level/A.h\"\n#include \"level/B.h\"\n"},
        {"level/B.h", "#pragma once\n#include \"platform/Engine.h\"\n"},
        {"level/B.cpp", "#include \"level/B.h\"\n#include \"Missing.h\"\n"},
        {"level/Tool.cpp", "#include \"level/A.h\"\n#include \"level/B.h\"\n"}},
       ""},
      // no circle: an implementation reaches up to a header built on its own
      {{{"platform/Behaviour.h", "#pragma once\n"},
        {"platform/Behaviour.cpp", "#include \"platform/Behaviour.h\"\n#include \"platform/Engine.h\"\n"},
        {"platform/Engine.h", "#pragma once\n#include \"platform/Scene.h\"\n"},
        {"platform/Scene.h", "#pragma once\n#include \"platform/Behaviour.h\"\n"}},
       ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    for (const File& f : c.files) write(f.path, f.text);
    const auto found = circles(root_);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(found.empty()) << found.front().text;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.expected;
    EXPECT_EQ(found[0].text, c.expected);
  }
}

TEST_F(PlantedIncludeTest, AnUnreadableTableLineIsAnError) {
  write("layers.txt", "layer core platform\nuses\nfolders platform\n");
  Rules rules;
  std::string why;
  EXPECT_FALSE(readRules(root_ / "layers.txt", rules, why));
  EXPECT_NE(why.find("layers.txt:3: cannot read \"folders platform\""), std::string::npos) << why;
  EXPECT_FALSE(readRules(root_ / "missing.txt", rules, why));
  EXPECT_NE(why.find("cannot read"), std::string::npos);
}

}  // namespace

}  // namespace includedirectiontest
