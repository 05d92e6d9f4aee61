#include "platform/Engine.h"

#include <algorithm>
#include <exception>

#include "platform/Log.h"

namespace platform {

Engine::Engine(Log& log, SettingsStore& settings, std::uint32_t seed)
    : log_(log), settings_(settings), random_(seed), survivors_(std::make_unique<Scene>(*this, "survivors")) {
  survivors_->started_ = true;
}

Engine::~Engine() {
  // End the scenes with their hooks, so behaviours let go of what they hold.
  if (scene_) {
    endScene(*scene_);
    scene_.reset();
  }
  endScene(*survivors_);
  for (auto& r : routines_)
    if (r && r->handle) r->handle.destroy();
  routines_.clear();
}

void Engine::setTimeScale(float scale) {
  time_.timeScale = scale < 0 ? 0 : scale;
}

float Engine::randomValue() {
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_);
}
float Engine::randomRange(float min, float max) {
  if (max < min) std::swap(min, max);
  return min + (max - min) * std::generate_canonical<float, 24>(random_);
}
int Engine::randomRange(int min, int maxExclusive) {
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

void Engine::logHookFailure(const Behaviour& b, const char* what, const char* why) {
  std::string line = std::string(b.className()) + " " + what + " failed";
  if (why) line += std::string(": ") + why;
  log_.error(line);
}

// ---------------------------------------------------------------- scenes

void Engine::registerScene(std::string name, SceneBuilder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool Engine::hasScene(std::string_view name) const {
  return builders_.find(name) != builders_.end();
}

std::string Engine::sceneName() const {
  return scene_ ? scene_->name() : std::string();
}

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
  compactLists();
  log_.platform("scene " + name);
  scene_ = std::make_unique<Scene>(*this, name);
  try {
    builders_.at(name)(*scene_);
  } catch (const std::exception& e) {
    log_.error("building scene " + name + " failed: " + e.what());
  } catch (...) {
    log_.error("building scene " + name + " failed");
  }
  startScene(*scene_);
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

  scene.started_ = true;
  // The roots the scene was built with: a hook may move a root to the
  // survivors (keepAcrossLoads from onCreate) or add roots, which must not
  // make the walk skip one.
  std::vector<Handle<SceneObject>> roots;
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
        b->destroying_ = true;
        cancel(*b, {});
        stopAllRoutines(*b);
      }
    for (const auto& child : o.children()) endAll(*child);
  };
  endAll(object);
  removeFromHierarchy(object);
}

bool Engine::hasSurvivor(const std::string& key) const {
  auto it = uniqueSurvivors_.find(key);
  return it != uniqueSurvivors_.end() && it->second.alive();
}

bool Engine::keepAcrossLoads(SceneObject& root, const std::string& uniqueKey) {
  if (root.parent()) {
    log_.error("only a root object can outlive scene loads: " + root.path());
    return false;
  }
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
    uniqueSurvivors_[uniqueKey] = Handle<SceneObject>(&root);
  }
  root.survivor_ = true;
  if (!from.started()) {
    // Kept while its scene is being built: it moves, and starts, with that
    // scene (components the builder adds later get no hook before then).
    survivorsToStart_.emplace_back(&root);
    return true;
  }
  auto owned = from.detach(root);
  if (!owned) return false;
  survivors_->adopt(std::move(owned));
  return true;
}

// ---------------------------------------------------------------- objects

void Engine::destroy(SceneObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  pendingDestroy_.emplace_back(&object);
}

void Engine::destroyNow(SceneObject& object) {
  // Hooks first, depth first, then free the subtree.
  std::function<void(SceneObject&)> endAll = [&](SceneObject& o) {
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
      auto owned = std::move(*it);
      siblings.erase(it);
    }
  } else {
    auto owned = object.scene().detach(object);
  }
}

void Engine::forEachObject(const std::function<void(SceneObject&)>& fn) const {
  if (scene_) scene_->forEach(fn);
  survivors_->forEach(fn);
}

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

void Engine::requestQuit() {
  if (!quitRequested_) log_.platform("quit");
  quitRequested_ = true;
}

// ---------------------------------------------------------------- lifecycle

void Engine::activate(Behaviour& b) {
  if (b.destroying_) return;
  if (!b.created_) {
    b.created_ = true;
    guarded(b, "onCreate", [&] { b.onCreate(); });
  }
  if (!b.enabled() || b.live_ || b.destroying_ || !b.object().activeInHierarchy()) return;
  b.live_ = true;
  b.liveSlot_ = live_.size();
  live_.push_back(&b);
  guarded(b, "onEnable", [&] { b.onEnable(); });
  if (!b.started_) pendingStart_.emplace_back(&b);
}

