/*
 * Drives scenes of objects through loading, starting, per-frame hooks and teardown, with one call
 * to frame advancing time and running the phases in a fixed order. Behaviours enter through
 * activate, which gives them slots in the live, update and fixed-step lists, and leave through
 * forget, which blanks those slots so that a loop in progress keeps its indexes; compactLists
 * closes the gaps later. Calls to destroy and loadScene are queued and take effect at the end of
 * the frame, destruction first. Lifecycle hooks and backend calls run inside guards that log what
 * they throw. A second, permanent scene holds the survivors, which searches visit after the
 * current scene.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <exception>

#include "platform/Log.h"

namespace platform {

// Both generators derive from the one seed, so a run can be repeated; the xor gives the second a
// different seed, so the two do not produce the same sequence.
Engine::Engine(Log& log, SettingsStore& settings, std::uint32_t seed)
    : log_(log),
      settings_(settings),
      random_(seed),
      effectsRandom_(seed ^ 0x9e3779b9u),
      survivors_(std::make_unique<Scene>(*this, "survivors")) {
  // The survivors never pass through startScene, which sets this flag for a loaded scene, so it is
  // set here.
  survivors_->started_ = true;
}

Engine::~Engine() {
  // End the scenes with their hooks, so behaviours let go of what they hold.
  if (scene_) {
    // The current scene ends before the survivors, so its teardown hooks can still find them. It
    // stays in scene_ until its hooks have run.
    endScene(*scene_);
    scene_.reset();
  }
  endScene(*survivors_);
  routines_.clear();
}

// Adding the same service twice has no effect. Only the pointer is kept, so a service must be
// removed before it is freed.
void Engine::addFrameService(FrameService& service) {
  if (std::find(frameServices_.begin(), frameServices_.end(), &service) == frameServices_.end())
    frameServices_.push_back(&service);
}

void Engine::removeFrameService(FrameService& service) {
  frameServices_.erase(std::remove(frameServices_.begin(), frameServices_.end(), &service), frameServices_.end());
}

void Engine::setTimeScale(float scale) {
  // A scale of 0 stops game time, and with it fixed steps and delayed calls, while unscaledTime
  // goes on and onUpdate still runs.
  time_.timeScale = scale < 0 ? 0 : scale;
}

float Engine::randomValue() {
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_);
}
float Engine::randomRange(float min, float max) {
  // Bounds given in the wrong order are swapped, so (5, 2) draws from the same range as (2, 5).
  if (max < min) std::swap(min, max);
  return min + (max - min) * std::generate_canonical<float, 24>(random_);
}
int Engine::randomRange(int min, int maxExclusive) {
  // An empty range gives min and draws nothing from the generator; the distribution below needs a
  // lower bound no greater than its upper one. With 2 and 5 the result is 2, 3 or 4.
  if (maxExclusive <= min) return min;
  return std::uniform_int_distribution<int>(min, maxExclusive - 1)(random_);
}

namespace {
// Calls into a backend (input phase, physics, renderer); what it throws is
// logged, so the frame goes on.
template <class Fn>
void guardedBackend(Log& log, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log.error(std::string(what) + " failed: " + e.what());
  } catch (...) {
    log.error(std::string(what) + " failed");
  }
}
}  // namespace

// A null why means that what was thrown is not a std::exception and carries no text, so the line
// ends after "failed".
void Engine::logHookFailure(const Behaviour& b, const char* what, const char* why) {
  std::string line = std::string(b.className()) + " " + what + " failed";
  if (why) line += std::string(": ") + why;
  log_.error(line);
}

// ---------------------------------------------------------------- scenes

void Engine::registerScene(std::string name, SceneBuilder builder) {
  // Registering a name again replaces its builder; a scene already built from the old one is not
  // touched.
  builders_[std::move(name)] = std::move(builder);
}

bool Engine::hasScene(std::string_view name) const {
  return builders_.find(name) != builders_.end();
}

std::vector<std::string> Engine::sceneNames() const {
  std::vector<std::string> names;
  for (const auto& [name, builder] : builders_) names.push_back(name);
  return names;
}

std::string Engine::sceneName() const {
  return scene_ ? scene_->name() : std::string();
}

// Only the last valid request of a frame counts, since each overwrites the one before. An unknown
// name is logged and leaves an earlier request standing.
void Engine::loadScene(std::string_view name) {
  if (!hasScene(name)) {
    log_.error("there is no scene named \"" + std::string(name) + "\"");
    return;
  }
  pendingScene_ = std::string(name);
  hasPendingScene_ = true;
}

bool Engine::loadSceneNow(std::string_view name) {
  if (!hasScene(name)) {
    log_.error("there is no scene named \"" + std::string(name) + "\"");
    return false;
  }
  applySceneLoad(std::string(name));
  return true;
}

void Engine::endScene(Scene& scene) {
  // Last root first, until none is left: a teardown hook may add a root (an
  // object spawned on destroy), and that one must end with the scene too.
  while (!scene.roots().empty()) destroyNow(*scene.roots().back());
}

void Engine::applySceneLoad(const std::string& name) {
  if (scene_) {
    endScene(*scene_);
    scene_.reset();
  }
  // Closes the gaps the old scene's behaviours left in the lists before the new ones are added.
  compactLists();
  log_.platform("scene " + name);
  // The scene is in place before its builder runs, so lookups through the engine already see what
  // has been built.
  scene_ = std::make_unique<Scene>(*this, name);
  try {
    // A builder that throws does not undo the load: the objects it made so far stay and are
    // started below.
    builders_.at(name)(*scene_);
  } catch (const std::exception& e) {
    log_.error("building scene " + name + " failed: " + e.what());
  } catch (...) {
    log_.error("building scene " + name + " failed");
  }
  startScene(*scene_);
  if (renderer_) guardedBackend(log_, "readying the scene", [&] { renderer_->sceneStarted(); });
}

void Engine::startScene(Scene& scene) {
  // Copies the builder asked to keep while a kept one already exists go
  // without any hook.
  for (auto& h : droppedAtStart_)
    if (SceneObject* o = h.get()) dropSilently(*o);
  droppedAtStart_.clear();
  // Objects kept while the scene was built join the survivors now, before any
  // hook runs; they start after the scene's own objects.
  for (auto& h : survivorsToStart_)
    if (SceneObject* o = h.get(); o && !o->parent() && &o->scene() == &scene)
      if (auto owned = scene.detach(*o)) survivors_->adopt(std::move(owned));

  // Set before the first hook, so that from here on keepAcrossLoads moves a root at once instead
  // of queueing it in survivorsToStart_.
  scene.started_ = true;
  // The roots the scene was built with: a hook may move a root to the
  // survivors (keepAcrossLoads from onCreate) or add roots, which must not
  // make the walk skip one.
  std::vector<Handle<SceneObject>> roots;
  // Handles rather than pointers, because a hook may free a root that the walk has not reached
  // yet; its handle then gives null.
  for (const auto& r : scene.roots()) roots.emplace_back(r.get());
  for (auto& h : roots)
    if (SceneObject* o = h.get(); o && o->activeSelf()) o->propagateActivation(true);
  for (auto& h : survivorsToStart_)
    if (SceneObject* o = h.get(); o && o->activeSelf()) o->propagateActivation(true);
  survivorsToStart_.clear();
}

void Engine::dropSilently(SceneObject& object) {
  // Never started: no hook, but calls and routines asked for during the build end.
  std::function<void(SceneObject&)> endAll = [&](SceneObject& o) {
    for (const auto& c : o.components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        // Set first, so that schedule, startRoutine and activate refuse this behaviour from now
        // on.
        b->destroying_ = true;
        cancel(*b, {});
        stopAllRoutines(*b);
      }
    for (const auto& child : o.children()) endAll(*child);
  };
  endAll(object);
  removeFromHierarchy(object);
}

// A key stays in the map after its object is gone, but the handle is then no longer alive, so the
// key is free for the next object.
bool Engine::hasSurvivor(const std::string& key) const {
  auto it = uniqueSurvivors_.find(key);
  return it != uniqueSurvivors_.end() && it->second.alive();
}

bool Engine::keepAcrossLoads(SceneObject& root, const std::string& uniqueKey) {
  if (root.parent()) {
    log_.error("only a root object can outlive scene loads: " + root.path());
    return false;
  }
  // Returning before the key check keeps a survivor that asks again with its own key from being
  // taken for a second copy. A new key passed here is not recorded.
  if (root.survivor_) return true;
  Scene& from = root.scene();
  if (!uniqueKey.empty()) {
    if (hasSurvivor(uniqueKey)) {
      // One copy only. A copy that has not started yet goes without any hook
      // when its scene starts; until then the builder may still use it.
      if (from.started())
        destroy(root);
      else
        droppedAtStart_.emplace_back(&root);
      return false;
    }
    // Recorded even while the scene is still being built, so a second copy made by the same
    // builder is already recognised.
    uniqueSurvivors_[uniqueKey] = Handle<SceneObject>(&root);
  }
  root.survivor_ = true;
  if (!from.started()) {
    // Kept while its scene is being built: it moves, and starts, with that
    // scene (components the builder adds later get no hook before then).
    survivorsToStart_.emplace_back(&root);
    return true;
  }
  // Detaching hands over ownership without destroying anything; null means the scene did not give
  // the object up, and nothing is moved.
  auto owned = from.detach(root);
  if (!owned) return false;
  survivors_->adopt(std::move(owned));
  return true;
}

// ---------------------------------------------------------------- objects

void Engine::destroy(SceneObject& object) {
  // One entry per object, however often destroy is called in a frame. The entry is a handle
  // because the object may be freed earlier with its parent: if the parent is queued first, the
  // child's handle is null by its turn and is skipped.
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  pendingDestroy_.emplace_back(&object);
}

void Engine::destroyNow(SceneObject& object) {
  // Hooks first, depth first, then free the subtree.
  std::function<void(SceneObject&)> endAll = [&](SceneObject& o) {
    // Indexes, with the size read anew each time, because a hook may add components or children
    // and so invalidate iterators. An object's own components are torn down before those of its
    // children.
    for (std::size_t i = 0; i < o.components().size(); ++i)
      if (auto* b = dynamic_cast<Behaviour*>(o.components()[i].get())) teardown(*b);
    for (std::size_t i = 0; i < o.childCount(); ++i) endAll(*o.child(i));
  };
  endAll(object);
  removeFromHierarchy(object);
}

void Engine::removeFromHierarchy(SceneObject& object) {
  if (SceneObject* parent = object.parent()) {
    auto& siblings = parent->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &object; });
    if (it != siblings.end()) {
      // The subtree is held in a local until its entry is erased, so it is freed only when the
      // parent's list is whole again.
      auto owned = std::move(*it);
      siblings.erase(it);
    }
  } else {
    auto owned = object.scene().detach(object);
  }
  // Makes the next hierarchyOrder call number the objects again.
  hierarchyChanged();
}

void Engine::forEachObject(const std::function<void(SceneObject&)>& fn) const {
  if (scene_) scene_->forEach(fn);
  survivors_->forEach(fn);
}

// fn returns true to stop. The object walk itself cannot be broken off, so after a match the
// remaining objects are still visited but skipped at once.
void Engine::forEachBehaviourUntil(const std::function<bool(Behaviour&)>& fn) const {
  bool done = false;
  forEachObject([&](SceneObject& o) {
    if (done) return;
    for (const auto& c : o.components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && fn(*b)) {
        done = true;
        return;
      }
  });
}

std::vector<SceneObject*> Engine::findObjects(std::string_view pathOrName) const {
  std::vector<SceneObject*> found;
  // A slash makes the text a path, which gives at most one object, and the survivors are tried
  // only if the current scene has no match. A plain name collects matches from both, active or
  // not.
  if (pathOrName.find('/') != std::string_view::npos) {
    if (scene_)
      if (SceneObject* o = scene_->find(pathOrName)) found.push_back(o);
    if (found.empty())
      if (SceneObject* o = survivors_->find(pathOrName)) found.push_back(o);
    return found;
  }
  forEachObject([&](SceneObject& o) {
    if (o.name() == pathOrName) found.push_back(&o);
  });
  return found;
}

std::vector<SceneObject*> Engine::findActiveByTag(std::string_view tag) const {
  std::vector<SceneObject*> found;
  forEachObject([&](SceneObject& o) {
    if (o.tag() == tag && o.activeInHierarchy()) found.push_back(&o);
  });
  return found;
}

SceneObject* Engine::findActiveWithTag(std::string_view tag) const {
  auto all = findActiveByTag(tag);
  return all.empty() ? nullptr : all.front();
}

Behaviour* Engine::findFirstByClass(std::string_view className, bool includeInactive) const {
  Behaviour* found = nullptr;
  forEachBehaviourUntil([&](Behaviour& b) {
    if (b.className() == className && (includeInactive || b.object().activeInHierarchy())) found = &b;
    return found != nullptr;
  });
  return found;
}

LiveList& Engine::makeLiveList(std::size_t id, bool (*isMember)(const Behaviour&)) const {
  // The list is created before it is filled; from then on activate and forget keep it up to date.
  // Components that are not live now are left out, as activate adds them when they become live.
  LiveList& list = liveLists_.create(id, isMember);
  forEachObject([&](SceneObject& o) {
    for (const auto& c : o.components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->live_ && isMember(*b)) list.add(*b);
  });
  return list;
}

namespace {
// Numbers a parent before its children, starting from 1: a root with children A and B, where A has
// a child C, gives root 1, A 2, C 3, B 4.
void numberSubtree(SceneObject& o, std::uint64_t& next) {
  o.hierarchyOrder_ = ++next;
  for (const auto& child : o.children()) numberSubtree(*child, next);
}
}  // namespace

std::uint64_t Engine::hierarchyOrder() const {
  // The numbered version starts at 0 and the hierarchy version at 1, so the first call always
  // numbers. Later calls cost nothing until hierarchyChanged raises the version.
  if (numberedVersion_ != hierarchyVersion_) {
    std::uint64_t next = 0;
    if (scene_)
      for (const auto& root : scene_->roots()) numberSubtree(*root, next);
    for (const auto& root : survivors_->roots()) numberSubtree(*root, next);
    numberedVersion_ = hierarchyVersion_;
  }
  return hierarchyVersion_;
}

void Engine::setInBackground(bool background) {
  if (background == background_) return;
  background_ = background;
  log_.platform(background ? "background" : "foreground");
  // Behaviours that become live meanwhile are left out: they start in the new state.
  const std::size_t n = live_.size();
  // The null check passes over behaviours that an earlier hook in this loop has disabled or
  // destroyed, as forget blanks their slots.
  for (std::size_t i = 0; i < n; ++i)
    if (Behaviour* b = live_[i]) guarded(*b, "onAppBackground", [&] { b->onAppBackground(background); });
}

// Only raises a flag, which is never lowered here; repeated requests log nothing more.
void Engine::requestQuit() {
  if (!quitRequested_) log_.platform("quit");
  quitRequested_ = true;
}

// ---------------------------------------------------------------- lifecycle

void Engine::activate(Behaviour& b) {
  if (b.destroying_) return;
  // onCreate runs once, even for a disabled behaviour. The flag is set before the hook, so an
  // activation from inside onCreate does not run it again.
  if (!b.created_) {
    b.created_ = true;
    guarded(b, "onCreate", [&] { b.onCreate(); });
  }
  // Checked after onCreate because that hook may have disabled or destroyed the behaviour,
  // deactivated its object, or already made it live through a nested activation.
  if (!b.enabled() || b.live_ || b.destroying_ || !b.object().activeInHierarchy()) return;
  b.live_ = true;
  b.liveSlot_ = live_.size();
  live_.push_back(&b);
  // Only classes that have a per-frame hook enter its list, so the frame loops do not visit the
  // others.
  const FrameHooks hooks = b.frameHooks();
  if (hooks.update) {
    b.updateSlot_ = updating_.size();
    updating_.push_back(&b);
  }
  if (hooks.fixedStep) {
    b.fixedStepSlot_ = fixedStepping_.size();
    fixedStepping_.push_back(&b);
  }
  liveLists_.add(b);
  guarded(b, "onEnable", [&] { b.onEnable(); });
  // onStart waits for runPendingStarts. A behaviour disabled before then is skipped there and
  // queued again when it is next enabled.
  if (!b.started_) pendingStart_.emplace_back(&b);
}

void Engine::deactivate(Behaviour& b) {
  if (!b.live_) return;
  // Out of the lists before onDisable, so a nested deactivation from the hook returns at once and
  // the hook runs once per onEnable.
  forget(b);
  guarded(b, "onDisable", [&] { b.onDisable(); });
}

void Engine::forget(Behaviour& b) {
  b.live_ = false;
  // The slot must still hold this behaviour before it is blanked. It becomes null rather than
  // being erased, since erasing would shift the entries under a loop that is running.
  if (b.liveSlot_ < live_.size() && live_[b.liveSlot_] == &b) live_[b.liveSlot_] = nullptr;
  if (b.updateSlot_ < updating_.size() && updating_[b.updateSlot_] == &b) updating_[b.updateSlot_] = nullptr;
  if (b.fixedStepSlot_ < fixedStepping_.size() && fixedStepping_[b.fixedStepSlot_] == &b)
    fixedStepping_[b.fixedStepSlot_] = nullptr;
  b.updateSlot_ = b.fixedStepSlot_ = Behaviour::kNoSlot;
  liveHoles_ = true;
  liveLists_.remove(b);
}

void Engine::onObjectDeactivated(Behaviour& b) {
  // This does nothing for a behaviour that is already disabled, yet such a behaviour may still own
  // routines, so they are stopped separately.
  deactivate(b);
  // Routines end with their object's activity (not with the behaviour's enabled flag).
  stopAllRoutines(b);
}

void Engine::teardown(Behaviour& b) {
  if (b.destroying_) return;
  deactivate(b);
  // Set after onDisable and before onDestroy, so onDestroy can no longer schedule calls, start
  // routines or become live again. Whatever onDisable scheduled is cancelled below.
  b.destroying_ = true;
  // A behaviour that never had onCreate gets no onDestroy either.
  if (b.created_) guarded(b, "onDestroy", [&] { b.onDestroy(); });
  cancel(b, {});
  stopAllRoutines(b);
}

// ---------------------------------------------------------------- delayed calls

void Engine::schedule(Behaviour& b, std::string_view handler, double delay, double interval) {
  if (b.destroying_) return;
  // Checked when the call is requested, so a wrong name is reported at once and not when the call
  // falls due.
  if (!b.hasHandler(handler)) {
    log_.error(std::string(b.className()) + " has no handler " + std::string(handler) + " to call later");
    return;
  }
  // Due times are in game time: a delay of 2.5 asked for at 10 falls due at 12.5, later in real
  // time if the time scale is below 1. A negative delay counts as 0.
  calls_.schedule(b, handler, time_.time + std::max(0.0, delay), interval);
}

void Engine::cancel(const Behaviour& b, std::string_view handler) {
  calls_.cancel(b, handler);
}

bool Engine::isScheduled(const Behaviour& b, std::string_view handler) const {
  return calls_.isScheduled(b, handler);
}

std::size_t Engine::delayedCallCount() const {
  return calls_.count();
}

std::size_t Engine::updatingCount() const {
  return static_cast<std::size_t>(std::count_if(updating_.begin(), updating_.end(), [](auto* b) { return b; }));
}
std::size_t Engine::fixedSteppingCount() const {
  return static_cast<std::size_t>(
      std::count_if(fixedStepping_.begin(), fixedStepping_.end(), [](auto* b) { return b; }));
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::startRoutine(Behaviour& owner, Routine routine) {
  if (!routine.valid()) return {};
  // Only the object has to be active; a disabled behaviour may start a routine.
  if (owner.destroying_ || !owner.object().activeInHierarchy()) {
    log_.error("routine of " + std::string(owner.className()) + " not started: " + owner.object().path() +
               " is inactive");
    return {};
  }
  return routines_.start(owner, std::move(routine));
}

void Engine::stopRoutine(const Behaviour& owner, RoutineHandle handle) {
  routines_.stop(owner, handle);
}

void Engine::stopAllRoutines(const Behaviour& owner) {
  routines_.stopAll(owner);
}

bool Engine::routineRunning(RoutineHandle handle) const {
  return routines_.running(handle);
}

std::size_t Engine::routineCount() const {
  return routines_.count();
}

// ---------------------------------------------------------------- the frame

void Engine::runPendingStarts() {
  // Starts asked for by other starts run in the same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i].get();
    // Skips entries whose behaviour is gone, has started through an earlier entry, or is no longer
    // live. The same behaviour can be queued twice if it was disabled and enabled again before its
    // start.
    if (!b || b->started_ || !b->live_) continue;
    b->started_ = true;
    guarded(*b, "onStart", [&] { b->onStart(); });
  }
  pendingStart_.clear();
}

void Engine::runFixedSteps() {
  // Time that does not fill a step is carried over: with a step of 0.02, a frame of 0.05 runs two
  // steps and leaves 0.01, so the next frame of 0.05 runs three.
  fixedAccumulator_ += time_.deltaTime;
  const double step = time_.fixedDeltaTime;
  // The small tolerance keeps a rounding error from pushing a step that is due into the next
  // frame. The step must be above 0 or this loop would not end.
  while (fixedAccumulator_ + 1e-9 >= step) {
    fixedAccumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    // Behaviours that a hook adds during the loop lie beyond this count and are not called in this
    // step.
    const std::size_t n = fixedStepping_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Behaviour* b = fixedStepping_[i];
      if (b && b->started_) guarded(*b, "onFixedStep", [&] { b->onFixedStep(); });
    }
    if (physics_) {
      guardedBackend(log_, "physics step", [&] { physics_->step(time_.fixedDeltaTime); });
      // Contact hooks run from here; one that throws must not end the frame.
      guardedBackend(log_, "contact dispatch", [&] { physics_->dispatchContacts(); });
    }
    // Reached even when a hook or the physics throws, since the guards above swallow it; otherwise
    // the flag would stay set for the rest of the frame.
    time_.inFixedStep = false;
  }
}

void Engine::runUpdates() {
  const std::size_t n = updating_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = updating_[i];
    // A behaviour that became live after this frame's runPendingStarts has not had onStart yet, so
    // its first onUpdate comes in a later frame.
    if (b && b->started_) guarded(*b, "onUpdate", [&] { b->onUpdate(); });
  }
}

// Entries move here, so this must not run while a loop walks the lists by index; frame calls it
// last.
void Engine::compactLists() {
  if (liveHoles_) {
    std::size_t out = 0;
    for (Behaviour* b : live_)
      if (b) {
        // The slot follows the entry, or forget could no longer find it: in A, null, C the entry C
        // moves from slot 2 to slot 1. The order is kept.
        b->liveSlot_ = out;
        live_[out++] = b;
      }
    live_.resize(out);
    // The member pointer selects which slot field belongs to the list being closed up.
    auto compactHooked = [](std::vector<Behaviour*>& list, std::size_t Behaviour::*slot) {
      std::size_t kept = 0;
      for (Behaviour* b : list)
        if (b) {
          b->*slot = kept;
          list[kept++] = b;
        }
      list.resize(kept);
    };
    compactHooked(updating_, &Behaviour::updateSlot_);
    compactHooked(fixedStepping_, &Behaviour::fixedStepSlot_);
    liveHoles_ = false;
  }
  routines_.compact();
}

void Engine::frame(float unscaledDt) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 along with negative
  // values.
  if (!(unscaledDt >= 0)) unscaledDt = 0;
  ++time_.frameCount;
  time_.unscaledDeltaTime = unscaledDt;
  time_.unscaledTime += unscaledDt;
  // The cap applies after scaling: with a scale of 2 and a cap of 0.1, a frame of 0.08 advances
  // game time by 0.1, not 0.16. It also limits how many fixed steps a slow frame can cause.
  // Unscaled time is not capped.
  time_.deltaTime = std::min(unscaledDt * time_.timeScale, time_.maximumDeltaTime);
  time_.time += time_.deltaTime;

  input_.beginFrame(unscaledDt);
  if (inputPhase_) guardedBackend(log_, "input phase", [&] { inputPhase_->process(); });
  // The size is read each time, so a service added by another's beginFrame is told in the same
  // frame.
  for (std::size_t i = 0; i < frameServices_.size(); ++i)
    guardedBackend(log_, "frame service", [&] { frameServices_[i]->beginFrame(time_); });
  mainThread_.drain(log_);
  runPendingStarts();
  runFixedSteps();
  runUpdates();
  calls_.runDue(time_.time);
  routines_.runDue(false);
  if (renderer_) guardedBackend(log_, "rendering", [&] { renderer_->render(); });
  routines_.runDue(true);

  // An onDestroy may destroy more objects: they go in this same pass (taken
  // in batches, since the hooks append to the list).
  while (!pendingDestroy_.empty()) {
    std::vector<Handle<SceneObject>> batch;
    batch.swap(pendingDestroy_);
    for (auto& h : batch)
      if (SceneObject* o = h.get()) destroyNow(*o);
  }
  if (hasPendingScene_) {
    // Cleared before the load, so a request made by a hook or builder during it stays pending
    // until the end of the next frame.
    hasPendingScene_ = false;
    applySceneLoad(pendingScene_);
  }
  compactLists();
}

}  // namespace platform
