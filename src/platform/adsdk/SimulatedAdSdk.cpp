/*
 * Plays an ad network in two halves. Loads and shows start on the main thread, which copies what
 * the request needs into a job; on the worker, Network decides the outcome and posts it back to
 * the main thread's queue, where State updates its records and calls the game's handlers.
 * beginFrame() drives this by moving the worker's clock on. The halves refer to an ad by its id,
 * so a late post about an ad that has gone finds no entry and does nothing.
 */
#include "platform/adsdk/SimulatedAdSdk.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/adsdk/TestAdOverlay.h"

namespace platform::adsdk {

// The State below holds routes and ad cores, so their types have a name
// outside this unit.
namespace simulated_ad_sdk {

// A guard that never pointed at anything (as opposed to one whose owner is gone).
bool isEmptyGuard(const std::weak_ptr<const void>& guard) {
  // expired() is true for an empty guard and for one whose owner is gone. owner_before compares
  // ownership instead, and an expired guard still differs from an empty one there.
  const std::weak_ptr<const void> none;
  return !guard.owner_before(none) && !none.owner_before(guard);
}

const char* formatName(AdFormat format) {
  return format == AdFormat::Rewarded ? "rewarded" : "interstitial";
}

// Where the reports about one ad go: its id, and the guard they are posted under.
struct Route {
  std::uint64_t id = 0;
  std::weak_ptr<const void> guard;
  // Kept beside the guard because an empty guard looks expired, and its reports must still be
  // delivered.
  bool guarded = false;
};

Route routeOf(std::uint64_t id, std::weak_ptr<const void> guard) {
  const bool guarded = !isEmptyGuard(guard);
  return {id, std::move(guard), guarded};
}

// What one ad is on the main thread.
struct AdCore {
  std::uint64_t id = 0;
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  // Weak, so an ad the game still holds does not keep the simulator's state alive. Once that is
  // gone, a show does nothing.
  std::weak_ptr<SimulatedAdSdk::State> sdk;
  bool loaded = false;
  bool shown = false;
  // Read by the worker as well, which then posts nothing more about the ad.
  std::shared_ptr<std::atomic<bool>> destroyed = std::make_shared<std::atomic<bool>>(false);
  // The guard for events, set with the handlers; the one given to the load covers the load
  // completion alone.
  std::weak_ptr<const void> guard;
  bool guarded = false;
  Ad::ClosedHandler closed;
  Ad::FailedToOpenHandler failedToOpen;
  RewardedAd::RewardHandler rewarded;
};

enum class Event { Closed, FailedToOpen, Reward };

}  // namespace simulated_ad_sdk

using namespace simulated_ad_sdk;

// The simulator's state. Everything but `network` belongs to the main thread;
// `network` is the worker's, touched only by the jobs it runs.
class SimulatedAdSdk::State {
 public:
  State(Engine& engine, SimulatedAdSdkOptions options) : engine(engine), options(std::move(options)) {}

  // The test network on the worker: decides each outcome and posts it.
  struct Network {
    AdWorker* worker = nullptr;
    MainThreadQueue* queue = nullptr;
    State* state = nullptr;
    std::weak_ptr<State> weakState;
    std::uint64_t onScreen = 0;  // the ad on screen, 0 none

    // Bookkeeping on the main thread, for as long as the simulator lives.
    void toSdk(std::function<void(State&)> fn) const {
      // The state itself is the guard here, which is why the raw pointer can be used without a
      // lock.
      queue->post(std::weak_ptr<const void>(weakState), [s = state, fn = std::move(fn)] { fn(*s); });
    }
    // A report to the game, under its guard.
    void toGame(const Route& route, std::function<void(State&)> fn) const {
      // The guard passed to the queue is the game's, which says nothing about the simulator's
      // life, so the work checks for the state itself.
      MainThreadQueue::Work work = [w = weakState, fn = std::move(fn)] {
        if (auto s = w.lock()) fn(*s);
      };
      if (route.guarded)
        queue->post(route.guard, std::move(work));
      else
        queue->post(std::move(work));
    }
    void event(const Route& route, Event kind, AdError error = {}, Reward reward = {}) const {
      toGame(route, [id = route.id, kind, error, reward](State& s) { s.deliverEvent(id, kind, error, reward); });
    }