void Engine::deactivate(Behaviour& b) {
  if (!b.live_) return;
  b.live_ = false;
  if (b.liveSlot_ < live_.size() && live_[b.liveSlot_] == &b) live_[b.liveSlot_] = nullptr;
  liveHoles_ = true;
  guarded(b, "onDisable", [&] { b.onDisable(); });
}

void Engine::onObjectDeactivated(Behaviour& b) {
  deactivate(b);
  // Routines end with their object's activity (not with the behaviour's enabled flag).
  stopAllRoutines(b);
}

void Engine::teardown(Behaviour& b) {
  if (b.destroying_) return;
  deactivate(b);
  b.destroying_ = true;
  if (b.created_) guarded(b, "onDestroy", [&] { b.onDestroy(); });
  cancel(b, {});
  stopAllRoutines(b);
}

// ---------------------------------------------------------------- delayed calls

void Engine::schedule(Behaviour& b, std::string_view handler, double delay, double interval) {
  if (b.destroying_) return;
  if (!b.hasHandler(handler)) {
    log_.error(std::string(b.className()) + " has no handler " + std::string(handler) + " to call later");
    return;
  }
  calls_.push_back({&b, std::string(handler), time_.time + std::max(0.0, delay), interval, ++callSeq_});
}

void Engine::cancel(const Behaviour& b, std::string_view handler) {
  for (auto& c : calls_)
    if (c.target == &b && (handler.empty() || c.handler == handler)) c.cancelled = true;
}

bool Engine::isScheduled(const Behaviour& b, std::string_view handler) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const DelayedCall& c) {
    return !c.cancelled && c.target == &b && (handler.empty() || c.handler == handler);
  });
}

std::size_t Engine::delayedCallCount() const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return !c.cancelled; }));
}

void Engine::runDelayedCalls() {
  // The calls due now, earliest first (ties in the order they were asked for);
  // calls asked for while these run wait for the next frame.
  struct Due {
    double due;
    std::uint64_t seq;
  };
  std::vector<Due> due;
  const std::uint64_t lastSeq = callSeq_;
  for (const auto& c : calls_)
    if (!c.cancelled && c.due <= time_.time && c.seq <= lastSeq) due.push_back({c.due, c.seq});
  if (due.empty()) return;
  std::sort(due.begin(), due.end(),
            [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (const Due& d : due) {
    // Look the call up again: an earlier handler may have cancelled it (and
    // calls_ may have grown). calls_ stays in the order of seq (appended with
    // a rising seq, erased in place), so a binary search finds it.
    auto it = std::lower_bound(calls_.begin(), calls_.end(), d.seq,
                               [](const DelayedCall& c, std::uint64_t seq) { return c.seq < seq; });
    if (it != calls_.end() && it->seq != d.seq) it = calls_.end();
    if (it == calls_.end() || it->cancelled) continue;
    Behaviour* target = it->target;
    const std::string handler = it->handler;
    if (it->interval > 0)
      it->due += it->interval;
    else
      it->cancelled = true;
    target->callHandler(handler);
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return c.cancelled; }),
               calls_.end());
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::startRoutine(Behaviour& owner, Routine routine) {
  if (!routine.valid()) return {};
  if (owner.destroying_ || !owner.object().activeInHierarchy()) {
    log_.error("routine of " + std::string(owner.className()) + " not started: " + owner.object().path() +
               " is inactive");
    return {};
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = ++routineSeq_;
  entry->owner = &owner;
  entry->handle = routine.release();
  RoutineEntry& ref = *entry;
  routines_.push_back(std::move(entry));
  const RoutineHandle handle{ref.id};
  resume(ref);  // the first step runs at once
  return handle;
}

void Engine::resume(RoutineEntry& entry) {
  entry.running = true;
  entry.handle.promise().wait = Wait{};
  entry.handle.resume();
  entry.running = false;
  auto& promise = entry.handle.promise();
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      log_.error("routine of " + std::string(entry.owner->className()) + " failed: " + e.what());
    } catch (...) {
      log_.error("routine of " + std::string(entry.owner->className()) + " failed");
    }
    finishRoutine(entry);
    return;
  }
  if (entry.handle.done() || entry.stopRequested) {
    finishRoutine(entry);
    return;
  }
  Wait& w = promise.wait;
  w.frame = time_.frameCount;
  if (w.kind == Wait::Kind::Seconds) w.until = time_.time + w.seconds;
}

void Engine::finishRoutine(RoutineEntry& entry) {
  if (entry.finished) return;
  entry.finished = true;
  if (entry.handle) entry.handle.destroy();
  entry.handle = {};
  routineHoles_ = true;
}

