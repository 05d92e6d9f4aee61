#include "content/MenuPages.h"

#include <algorithm>
#include <string>

#include "content/MenuParts.h"
#include "content/UiKit.h"
#include "platform/SceneObject.h"
#include "platform/ui/ActiveSwitch.h"
#include "platform/ui/ScrollView.h"
#include "promo/Demo.h"
#include "promo/RateUs.h"
#include "screens/LanguageChoice.h"
#include "screens/MenuScreen.h"
#include "screens/ScrollHandleFit.h"
#include "screens/VideoAdsScript.h"
#include "state/Catalogue.h"

namespace content::menuscene {

using platform::SceneObject;
using platform::Vec2;

void buildMainPage(SceneObject& page, MenuScreen& menu, VideoAdsScript& offer, const Pages& pages) {
  // A dark band on the left keeps the buttons readable over the garage.
  SceneObject& band = makeImage(page, "Band", {palette::night.r, palette::night.g, palette::night.b, 0.72f});
  band.get<platform::Image>()->raycastTarget = false;
  // The band spans the page's height and, past the safe area, the screen's.
  rectOf(band).stretch({0, 0}, {0, 1}, {0, 0}, {460, 0});
  rectOf(band).stretchCompact({0, 0}, {0, 1}, {0, 0}, {340, 0});
  rectOf(band).bleed = true;
  SceneObject& title = makeText(page, "Title", "OFF-ROAD", 78, palette::sand);
  place(title, {0, 1}, {230, -92}, {440, 100});
  placeCompact(title, {0, 1}, {165, -38}, {330, 76});
  compactFontSize(title, 66);
  SceneObject& accent = makeImage(page, "Accent", palette::orange);
  accent.get<platform::Image>()->sprite = "pill";
  accent.get<platform::Image>()->raycastTarget = false;
  place(accent, {0, 1}, {230, -150}, {140, 7});
  placeCompact(accent, {0, 1}, {165, -80}, {120, 6});
  SceneObject& tagline =
      makeText(page, "Tagline", "Five trucks \xC2\xB7 " + std::to_string(catalogue::kLevelCount) + " courses", 24,
               palette::mist);
  place(tagline, {0, 1}, {230, -184}, {440, 36});
  leaveOutWhenCompact(tagline);

  // Compact: PLAY and GARAGE over SETTINGS and QUIT side by side, from the bottom left.
  SceneObject& play =
      makeButton(page, "PlayBtn", "\xE2\x96\xB6  PLAY", {0, 0.5f}, {230, 40}, {360, 100}, palette::orange, 44)
          .bind(*pages.levels, "Show")
          .bind(*pages.menu, "Hide")
          .object();
  placeCompact(play, {0, 0}, {165, 188}, {330, 84});
  SceneObject& garage = makeButton(page, "GarageBtn", "GARAGE", {0, 0.5f}, {230, -80}, {360, 76}, palette::slate, 30)
                            .bind(*pages.garage, "Show")
                            .bind(*pages.menu, "Hide")
                            .object();
  placeCompact(garage, {0, 0}, {165, 104}, {330, 64});
  SceneObject& settings =
      makeButton(page, "SettingsBtn", "SETTINGS", {0, 0.5f}, {230, -172}, {360, 76}, palette::slate, 30)
          .bind(*pages.settings, "Show")
          .bind(*pages.menu, "Hide")
          .object();
  placeCompact(settings, {0, 0}, {80, 32}, {160, 64});
  SceneObject& quit = makeButton(page, "QuitMenuBtn", "QUIT", {0, 0.5f}, {230, -264}, {360, 76}, palette::slate, 30)
                          .bind(*pages.quit, "Show")
                          .object();
  placeCompact(quit, {0, 0}, {250, 32}, {160, 64});

  menu.CoinsTxt = &addCoinChip(page, {1, 1}, {-150, -50});
  offer.coinstxt = menu.CoinsTxt;
  SceneObject& panel = page.createChild("RewardAdsPanel");
  place(panel, {1, 1}, {-200, -124}, {340, 66});
  placeCompact(panel, {1, 1}, {-160, -128}, {320, 64});
  SceneObject& video =
      makeButton(panel, "VideoCoinsBtn", "\xE2\x96\xB6  FREE " + catalogue::coinsCaption(catalogue::kCoinOfferReward),
                 {0.5f, 0.5f}, {0, 0}, {340, 66}, palette::green, 24)
          .bind(offer, "VideoAdCoins")
          .object();
  rectOf(video).stretchCompact(platform::Vec2(0), platform::Vec2(1));
  offer.RewardAdsPanel = &panel;
}

void buildSettingsPage(SceneObject& page, MenuScreen& menu, RateUs& links, const Pages& pages) {
  // Compact: the card fills the safe area in rows 64 units tall: music,
  // sound and the close button at the top, under them the four schemes with
  // their captions on them, and the three links along the bottom. Between the
  // schemes and the links the language card has its place (buildLanguagePage),
  // and the privacy sheet lies over the links.
  SceneObject& card = makeCard(page, {880, 560}, {0, -4});
  rectOf(card).stretchCompact(platform::Vec2(0), platform::Vec2(1));
  leaveOutWhenCompact(addTitle(card, "SETTINGS", {0.5f, 1}, {0, -56}, 48));
  placeCompact(addClose(card, "CloseSettings", {1, 1}, {-52, -52})
                   .bind(*pages.settings, "Hide")
                   .bind(*pages.menu, "Show")
                   .object(),
               {1, 1}, {-42, -40}, {68, 68});

  struct Toggle {
    const char* row;
    const char* label;
    const char* handler;
    float y;
    float compactX;  // the toggle's middle on a compact layout
    SceneObject** on;
    SceneObject** off;
  };
  for (const Toggle& t : {Toggle{"MusicRow", "MUSIC", "MusicBtn", 130, -208, &menu.MusicON, &menu.MusicOFF},
                          Toggle{"SoundRow", "SOUND", "SoundBtn", 40, 36, &menu.SoundON, &menu.SoundOFF}}) {
    SceneObject& name = makeText(card, t.row, t.label, 30, palette::mist);
    name.get<platform::Text>()->alignment = platform::Text::Alignment::Left;
    // Beside its toggle: the language card of a first visit lies to the left, clear of it.
    place(name, {0.5f, 0.5f}, {40, t.y}, {120, 50});
    placeCompact(name, {0.5f, 1}, {t.compactX - 90, -40}, {72, 50});
    compactFontSize(name, 22);
    platform::Button& toggle =
        makeButton(card, std::string(t.handler), "", {0.5f, 0.5f}, {200, t.y}, {180, 66}, palette::slate, 26);
    placeCompact(toggle.object(), {0.5f, 1}, {t.compactX, -40}, {100, 64});
    toggle.bind(menu, t.handler);
    const std::string base = std::string(t.label) == "MUSIC" ? "Music" : "Sound";
    *t.on = &addIndicator(toggle.object(), base + "ON", "ON", palette::green);
    *t.off = &addIndicator(toggle.object(), base + "OFF", "OFF", palette::slate);
  }

  SceneObject& controls = makeText(card, "ControlsRow", "CONTROLS", 30, palette::mist);
  controls.get<platform::Text>()->alignment = platform::Text::Alignment::Left;
  place(controls, {0.5f, 0.5f}, {-220, -50}, {300, 50});
  leaveOutWhenCompact(controls);
  for (int i = 0; i < 4; ++i) {
    platform::Button& b = makeButton(card, indexed("ContBtn", i), "STYLE " + std::to_string(i + 1), {0.5f, 0.5f},
                                     {-285.0f + 190.0f * static_cast<float>(i), -118}, {170, 62}, palette::slate, 22);
    b.object().get<platform::Image>()->sprite = "rounded gradient shadow";
    const float compactX = -196.0f + 148.0f * static_cast<float>(i);
    placeCompact(b.object(), {0.5f, 1}, {compactX, -112}, {140, 64});
    // The label in the button's upper half, the caption in its lower half.
    placeCompact(*b.object().find("Label"), {0.5f, 1}, {0, -20}, {136, 30});
    compactFontSize(b.object(), 20);
    // The image's own colour marks the choice (white, the chosen one green):
    // the tint of the button stays neutral.
    b.normalColor = {0.42f, 0.47f, 0.55f, 1};
    b.bind(menu, "ControlerNumber", i);
    menu.ContBtn.push_back(&b.object());
    // What the style is, under its button.
    static const char* const kStyleCaptions[] = {"Arrows + pedals", "Tilt + pedals", "Wheel + pedals",
                                                 "Game controller"};
    SceneObject& caption = makeLabel(card, indexed("ContCaption", i), kStyleCaptions[i], 18, palette::mist,
                                     {0.5f, 0.5f}, {-285.0f + 190.0f * static_cast<float>(i), -166}, {180, 28})
                               .object();
    placeCompact(caption, {0.5f, 1}, {compactX, -130}, {136, 22});
    compactFontSize(caption, 14);
  }

  placeCompact(makeButton(card, "LanguageBtn", "LANGUAGE", {0.5f, 0}, {-270, 62}, {250, 64}, palette::slate, 24)
                   .bind(*pages.language, "Show")
                   .object(),
               {0.5f, 0}, {-216, 34}, {206, 64});
  placeCompact(makeButton(card, "PrivacyBtn", "PRIVACY POLICY", {0.5f, 0}, {0, 62}, {250, 64}, palette::slate, 22)
                   .bind(links, "Privacypolicy")
                   .object(),
               {0.5f, 0}, {0, 34}, {206, 64});
  placeCompact(makeButton(card, "RateBtn", "\xE2\x98\x85 RATE US", {0.5f, 0}, {270, 62}, {250, 64}, palette::slate, 24)
                   .bind(links, "rateus")
                   .object(),
               {0.5f, 0}, {216, 34}, {206, 64});

  // The guidance: the music and sound toggles, the close button, and after
  // the language the control schemes.
  menu.hand3 = &addHand(card, "hand3", kHandLeft, {0.5f, 0.5f}, {340, 130});
  placeCompact(*menu.hand3, {0.5f, 1}, {-130, -40}, {48, 56});
  compactFontSize(*menu.hand3, 44);
  menu.hand4 = &addHand(card, "hand4", kHandLeft, {0.5f, 0.5f}, {340, 40});
  placeCompact(*menu.hand4, {0.5f, 1}, {114, -40}, {48, 56});
  compactFontSize(*menu.hand4, 44);
  menu.hand2 = &addHand(card, "hand2", kHandRight, {0.5f, 0.5f}, {-420, -118});
  placeCompact(*menu.hand2, {0.5f, 1}, {-294, -112}, {48, 56});
  compactFontSize(*menu.hand2, 44);
  menu.hand5 = &addHand(card, "hand5", kHandRight, {1, 1}, {-140, -52});
  placeCompact(*menu.hand5, {1, 1}, {-110, -40}, {48, 56});
  compactFontSize(*menu.hand5, 44);
}

void buildLanguagePage(SceneObject& page, MenuScreen& menu, const Pages& pages) {
  // A compact card over the left of the settings page, clear of its toggles
  // and of their pointing hands. On a compact layout it is a strip in the
  // settings page's room between the schemes and the links: title, English,
  // OK and their hands in one row.
  SceneObject& card = makeCard(page, {400, 190}, {-230, 85});
  placeCompact(card, {0.5f, 0}, {0, 117}, {480, 80});
  SceneObject& title = addTitle(card, "LANGUAGE", {0.5f, 1}, {0, -32}, 30);
  placeCompact(title, {0.5f, 0.5f}, {-182, 0}, {100, 40});
  compactFontSize(title, 20);
  auto& choice = page.add<LanguageChoice>();
  // English and OK keep a gap between them when a touch screen grows them
  // to the minimum touch size.
  platform::Button& english =
      makeButton(card, "English", "ENGLISH", {0.5f, 0.5f}, {-24, 2}, {260, 54}, palette::slate, 24);
  placeCompact(english.object(), {0.5f, 0.5f}, {-49, 0}, {150, 64});
  compactFontSize(english.object(), 20);
  english.bind(choice, "ChooseLanguage", 0);
  SceneObject& mark = makeText(english.object(), "Check", "\xE2\x9C\x93", 32, palette::green);
  place(mark, {1, 0.5f}, {-32, 0}, {40, 40});
  placeCompact(mark, {1, 0.5f}, {-18, 0}, {28, 40});
  compactFontSize(mark, 24);
  choice.marks.push_back(&mark);
  placeCompact(makeButton(card, "CloseLanguage", "OK", {0.5f, 0}, {-24, 34}, {150, 50}, palette::orange, 26)
                   .bind(*pages.language, "Hide")
                   .object(),
               {0.5f, 0.5f}, {126, 0}, {80, 64});
  menu.handLang = &addHand(card, "handLang", kHandLeft, {0.5f, 0.5f}, {158, 2});
  placeCompact(*menu.handLang, {0.5f, 0.5f}, {54, 0}, {48, 56});
  compactFontSize(*menu.handLang, 44);
  menu.hand1 = &addHand(card, "hand1", kHandLeft, {0.5f, 0}, {104, 34});
  placeCompact(*menu.hand1, {0.5f, 0.5f}, {194, 0}, {48, 56});
  compactFontSize(*menu.hand1, 44);
}

void buildPrivacyPage(SceneObject& page, RateUs& links, const Pages& pages) {
  // A sheet along the bottom: the pages under it keep their hints in view.
  // Its top lies just over the settings page's row of links, whatever the
  // window's height (both are placed from the middle), so that it covers the
  // whole row and nothing above it. On a compact layout it spans the safe
  // area's width, as tall as a row of buttons, over the same links.
  SceneObject& card = makeCard(page, {1000, 150}, {0, 0});
  place(card, {0.5f, 0.5f}, {0, -262}, {1000, 150});
  rectOf(card).stretchCompact({0, 0}, {1, 0}, {0, 0}, {0, 74});
  SceneObject& title = makeText(card, "Title", "YOUR PRIVACY", 34, palette::sand);
  title.get<platform::Text>()->alignment = platform::Text::Alignment::Left;
  place(title, {0, 1}, {36 + 260, -36}, {520, 44});
  placeCompact(title, {0, 1}, {10 + 175, -15}, {350, 22});
  compactFontSize(title, 18);
  platform::Text& message = makeLabel(card, "Message",
                                      "We show ads and count anonymous game events to keep this game free to play. "
                                      "Read how in our privacy policy.",
                                      20, palette::mist, {0, 1}, {36 + 260, -96}, {520, 72});
  message.alignment = platform::Text::Alignment::Left;
  message.fit = platform::Text::Fit::Wrap;
  message.minFontSize = 15;
  placeCompact(message.object(), {0, 1}, {10 + 175, -50}, {350, 44});
  compactFontSize(message.object(), 13);
  placeCompact(makeButton(card, "PolicyBtn", "PRIVACY POLICY", {1, 0.5f}, {-346, 0}, {220, 64}, palette::slate, 22)
                   .bind(links, "Privacypolicy")
                   .object(),
               {1, 0.5f}, {-231, 0}, {170, 64});
  compactFontSize(*card.find("PolicyBtn"), 18);
  placeCompact(makeButton(card, "AcceptPrivacy", "ACCEPT", {1, 0.5f}, {-120, 0}, {196, 64}, palette::green, 28)
                   .bind(*pages.privacy, "Hide")
                   .object(),
               {1, 0.5f}, {-73, 0}, {130, 64});
}

namespace {

// The studio's other games on the quit page, in the order of their store
// links (RateUs's OpenGame1 ... OpenGame19).
constexpr const char* kOtherGames[RateUs::kMoreGames] = {
    "Mud Trucker",      "Dune Rally",         "Snow Plough Rescue", "Tractor Farm", "Ridge Trails",
    "Monster Wheels",   "Tow Truck Hero",     "Cargo Ferry",        "Summit Kings", "Night Bus",
    "Quad Bike Jam",    "Rally Stars",        "Forest Ranger",      "Frozen Haul",  "Crane Master",
    "Desert Storm 4x4", "Fire Engine Heroes", "Safari Trek",        "Kart Cup"};

}  // namespace

void buildQuitPage(SceneObject& page, RateUs& links, const Pages& pages) {
  // Compact: the card fills the safe area; the question, QUIT and STAY share
  // the top row, over the tiles, seven to a row.
  SceneObject& card = makeCard(page, {1060, 560}, {0, 0});
  rectOf(card).stretchCompact(platform::Vec2(0), platform::Vec2(1));
  SceneObject& text = makeText(card, "Title", "Quit the game?", 44, palette::sand);
  place(text, {0.5f, 1}, {0, -56}, {900, 60});
  placeCompact(text, {0, 1}, {10 + 150, -40}, {300, 50});
  compactFontSize(text, 32);
  // Before leaving: our other games, a tile each, ten to a row.
  SceneObject& more = makeText(card, "MoreGames", "More games from us", 24, palette::mist);
  place(more, {0.5f, 1}, {0, -108}, {900, 36});
  leaveOutWhenCompact(more);
  constexpr float kPitch = 102;                               // reference units from one tile to the next
  constexpr int kCompactRow = 7;                              // tiles to a row on a compact layout
  constexpr float kCompactPitch = 96, kCompactRowPitch = 72;  // reference units
  for (int i = 0; i < RateUs::kMoreGames; ++i) {
    const int column = i % 10, row = i / 10;
    // The second row's nine tiles sit centred under the first row's ten.
    const float rowStart = row == 0 ? -4.5f * kPitch : -4.0f * kPitch;
    platform::Button& tile = addGameTile(
        card, "MoreGame[" + std::to_string(i) + "]", kOtherGames[i], {0.5f, 1},
        {rowStart + kPitch * static_cast<float>(column), -206.0f - 138 * static_cast<float>(row)}, {96, 128});
    tile.bind(links, "OpenGame" + std::to_string(i + 1));
    // Compact: the rows centred across the card, a short last row centred
    // under the full ones, the block just under the top row.
    const int compactColumn = i % kCompactRow, compactRow = i / kCompactRow;
    const int inRow = std::min(kCompactRow, RateUs::kMoreGames - compactRow * kCompactRow);
    const float x = kCompactPitch * (static_cast<float>(compactColumn) - 0.5f * static_cast<float>(inRow - 1));
    placeGameTileCompact(tile.object(), {0.5f, 0.5f}, {x, 39 - kCompactRowPitch * static_cast<float>(compactRow)},
                         {92, 64});
  }
  placeCompact(makeButton(card, "QuitYes", "QUIT", {0.5f, 0}, {-115, 58}, {200, 68}, palette::red)
                   .bind(links, "QuitBtn")
                   .object(),
               {1, 1}, {-211, -40}, {130, 64});
  placeCompact(makeButton(card, "QuitNo", "STAY", {0.5f, 0}, {115, 58}, {200, 68}, palette::orange)
                   .bind(*pages.quit, "Hide")
                   .object(),
               {1, 1}, {-73, -40}, {130, 64});
}

void buildPromoPage(SceneObject& page, SceneObject& mainPage, Demo& demo, const Pages& pages) {
  // Compact: BACK, the title and the scroll bar share the top row, over
  // four columns of short tiles.
  SceneObject& title = addTitle(page, "MORE GAMES", {0.5f, 1}, {0, -56}, 46);
  placeCompact(title, {0, 1}, {156 + 100, -40}, {200, 50});
  compactFontSize(title, 30);
  placeCompact(makeButton(page, "ClosePromo", "\xE2\x80\xB9  BACK", {0, 1}, {110, -52}, {180, 60}, palette::slate, 24)
                   .bind(*pages.promo, "Hide")
                   .bind(*pages.menu, "Show")
                   .object(),
               {0, 1}, {8 + 70, -40}, {140, 64});
  // The entries as tiles, three to a column, the columns in a list that
  // scrolls sideways (seven in view, four on a compact layout). The columns
  // keep their pitch on a compact layout, so the list's step holds there too.
  constexpr int kRows = 3, kColumnsInView = 7, kCompactColumnsInView = 4;
  constexpr int kColumns = (Demo::kEntries + kRows - 1) / kRows;
  constexpr float kColumn = 150, kRowPitch = 176, kCompactRowPitch = 70;  // reference units
  SceneObject& view = page.createChild("PromoView");
  place(view, {0.5f, 0.5f}, {0, -6}, {kColumn * kColumnsInView, kRowPitch * kRows});
  placeCompact(view, {0.5f, 0.5f}, {0, -30}, {kColumn * kCompactColumnsInView, kCompactRowPitch * kRows});
  SceneObject& list = view.createChild("PromoList");
  rectOf(list).place({0, 0.5f}, {0, 0}, {kColumn * kColumns, kRowPitch * kRows}, {0, 0.5f});
  placeCompact(list, {0, 0.5f}, {0, 0}, {kColumn * kColumns, kCompactRowPitch * kRows});
  for (int c = 0; c < kColumns; ++c) {
    SceneObject& column = list.createChild(indexed("Column", c));
    place(column, {0, 0.5f}, {kColumn * (static_cast<float>(c) + 0.5f), 0}, {kColumn, kRowPitch * kRows});
    placeCompact(column, {0, 0.5f}, {kColumn * (static_cast<float>(c) + 0.5f), 0}, {kColumn, kCompactRowPitch * kRows});
    for (int r = 0; r < kRows && c * kRows + r < Demo::kEntries; ++r) {
      const int i = c * kRows + r;
      platform::Button& entry = addGameTile(column, "Names[" + std::to_string(i) + "]", "", {0.5f, 1},
                                            {0, -kRowPitch * (static_cast<float>(r) + 0.5f)}, {138, 164});
      placeGameTileCompact(entry.object(), {0.5f, 1}, {0, -kCompactRowPitch * (static_cast<float>(r) + 0.5f)},
                           {142, 66});
      entry.bind(demo, "OpenLink" + std::to_string(i));
      demo.Names.push_back(entry.object().find("Label")->get<platform::Text>());
    }
  }
  SceneObject& barObject = makeImage(page, "PromoBar", palette::slate);
  barObject.get<platform::Image>()->sprite = "pill";
  place(barObject, {0.5f, 0}, {0, 36}, {700, 20});
  placeCompact(barObject, {1, 1}, {-8 - 150, -40}, {300, 20});
  SceneObject& handle = makeImage(barObject, "Handle", palette::orange);
  handle.get<platform::Image>()->sprite = "pill gradient";
  handle.get<platform::Image>()->raycastTarget = false;
  auto& bar = barObject.add<platform::Scrollbar>();
  bar.setSize(static_cast<float>(kColumnsInView) / static_cast<float>(kColumns));
  bar.handleRect = platform::Handle<platform::UiRect>(&rectOf(handle));
  auto& scroll = view.add<platform::ScrollView>();
  scroll.content = platform::Handle<platform::UiRect>(&rectOf(list));
  scroll.bar = platform::Handle<platform::Scrollbar>(&bar);
  scroll.step = kColumn;
  // The handle's share follows the columns in view (fewer on a compact layout).
  auto& handleFit = view.add<ScrollHandleFit>();
  handleFit.list = platform::Handle<platform::UiRect>(&rectOf(list));
  handleFit.bar = platform::Handle<platform::Scrollbar>(&bar);

  platform::Button& more =
      makeButton(mainPage, "CustomBtn[0]", "MORE GAMES", {1, 0}, {-150, 60}, {240, 64}, palette::slate, 24);
  more.bind(*pages.promo, "Show").bind(*pages.menu, "Hide");
  more.object().setActive(false);
  demo.CustomBtn.push_back(&more.object());
}

}  // namespace content::menuscene