    void complete(const Route& route, Fill fill, const std::atomic<bool>& destroyed) const {
      const std::uint64_t id = route.id;
      if (!destroyed) {
        std::optional<AdError> error;
        // Fill::Null leaves both the ad and the error out, the "neither" case of a load
        // completion.
        if (fill == Fill::No) error = AdError{errors::kNoFill, errors::kNoFillText};
        toGame(route, [id, withAd = fill == Fill::Yes, error](State& s) { s.deliverLoad(id, withAd, error); });
      }
      // Under an expired guard the completion never runs: the request goes here.
      toSdk([id](State& s) { s.pending.erase(id); });
    }

    struct Show {
      Route route;
      AdFormat format = AdFormat::Interstitial;
      std::string adUnitId;
      std::optional<AdError> refusal;
      SlotSettings settings;
      bool selfClosing = true;
    };
    void show(const Show& show, double now) {
      const std::uint64_t id = show.route.id;
      // A refusal was decided on the main thread but is reported from here, so the game hears of
      // it in a later service phase and not inside its own show call.
      if (show.refusal) return event(show.route, Event::FailedToOpen, *show.refusal);
      if (onScreen)
        return event(show.route, Event::FailedToOpen, {errors::kAnotherShowing, errors::kAnotherShowingText});
      if (!show.settings.showOk)
        return event(show.route, Event::FailedToOpen, {errors::kShowFailed, errors::kShowFailedText});
      onScreen = id;
      const bool rewarded = show.format == AdFormat::Rewarded;
      // With a show at 100 s and close = 3, a self-closing ad ends at 103. One the player closes
      // ends at 105 if rewarded, when its reward is due, and at 100 if interstitial, since it can
      // be closed at once.
      const double ends = show.selfClosing ? now + show.settings.close : now + (rewarded ? kRewardSeconds : 0);
      toSdk([route = show.route, format = show.format, unit = show.adUnitId, now, ends](State& s) {
        s.opened(route, format, unit, now, ends);
      });
      if (show.selfClosing) {
        std::optional<Reward> reward;
        if (rewarded) reward = show.settings.reward;
        // The ad's id is the tag, so close() can cancel this timer if the ad is closed sooner.
        worker->schedule(ends, id, [this, route = show.route, reward](double) { close(route, reward); });
      } else if (rewarded) {
        // Here the reward comes while the ad stays up; earned() then lets the player close it.
        worker->schedule(ends, id, [this, route = show.route, reward = show.settings.reward](double) {
          event(route, Event::Reward, {}, reward);
          toSdk([id = route.id](State& s) { s.earned(id); });
        });
      }
    }
    void close(const Route& route, const std::optional<Reward>& reward) {
      // Ignores a close for an ad that has already left the screen, such as a second request after
      // the first took effect.
      if (onScreen != route.id) return;
      onScreen = 0;
      // A rewarded ad closed 2 s into its 5 loses its pending reward here; a self-closing ad loses
      // its pending close.
      worker->cancel(route.id);
      // The reward is posted ahead of the closed event.
      if (reward) event(route, Event::Reward, {}, *reward);
      toSdk([id = route.id](State& s) { s.closed(id); });
      event(route, Event::Closed);
    }
  };

  // --- main thread
  const SlotSettings& settingsFor(const std::string& adUnitId) const {
    auto it = options.adUnits.find(adUnitId);
    return it == options.adUnits.end() ? options.settings.unassigned : options.settings.of(it->second);
  }

  void load(std::shared_ptr<Ad> ad, AdCore& core, std::weak_ptr<const void> guard,
            std::function<void(bool, std::optional<AdError>)> deliver) {
    // The known entry is weak and lasts as long as the ad. The pending entry owns the ad, so it
    // survives until its load is answered even though the game has no pointer to it yet.
    known[core.id] = {ad, &core};
    pending[core.id] = {std::move(ad), &core, std::move(deliver)};
    const SlotSettings& s = settingsFor(core.adUnitId);
    // Counted from the request: asked for at 10 s with latency 1, the load is due at 11 s. The
    // fill is copied below for the same reason, so later changes to the settings leave this load
    // alone.
    const double due = engine.time().unscaledTime + s.latency;
    network.worker->submit([net = &network, route = routeOf(core.id, std::move(guard)), fill = s.fill, due,
                            destroyed = core.destroyed](double) {
      // Ad ids start at 1, so tag 0 keeps load completions out of reach of the cancel in close().
      net->worker->schedule(due, 0, [net, route, fill, destroyed](double) { net->complete(route, fill, *destroyed); });
    });
  }