void Engine::stopRoutine(const Behaviour& owner, RoutineHandle handle) {
  for (auto& r : routines_) {
    if (!r || r->finished || r->id != handle.id || r->owner != &owner) continue;
    if (r->running)
      r->stopRequested = true;  // stopped from inside itself: ends at its next wait
    else
      finishRoutine(*r);
  }
}

void Engine::stopAllRoutines(const Behaviour& owner) {
  for (auto& r : routines_) {
    if (!r || r->finished || r->owner != &owner) continue;
    if (r->running)
      r->stopRequested = true;
    else
      finishRoutine(*r);
  }
}

bool Engine::routineRunning(RoutineHandle handle) const {
  return std::any_of(routines_.begin(), routines_.end(),
                     [&](const auto& r) { return r && !r->finished && r->id == handle.id; });
}

std::size_t Engine::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& r) { return r && !r->finished; }));
}

void Engine::runRoutines(bool endOfFrame) {
  const std::size_t n = routines_.size();  // routines started now wait for a later pass
  for (std::size_t i = 0; i < n; ++i) {
    RoutineEntry* r = routines_[i].get();
    if (!r || r->finished || r->running) continue;
    const Wait& w = r->handle.promise().wait;
    bool due = false;
    if (endOfFrame) {
      due = w.kind == Wait::Kind::EndOfFrame;
    } else if (w.frame < time_.frameCount) {  // never in the frame that yielded
      switch (w.kind) {
        case Wait::Kind::None:
        case Wait::Kind::NextFrame:
          due = true;
          break;
        case Wait::Kind::Seconds:
          due = time_.time >= w.until;
          break;
        case Wait::Kind::Async:
          due = !w.operation || w.operation->isDone();
          break;
        case Wait::Kind::Routine:
          due = !routineRunning(RoutineHandle{w.routineId});
          break;
        case Wait::Kind::EndOfFrame:
          break;
      }
    }
    if (due) resume(*r);
  }
}

// ---------------------------------------------------------------- the frame

void Engine::runPendingStarts() {
  // Starts asked for by other starts run in the same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i].get();
    if (!b || b->started_ || !b->live_) continue;
    b->started_ = true;
    guarded(*b, "onStart", [&] { b->onStart(); });
  }
  pendingStart_.clear();
}

void Engine::runFixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  const double step = time_.fixedDeltaTime;
  while (fixedAccumulator_ + 1e-9 >= step) {
    fixedAccumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    const std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Behaviour* b = live_[i];
      if (b && b->started_) guarded(*b, "onFixedStep", [&] { b->onFixedStep(); });
    }
    if (physics_) {
      guardedBackend(log_, "physics step", [&] { physics_->step(time_.fixedDeltaTime); });
      // Contact hooks run from here; one that throws must not end the frame.
      guardedBackend(log_, "contact dispatch", [&] { physics_->dispatchContacts(); });
    }
    time_.inFixedStep = false;
  }
}

void Engine::runUpdates() {
  const std::size_t n = live_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = live_[i];
    if (b && b->started_) guarded(*b, "onUpdate", [&] { b->onUpdate(); });
  }
}

void Engine::compactLists() {
  if (liveHoles_) {
    std::size_t out = 0;
    for (Behaviour* b : live_)
      if (b) {
        b->liveSlot_ = out;
        live_[out++] = b;
      }
    live_.resize(out);
    liveHoles_ = false;
  }
  if (routineHoles_) {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r || r->finished; }),
                    routines_.end());
    routineHoles_ = false;
  }
}

void Engine::frame(float unscaledDt) {
  if (!(unscaledDt >= 0)) unscaledDt = 0;
  ++time_.frameCount;
  time_.unscaledDeltaTime = unscaledDt;
  time_.unscaledTime += unscaledDt;
  time_.deltaTime = std::min(unscaledDt * time_.timeScale, time_.maximumDeltaTime);
  time_.time += time_.deltaTime;

  input_.beginFrame(unscaledDt);
  if (inputPhase_) guardedBackend(log_, "input phase", [&] { inputPhase_->process(); });
  runPendingStarts();
  runFixedSteps();
  runUpdates();
  runDelayedCalls();
  runRoutines(false);
  if (renderer_) guardedBackend(log_, "rendering", [&] { renderer_->render(); });
  runRoutines(true);

  // An onDestroy may destroy more objects: they go in this same pass (taken
  // in batches, since the hooks append to the list).
  while (!pendingDestroy_.empty()) {
    std::vector<Handle<SceneObject>> batch;
    batch.swap(pendingDestroy_);
    for (auto& h : batch)
      if (SceneObject* o = h.get()) destroyNow(*o);
  }
  if (hasPendingScene_) {
    hasPendingScene_ = false;
    applySceneLoad(pendingScene_);
  }
  compactLists();
}

}  // namespace platform
