#include "content/LevelHud.h"

#include <string>

#include "content/HudIcons.h"
#include "content/Sounds.h"
#include "content/UiKit.h"
#include "level/Pause.h"
#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/ActiveSwitch.h"
#include "platform/ui/Ui.h"
#include "promo/ShareImage.h"

namespace content {

using platform::SceneObject;
using platform::Vec2;

namespace {

// A HUD label's backing: outlined, so it stands out on a night sky as on a day one.
SceneObject& chip(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
  SceneObject& c = makeImage(parent, std::move(name), palette::chip);
  c.get<platform::Image>()->sprite = "pill outline";
  c.get<platform::Image>()->raycastTarget = false;
  place(c, anchor, position, size);
  return c;
}

// A big centred message with a dark band behind it, hidden until shown.
SceneObject& message(SceneObject& canvas, std::string name, std::string title, std::string subtitle, glm::vec4 color) {
  // The object is an empty frame that carries the visible parts, so activating it shows band and
  // texts together. The band is created first and therefore lies behind the texts.
  SceneObject& m = canvas.createChild(std::move(name));
  place(m, {0.5f, 0.56f}, {0, 0}, {1280, 200});
  SceneObject& band = makeImage(m, "Band", palette::shade);
  band.get<platform::Image>()->raycastTarget = false;
  stretch(band);
  makeLabel(m, "Title", std::move(title), 76, color, {0.5f, 0.5f}, {0, 24}, {1200, 100});
  makeLabel(m, "Subtitle", std::move(subtitle), 28, palette::sand, {0.5f, 0.5f}, {0, -52}, {1200, 44});
  m.setActive(false);
  return m;
}

// The countdown top centre, the checkpoint and health counts under it, and
// the progress along the course under those.
void addCounters(SceneObject& canvas, LevelHud& hud) {
  SceneObject& timerChip = chip(canvas, "TimerChip", {0.5f, 1}, {0, -52}, {220, 72});
  hud.timer = &makeLabel(timerChip, "timer", "02:40", 44, palette::sand, {0.5f, 0.5f}, {0, 0}, {220, 72});
  // Compact: the counters go under the top row of buttons.
  placeCompact(timerChip, {0.5f, 1}, {0, -98}, {170, 60});
  rectOf(hud.timer->object()).stretchCompact(Vec2(0), Vec2(1));
  SceneObject& checks = chip(canvas, "CheckpointChip", {0.5f, 1}, {-100, -122}, {180, 50});
  makeLabel(checks, "Icon", "\xE2\x9A\x91", 26, palette::gold, {0, 0.5f}, {30, 0}, {40, 50});
  hud.RemainCk = &makeLabel(checks, "RemainCk", "0", 28, palette::sand, {0.5f, 0.5f}, {-10, 0}, {44, 50});
  makeLabel(checks, "Slash", "/", 28, palette::mist, {0.5f, 0.5f}, {16, 0}, {20, 50});
  hud.TotalCk = &makeLabel(checks, "TotalCk", "0", 28, palette::sand, {0.5f, 0.5f}, {42, 0}, {44, 50});
  placeCompact(checks, {0.5f, 1}, {-80, -152}, {150, 44});
  SceneObject& health = chip(canvas, "HealthChip", {0.5f, 1}, {100, -122}, {180, 50});
  placeCompact(health, {0.5f, 1}, {80, -152}, {150, 44});
  makeLabel(health, "Icon", "\xE2\x99\xA5", 28, palette::red, {0, 0.5f}, {30, 0}, {40, 50});
  hud.Healthtxt = &makeLabel(health, "Healthtxt", "100", 28, palette::sand, {0.5f, 0.5f}, {14, 0}, {100, 50});

  // The course from start to finish: a track, its fill, and a flag at the end.
  SceneObject& track = chip(canvas, "ProgressTrack", {0.5f, 1}, {0, -172}, {420, 26});
  placeCompact(track, {0.5f, 1}, {0, -190}, {300, 22});
  SceneObject& fill = makeImage(track, "ProgressBar", palette::gold);
  auto* bar = fill.get<platform::Image>();
  bar->sprite = "pill";
  bar->raycastTarget = false;
  bar->fillMethod = platform::Image::FillMethod::Horizontal;
  bar->setFillAmount(0);
  stretch(fill, 5);
  hud.ProgressBar = bar;
  SceneObject& flag = makeImage(track, "FinishFlag", palette::sand);
  flag.get<platform::Image>()->sprite = "circle outline";
  flag.get<platform::Image>()->raycastTarget = false;
  place(flag, {1, 0.5f}, {0, 0}, {30, 30});
  makeLabel(flag, "Icon", "\xE2\x9A\x91", 18, palette::night, {0.5f, 0.5f}, {0, 0}, {30, 30});

  // The speed, bottom centre between the steering and the pedals.
  SceneObject& speedChip = chip(canvas, "SpeedChip", {0.5f, 0}, {-58, 64}, {220, 76});
  hud.Speedometer = &makeLabel(speedChip, "Speedometer", "0 km/h", 40, palette::sand, {0.5f, 0.5f}, {0, 0}, {220, 76});
  placeCompact(speedChip, {0.5f, 0}, {-20, 30}, {150, 60});
  rectOf(hud.Speedometer->object()).stretchCompact(Vec2(0), Vec2(1));
}

// The level number, pause and the control scheme down the left, under the
// camera button; returns the pause button.
platform::Button& addPauseAndControlButtons(SceneObject& canvas, Pause& controller, LevelHud& hud) {
  platform::Button& pause =
      makeButton(canvas, "PauseBtn", "", {0, 1}, {152, -56}, {84, 64}, palette::slate).bind(controller, "PauseBtn");
  icons::pause(pause.object(), 30, palette::sand);
  placeCompact(pause.object(), {0, 1}, {108, -32}, {68, 64});
  SceneObject& level = chip(canvas, "LevelChip", {0, 1}, {104, -128}, {180, 48});
  placeCompact(level, {0, 1}, {75, -100}, {150, 40});
  hud.LevelTxt = &makeLabel(level, "LevelTxt", "LEVEL 0", 26, palette::gold, {0.5f, 0.5f}, {0, 0}, {180, 48});
  platform::Button& control = makeButton(canvas, "ControlBtn", "", {0, 1}, {104, -196}, {180, 64}, palette::slate)
                                  .bind(controller, "ControlGameply");
  placeCompact(control.object(), {0, 1}, {226, -32}, {150, 64});
  makeLabel(control.object(), "Caption", "CONTROLS", 15, palette::mist, {0.5f, 0.5f}, {0, 14}, {180, 22});
  hud.SchemeTxt =
      &makeLabel(control.object(), "SchemeTxt", "ARROWS", 24, palette::sand, {0.5f, 0.5f}, {0, -10}, {180, 30});
  hud.ControlBtn = &control;
  return pause;
}

// The messages of a level's end.
void addEndMessages(SceneObject& canvas, LevelHud& hud) {
  hud.WinTxt = &message(canvas, "WinTxt", "FINISH!", "Level complete", palette::gold);
  hud.FailTxt = &message(canvas, "FailTxt", "LEVEL FAILED", "Off the course, or too many hits", palette::red);
  hud.TimesText = &message(canvas, "TimesText", "TIME'S UP!", "The clock ran out", palette::red);
}

// The start banner of every level after the first one's instructions.
void addStartBanner(SceneObject& canvas, LevelHud& hud) {
  SceneObject& counter = canvas.createChild("CounterPanel");
  place(counter, {0.5f, 0.62f}, {0, 0}, {640, 120});
  SceneObject& counterBand = makeImage(counter, "Band", palette::chip);
  counterBand.get<platform::Image>()->sprite = "rounded";
  counterBand.get<platform::Image>()->raycastTarget = false;
  stretch(counterBand);
  makeLabel(counter, "Title", "GO!", 60, palette::gold, {0.5f, 0.5f}, {0, 14}, {600, 70});
  makeLabel(counter, "Subtitle", "Reach the finish before the clock runs out", 24, palette::sand, {0.5f, 0.5f},
            {0, -36}, {600, 36});
  counter.add<platform::ActiveSwitch>().hideAfter = 2.5f;
  counter.setActive(false);
  hud.CounterPanel = &counter;
}

// The first run's instructions over a see-through shade.
void addInstructions(SceneObject& menus, LevelHud& hud) {
  SceneObject& transparent = menus.createChild("TransparentPanel");
  stretch(transparent);
  makePanel(transparent, "Shade", palette::shade);
  transparent.add<platform::ActiveSwitch>();
  transparent.setActive(false);
  hud.TransparentPanel = &transparent;

  SceneObject& instructions = menus.createChild("InstructionPanel");
  stretch(instructions);
  SceneObject& help = makeCard(instructions, {760, 480});
  placeCompact(help, {0.5f, 0.5f}, {0, 0}, {660, 296});
  placeCompact(makeLabel(help, "Title", "HOW TO DRIVE", 48, palette::gold, {0.5f, 1}, {0, -60}, {700, 64}).object(),
               {0.5f, 1}, {0, -34}, {600, 56});
  const char* lines[] = {
      "GAS and BRAKE on the right, REV to back up.",
      "Steer with the arrows on the left.",
      "Drive through the checkpoints to the finish",
      "before the clock runs out. Obstacles cost health;",
      "leaving the course ends the run.",
  };
  for (int i = 0; i < 5; ++i)
    placeCompact(makeLabel(help, "Line" + std::to_string(i), lines[i], 26, palette::sand, {0.5f, 1},
                           {0, -130.0f - 40.0f * i}, {700, 36})
                     .object(),
                 {0.5f, 1}, {0, -84.0f - 30.0f * i}, {620, 30});
  auto& instructionSwitch = instructions.add<platform::ActiveSwitch>();
  auto& transparentSwitch = *transparent.get<platform::ActiveSwitch>();
  placeCompact(makeButton(help, "GotItBtn", "LET'S GO", {0.5f, 0}, {0, 64}, {260, 72}, palette::orange)
                   .bind(instructionSwitch, "Hide")
                   .bind(transparentSwitch, "Hide")
                   .object(),
               {0.5f, 0}, {0, 40}, {240, 64});
  instructions.setActive(false);
  hud.InstructionPanel = &instructions;
}

// The pause menu, with sharing the same way as from the result screen;
// returns the switch that shows and hides it.
platform::ActiveSwitch& addPauseMenu(SceneObject& canvas, Pause& controller, LevelHud& hud) {
  SceneObject& pause = canvas.createChild("PauseSetting");
  stretch(pause);
  makePanel(pause, "Shade", palette::shade);
  // Compact: a wider, shorter card with the buttons two by two.
  SceneObject& menu = makeCard(pause, {520, 520});
  placeCompact(menu, {0.5f, 0.5f}, {0, 0}, {560, 290});
  placeCompact(makeLabel(menu, "Title", "PAUSED", 52, palette::sand, {0.5f, 1}, {0, -64}, {480, 70}).object(),
               {0.5f, 1}, {0, -40}, {300, 64});
  auto& pauseSwitch = pause.add<platform::ActiveSwitch>();
  placeCompact(makeButton(menu, "ResumeBtn", "RESUME", {0.5f, 1}, {0, -160}, {380, 70}, palette::green)
                   .bind(controller, "ResumeBtn")
                   .bind(pauseSwitch, "Hide")
                   .object(),
               {0.5f, 1}, {-132, -120}, {250, 68});
  placeCompact(makeButton(menu, "RestartBtn", "RESTART", {0.5f, 1}, {0, -246}, {380, 70}, palette::orange)
                   .bind(controller, "RestartBtn")
                   .object(),
               {0.5f, 1}, {132, -120}, {250, 68});
  placeCompact(makeButton(menu, "RestartTwoBtn", "QUICK RESTART", {0.5f, 1}, {0, -332}, {380, 70}, palette::slate)
                   .bind(controller, "RestartTwoBtn")
                   .object(),
               {0.5f, 1}, {-132, -204}, {250, 68});
  placeCompact(makeButton(menu, "MenuBtn", "MAIN MENU", {0.5f, 1}, {0, -418}, {380, 70}, palette::slate)
                   .bind(controller, "MenuBtn")
                   .object(),
               {0.5f, 1}, {132, -204}, {250, 68});
  auto& share = pause.add<ShareImage>();
  // On a touch screen the button is at least the touch size tall: its top
  // stays inside the card.
  platform::Button& shareButton =
      makeButton(menu, "ShareBtn", "SHARE", {1, 1}, {-70, -40}, {110, 48}, palette::slate, 20)
          .bind(share, "takeScreenShotAndShare");
  placeCompact(shareButton.object(), {1, 1}, {-70, -44}, {110, 64});
  share.promos = &addPromoBanner(canvas);
  pause.setActive(false);
  hud.PauseSetting = &pause;
  return pauseSwitch;
}

// The loading overlay: a canvas of its own above the HUD and its panels
// (the pause menu aside), shown while enabled.
void addLoadingOverlay(platform::Scene& scene, LevelHud& hud) {
  SceneObject& loading = makeCanvas(scene, "LoadingPanl", 50);
  makePanel(loading, "Shade", palette::night);
  makeLabel(loading, "Text", "Loading...", 40, palette::sand, {0.5f, 0.5f}, {0, 0}, {600, 60});
  hud.LoadingPanl = loading.get<platform::Canvas>();
  hud.LoadingPanl->setEnabled(false);
}

// The music and the checkpoint chime.
void addLevelSounds(platform::Scene& scene, const SoundBank& sounds, LevelHud& hud) {
  SceneObject& music = scene.create("backgrndMusic");
  hud.backgrndMusic = &music.add<platform::AudioSource>();
  hud.backgrndMusic->clip = sounds.backgroundMusic;
  hud.backgrndMusic->loop = true;
  hud.backgrndMusic->playOnAwake = true;
  hud.backgrndMusic->volume = 0.45f;
  SceneObject& chime = scene.create("CubeAud");
  hud.CubeAud = &chime.add<platform::AudioSource>();
  hud.CubeAud->clip = sounds.checkpointChime;
}

}  // namespace

LevelHud buildLevelHud(platform::Scene& scene, Pause& controller, const SoundBank& sounds) {
  LevelHud hud;
  SceneObject& canvas = makeCanvas(scene, "Hud", 5);
  addCounters(canvas, hud);
  platform::Button& pauseButton = addPauseAndControlButtons(canvas, controller, hud);
  hud.PauseBtn = &pauseButton;
  addEndMessages(canvas, hud);
  addStartBanner(canvas, hud);

  // The panels that cover the driving panel too: a canvas of their own above it.
  SceneObject& menus = makeCanvas(scene, "Menus", 20);
  addInstructions(menus, hud);
  // The pause menu sits above the loading overlay: the back key pauses while
  // the overlay is up too, and Resume stays within reach.
  SceneObject& pauseCanvas = makeCanvas(scene, "PauseMenu", 60);
  pauseButton.bind(addPauseMenu(pauseCanvas, controller, hud), "Show");

  addLoadingOverlay(scene, hud);
  addLevelSounds(scene, sounds, hud);
  return hud;
}

}  // namespace content