  void deliverLoad(std::uint64_t id, bool withAd, std::optional<AdError> error) {
    auto it = pending.find(id);
    if (it == pending.end()) return;
    // Taken out of the map before the handler runs, because the handler may start another load and
    // change the map.
    Pending p = std::move(it->second);
    pending.erase(it);
    if (withAd) {
      // Checked again here, since the ad may have been destroyed after the worker posted this.
      if (*p.core->destroyed) return;  // a destroyed ad reports nothing
      p.core->loaded = true;
    }
    if (p.deliver) p.deliver(withAd, std::move(error));
  }

  void show(AdCore& ad) {
    Network::Show show;
    show.route = routeOf(ad.id, ad.guard);
    show.format = ad.format;
    show.adUnitId = ad.adUnitId;
    // shown is set when the show is asked for, so a second call in the same frame is refused. It
    // is not reset if the network then fails to open the ad: one accepted show uses the ad up.
    if (*ad.destroyed || !ad.loaded)
      show.refusal = AdError{errors::kNotReady, errors::kNotReadyText};
    else if (ad.shown)
      show.refusal = AdError{errors::kAlreadyShown, errors::kAlreadyShownText};
    else
      ad.shown = true;
    show.settings = settingsFor(ad.adUnitId);
    show.selfClosing = options.selfClosing;
    network.worker->submit([net = &network, show](double now) { net->show(show, now); });
  }

  void deliverEvent(std::uint64_t id, Event kind, const AdError& error, const Reward& reward) {
    auto it = known.find(id);
    if (it == known.end()) return;
    // The core lives inside the ad. This reference keeps both alive if the handler drops the
    // game's last pointer.
    const std::shared_ptr<Ad> alive = it->second.ad.lock();
    AdCore& ad = *it->second.core;
    // The post went out under the guard held at show time; this also tests the current one, which
    // setEventHandlers() may have replaced since.
    if (!alive || *ad.destroyed || (ad.guarded && ad.guard.expired())) return;
    // Copies: a handler may replace the handlers or let go of the ad.
    if (kind == Event::Closed) {
      if (auto fn = ad.closed) fn();
    } else if (kind == Event::FailedToOpen) {
      if (auto fn = ad.failedToOpen) fn(error);
    } else if (auto fn = ad.rewarded) {
      fn(reward);
    }
  }

  // --- the test ad on screen
  // The ad is on screen even when the game has let go of it meanwhile: the
  // test ad still goes up and comes down, only its reports go nowhere.
  void opened(const Route& route, AdFormat format, const std::string& adUnitId, double now, double ends) {
    takeOverlayDown();
    TestAdOverlay& overlay = TestAdOverlay::build(engine.survivors(), format, adUnitId);
    // Holds the state weakly and the ad by id, so a tap on an outdated overlay does not close a
    // newer ad.
    overlay.onClose = [w = self, id = route.id] {
      if (auto s = w.lock()) s->requestClose(id);
    };
    screen = OnScreen{route, format, adUnitId, ends, false, false, &overlay.object(), &overlay};
    // A rewarded ad that the player closes stays locked until earned() opens it.
    overlay.setClosable(options.selfClosing || format == AdFormat::Interstitial);
    updateCountdown(now);
    engine.log().platform(std::string("ad shown ") + formatName(format) + " unit " + adUnitId);
  }
  void earned(std::uint64_t id) {
    if (!screen || screen->route.id != id) return;
    screen->earned = true;
    if (TestAdOverlay* o = screen->overlay.get()) o->setClosable(true);
    updateCountdown(engine.time().unscaledTime);
  }
  void closed(std::uint64_t id) {
    if (!screen || screen->route.id != id) return;
    engine.log().platform(std::string("ad closed ") + formatName(screen->format) + " unit " + screen->adUnitId);
    takeOverlayDown();
  }
  void requestClose(std::uint64_t id) {
    if (!screen || screen->route.id != id || screen->closeAsked) return;
    // Further taps are ignored while the worker has yet to answer. No reward is passed: an ad
    // closed this way has either reported it through its own timer or not earned it.
    screen->closeAsked = true;
    network.worker->submit([net = &network, route = screen->route](double) { net->close(route, std::nullopt); });
  }
  void updateCountdown(double now) {
    if (!screen) return;
    TestAdOverlay* overlay = screen->overlay.get();
    if (!overlay) return;
    // Rounds up: with 2.6 s left it shows 3. Taking off the tolerance keeps a remainder a hair
    // above 2 from showing as 3, and the lower bound of 0 covers a frame that runs past the end.
    const int left = std::max(0, static_cast<int>(std::ceil(screen->ends - now - kDueTolerance)));
    if (options.selfClosing)
      overlay->setCountdown("Closes in " + std::to_string(left) + " s");
    else if (screen->format == AdFormat::Rewarded)
      overlay->setCountdown(screen->earned ? "Reward earned" : "Reward in " + std::to_string(left) + " s");
  }
  void takeOverlayDown() {
    if (screen) {
      // Cleared first, so the overlay cannot ask for a close during the rest of the frame.
      if (TestAdOverlay* o = screen->overlay.get()) o->onClose = nullptr;
      // Hidden at once (no more taps or drawing), gone at the end of the frame.
      if (SceneObject* root = screen->root.get()) {
        root->setActive(false);
        engine.destroy(*root);
      }
    }
    screen.reset();
  }

