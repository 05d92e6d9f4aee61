// Every #include under src/ must go in the direction the layers allow: the
// table is the one the build links by (layers.txt, written by offroad_layer()
// in the top CMakeLists.txt). A layer may include its own folder and the
// layers it uses; a wrapped library's headers (Bullet, SDL, GL, OpenAL, SQLite,
// stb, CLI11) only in the layer that wraps it. Scenes are registered by the
// content layer alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One entry of the table. `folder` is compared whole, so a layer doesn't own the folders below its
// own. `uses` holds names of other layers, and `wraps` holds patterns searched for in the headers
// included with angle brackets.
struct Layer {
  std::string name;
  std::string folder;  // below src/, e.g. "platform/physics"
  std::set<std::string> uses;
  std::vector<std::regex> wraps;
};

// Both lookups return null if nothing fits. Otherwise they point into `layers`, so the result is
// good only as long as no layer is added. crossings() also relies on these addresses to tell a
// layer from the others.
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
};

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
      // Later `uses` and `wraps` lines add to the layer read last, so their place in the file
      // matters, and before the first layer they are refused.
      rules.layers.push_back({w[1], w[2], {}, {}});
    } else if (w[0] == "uses" && !rules.layers.empty()) {
      rules.layers.back().uses.insert(w.begin() + 1, w.end());
    } else if (w[0] == "wraps" && !rules.layers.empty()) {
      // Each word is compiled as a regular expression here, and std::regex throws on a malformed
      // one.
      for (auto it = w.begin() + 1; it != w.end(); ++it) rules.layers.back().wraps.emplace_back(*it);
    } else {
      // Reading stops at the first bad line. The layers read before it stay in `rules`, so callers
      // have to heed the return value.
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

// Every crossing in the tree below `src`, one line each:
// "src/vehicle/X.cpp:3: vehicle includes <btBulletDynamicsCommon.h> (only physics wraps it)".
std::vector<std::string> crossings(const fs::path& src, const Rules& rules) {
  std::vector<std::string> found;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file() && (e.path().extension() == ".h" || e.path().extension() == ".cpp"))
      files.push_back(e.path());
  // A directory is walked in no fixed order; sorting makes the report the same on each run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, src).generic_string();
    const std::string where = "src/" + rel;
    const Layer* layer = rules.byFolder(folderOf(rel));
    // Without a layer there are no rules to hold the includes against, so such a file gets this
    // one line, with no line number, and isn't read.
    if (!layer) {
      found.push_back(where + ": the folder src/" + folderOf(rel) + " is no layer (add it with offroad_layer)");
      continue;
    }
    // True unless the folder's name starts with "platform". The engine layers are left out of the
    // scene check because registerScene belongs to the engine.
    const bool gameLayer = layer->folder.rfind("platform", 0) != 0;
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const std::string at = where + ":" + std::to_string(n) + ": " + layer->name;
      if (gameLayer && layer->name != "content" && std::regex_search(line, kRegisterScene))
        found.push_back(at + " registers a scene (only content builds scenes)");
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string header = m[2];
      if (m[1] == "<") {
        // An angle-bracket header is a crossing if another layer wraps it. One that no pattern
        // matches, such as <vector>, is free for all, and the layer's own patterns are passed
        // over. These headers never reach the folder check below.
        for (const auto& other : rules.layers)
          for (const std::regex& wrapped : other.wraps)
            if (&other != layer && std::regex_search(header, wrapped))
              found.push_back(at + " includes <" + header + "> (only " + other.name + " wraps it)");
        continue;
      }
      const std::string folder = folderOf(header);
      // A header without a folder is taken to lie beside the file that includes it.
      if (folder.empty() || folder == layer->folder) continue;  // its own folder
      // Only the layer's own `uses` list counts. If A uses B and B uses C, A still may not include
      // from C unless it lists C as well.
      const Layer* target = rules.byFolder(folder);
      if (!target)
        found.push_back(at + " includes \"" + header + "\" from src/" + folder + ", which is no layer");
      else if (!layer->uses.count(target->name))
        found.push_back(at + " includes \"" + header + "\" of " + target->name + ", which it does not use");
    }
  }
  return found;
}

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

// Checks the table itself, since a wrong entry there would make the include check above pass for
// the wrong reason. Each name an engine layer uses has to exist and lie in a folder starting with
// "platform". Apart from app, no layer may use the window backend, the sound backend or the
// scenes.
TEST(IncludeDirectionTest, TheLayerTableHasTheEngineBelowTheGame) {
  const Rules rules = projectRules();
  for (const char* engineLayer : {"core", "physics", "ui", "render"}) {
    const Layer* l = rules.byName(engineLayer);
    ASSERT_NE(l, nullptr) << engineLayer;
    for (const auto& used : l->uses) {
      const Layer* u = rules.byName(used);
      ASSERT_NE(u, nullptr) << used;
      EXPECT_EQ(u->folder.rfind("platform", 0), 0u) << engineLayer << " uses the game layer " << used;
    }
  }
  for (const auto& l : rules.layers)
    if (l.name != "app") {
      EXPECT_FALSE(l.uses.count("sdl")) << l.name << " uses the window backend";
      EXPECT_FALSE(l.uses.count("openal")) << l.name << " uses the sound backend";
      EXPECT_FALSE(l.uses.count("content")) << l.name << " uses the scenes";
    }
}

// A small tree with one planted line each, checked against the real table.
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
  // `expected` is a part of the message, not all of it. The allowed cases matter as much as the
  // others: they keep the patterns from growing too wide, as with registerScenes and the include
  // inside a comment.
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
      {"app/Game.cpp", "  content::registerScenes(engine);", ""},
      {"platform/physics/World.cpp", "#include <btBulletDynamicsCommon.h>", ""},
      {"platform/sdl/Window.cpp", "#include <SDL2/SDL.h>", ""},
      {"vehicle/Car.cpp", "#include \"platform/physics/RigidBody.h\"", ""},
      {"vehicle/Car.cpp", "#include \"Car.h\"", ""},
      {"vehicle/Car.cpp", "#include <vector>", ""},
      {"vehicle/Car.cpp", "// #include <btBulletDynamicsCommon.h> in a comment", ""},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty tree; the file of the case before would otherwise add its own
    // line to the result.
    fs::remove_all(root_);
    // The planted text goes on the second line, so a line count that never moved past 1 would be
    // noticed.
    write(c.file, "// first line\n" + std::string(c.line) + "\n");
    // The temporary folder stands in for src itself, and messages begin with "src/" whatever the
    // real folder is called.
    const auto found = crossings(root_, rules_);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(found.empty()) << c.file << ": " << c.line << "\n" << joined(found);
      continue;
    }
    // Exactly one message is wanted: a line reported twice, or a harmless line reported too, fails
    // just like a missed one.
    ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.line << "\n" << joined(found);
    // Two beginnings are accepted, because the message about a folder that is no layer names the
    // file without a line.
    const bool lineNamed = found[0].rfind("src/" + std::string(c.file) + ":2: ", 0) == 0 ||
                           found[0].rfind("src/" + std::string(c.file) + ": ", 0) == 0;
    EXPECT_TRUE(lineNamed) << found[0];
    EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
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