  struct Known {
    std::weak_ptr<Ad> ad;
    AdCore* core = nullptr;
  };
  struct Pending {
    std::shared_ptr<Ad> ad;
    AdCore* core = nullptr;
    std::function<void(bool, std::optional<AdError>)> deliver;
  };
  struct OnScreen {
    Route route;
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    double ends = 0;  // self-closing: when it closes; else when the close button wakes
    bool earned = false;
    bool closeAsked = false;
    Handle<SceneObject> root;
    Handle<TestAdOverlay> overlay;
  };

  Engine& engine;
  SimulatedAdSdkOptions options;
  // Handed to overlays and ads as a weak reference; a shared one would keep the state alive
  // through itself.
  std::weak_ptr<State> self;
  std::uint64_t requests = 0;
  // Ordered by id, which is request order; ads() relies on that.
  std::map<std::uint64_t, Known> known;
  std::map<std::uint64_t, Pending> pending;
  std::optional<OnScreen> screen;
  Network network;
};

namespace {

template <class Base>
class SimulatedAd : public Base {
 public:
  // State keeps a raw pointer to core_, so an ad must not be copied or moved once it is registered
  // by load().
  explicit SimulatedAd(AdCore core) : core_(std::move(core)) {}
  ~SimulatedAd() override {
    if (auto s = core_.sdk.lock()) s->known.erase(core_.id);
  }
  const std::string& adUnitId() const override { return core_.adUnitId; }
  // Also true while a different ad covers the game; the network turns that show down when it gets
  // to it.
  bool canShowAd() const override { return core_.loaded && !*core_.destroyed && !core_.shown; }
  std::string responseInfo() const override {
    if (!core_.loaded) return {};
    return "test network, unit " + core_.adUnitId + ", request " + std::to_string(core_.id);
  }
  // Sets just the shared flag, which jobs on the worker hold too. The entry in known stays until
  // the destructor.
  void destroy() override { *core_.destroyed = true; }
  void setEventHandlers(std::weak_ptr<const void> guard, Ad::ClosedHandler closed,
                        Ad::FailedToOpenHandler failedToOpen) override {
    core_.guarded = !isEmptyGuard(guard);
    core_.guard = std::move(guard);
    core_.closed = std::move(closed);
    core_.failedToOpen = std::move(failedToOpen);
  }
  AdCore& core() { return core_; }

 protected:
  void showNow() {
    if (auto s = core_.sdk.lock()) s->show(core_);
  }
  AdCore core_;
};

class SimulatedInterstitial final : public SimulatedAd<InterstitialAd> {
 public:
  using SimulatedAd::SimulatedAd;
  void show() override { showNow(); }
};

class SimulatedRewarded final : public SimulatedAd<RewardedAd> {
 public:
  using SimulatedAd::SimulatedAd;
  void show(RewardHandler onReward) override {
    // Stored only when the show will be accepted, so a refused second show cannot replace the
    // handler that the first is still to call.
    if (core_.loaded && !core_.shown && !*core_.destroyed) core_.rewarded = std::move(onReward);
    showNow();
  }
};

}  // namespace

SimulatedAdSdk::SimulatedAdSdk(Engine& engine, SimulatedAdSdkOptions options)
    : engine_(engine), state_(std::make_shared<State>(engine, std::move(options))) {
  // Possible only after make_shared has returned. Both this and the network must be set before the
  // first job is submitted.
  state_->self = state_;
  state_->network = {&worker_, &engine.mainThread(), state_.get(), state_, 0};
  engine.addFrameService(*this);
  engine.provide<AdSdk>(this);
}

SimulatedAdSdk::~SimulatedAdSdk() {
  engine_.removeFrameService(*this);
  // Leaves the service alone if another AdSdk has been provided in the meantime.
  if (engine_.service<AdSdk>() == this) engine_.provide<AdSdk>(nullptr);
  state_->takeOverlayDown();
}

template <class AdType, class Done>
static void loadAd(SimulatedAdSdk::State& state, const std::string& adUnitId, AdFormat format,
                   std::weak_ptr<const void> guard, Done done) {
  AdCore core;
  // Incremented before use, so 0 stays free to mean that no ad is on screen.
  core.id = ++state.requests;
  core.format = format;
  core.adUnitId = adUnitId;
  core.sdk = state.self;
  auto ad = std::make_shared<AdType>(std::move(core));
  // Holds the ad with its concrete type, which the completion needs. When the load brings no ad,
  // the completion gets null and this reference goes with the pending entry.
  state.load(ad, ad->core(), std::move(guard), [ad, done = std::move(done)](bool withAd, std::optional<AdError> e) {
    if (done) done(withAd ? ad : nullptr, std::move(e));
  });
}

void SimulatedAdSdk::loadInterstitial(const std::string& adUnitId, const AdRequest&, std::weak_ptr<const void> guard,
                                      InterstitialLoaded done) {
  loadAd<SimulatedInterstitial>(*state_, adUnitId, AdFormat::Interstitial, std::move(guard), std::move(done));
}

void SimulatedAdSdk::loadRewarded(const std::string& adUnitId, const AdRequest&, std::weak_ptr<const void> guard,
                                  RewardedLoaded done) {
  loadAd<SimulatedRewarded>(*state_, adUnitId, AdFormat::Rewarded, std::move(guard), std::move(done));
}

void SimulatedAdSdk::beginFrame(const Time& time) {
  // Blocks until the worker is idle. An ad opened in this turn gets its first countdown from
  // opened(); the call below serves one that is already up.
  worker_.advance(time.unscaledTime);
  state_->updateCountdown(time.unscaledTime);
}

const AdSettings& SimulatedAdSdk::settings() const {
  return state_->options.settings;
}

void SimulatedAdSdk::setSettings(const AdSettings& settings) {
  state_->options.settings = settings;
}

std::optional<std::string> SimulatedAdSdk::configureItems(const std::vector<std::string>& items,
                                                          std::optional<AdSlot> slot) {
  return applyAdItems(state_->options.settings, items, slot);
}

std::optional<std::string> SimulatedAdSdk::configure(std::string_view list) {
  return applyAdList(state_->options.settings, list);
}

void SimulatedAdSdk::assignAdUnit(const std::string& adUnitId, AdSlot slot) {
  state_->options.adUnits[adUnitId] = slot;
}

std::optional<AdSlot> SimulatedAdSdk::slotOf(std::string_view adUnitId) const {
  // The map's std::less<> allows the lookup by string_view without building a string.
  auto it = state_->options.adUnits.find(adUnitId);
  if (it == state_->options.adUnits.end()) return std::nullopt;
  return it->second;
}

bool SimulatedAdSdk::selfClosing() const {
  return state_->options.selfClosing;
}

void SimulatedAdSdk::setSelfClosing(bool selfClosing) {
  state_->options.selfClosing = selfClosing;
}

bool SimulatedAdSdk::closeShown() {
  if (!state_->screen) return false;
  // Returns true for a repeated call as well; requestClose() drops the repeat.
  state_->requestClose(state_->screen->route.id);
  return true;
}

bool SimulatedAdSdk::adOnScreen() const {
  // Follows the main thread's record, so it changes when the worker's post runs and not when the
  // show or close is asked for.
  return state_->screen.has_value();
}

std::vector<std::shared_ptr<Ad>> SimulatedAdSdk::ads() const {
  std::vector<std::shared_ptr<Ad>> out;
  for (const auto& [id, k] : state_->known)
    if (auto ad = k.ad.lock()) out.push_back(std::move(ad));
  return out;
}

}  // namespace platform::adsdk
