#pragma once

// The names the game shares with the settings store and the scene content.
// They are part of the game's stored data and scenes, not a code style: keep
// them exactly, case and all ("JName" with a capital N, "Jlink" with a small l).
namespace keys {

// Integers. An absent key reads 0, so a fresh installation is a store in which
// every key holds 0 (or the empty string).
// The level to play, 1-based; also the progress, since a win advances it (0 ... catalogue::kProgressCap).
inline constexpr const char* LevelNumber = "LevelNumber";
// How many level buttons are open: buttons 1 ... LockNumber can be chosen (0 ... catalogue::kProgressCap).
inline constexpr const char* LockNumber = "LockNumber";
// The coin balance (0 and up).
inline constexpr const char* coins = "coins";
// Index of the selected vehicle in the garage's, the level's and the chase camera's lists (0 ... 4).
inline constexpr const char* player = "player";
// 1 once vehicle 2, 3, 4 or 5 (index 1 ... 4) is bought; vehicle 1 is always owned and has no key.
inline constexpr const char* quad2 = "quad2";
inline constexpr const char* quad3 = "quad3";
inline constexpr const char* quad4 = "quad4";
inline constexpr const char* quad5 = "quad5";
// The chosen driving-control scheme (0 ... 3).
inline constexpr const char* controlN = "controlN";
// 1 = all game sound muted (the audio pause); 0 = sound on. The opposite sense of Music.
inline constexpr const char* Sound = "Sound";
// 1 = background music on; 0 = off.
inline constexpr const char* Music = "Music";
// 1 once a level's first-run instruction panels have been shown.
inline constexpr const char* gameplaystart = "gameplaystart";
// The main menu's first-run guidance: 0 first visit to come, 1 after it, 2 after the second (final).
inline constexpr const char* onlyone = "onlyone";
// The language of the game's texts, chosen on the menu's language page: 0 English (the texts the game ships).
inline constexpr const char* Language = "Language";
// Per level n = 1 ... catalogue::kLevelCount, written with the win: "BestTime<n>" the
// quickest win in hundredths of a second (0 = none yet), "Stars<n>" the most stars earned (0 ... 3).
inline constexpr const char* BestTimePrefix = "BestTime";
inline constexpr const char* StarsPrefix = "Stars";
// "Ghost1" ... "Ghost35": the recorded poses of level n's best run (a string).
inline constexpr const char* GhostPrefix = "Ghost";

// Strings. "JName0" ... "JName31": display name of cross-promotion entry i;
// "Jlink0" ... "Jlink31": the store link its button opens. All 64 are written
// after each good download of the promotion record.
inline constexpr const char* JNamePrefix = "JName";
inline constexpr const char* JlinkPrefix = "Jlink";
inline constexpr int promoEntries = 32;

}  // namespace keys

namespace scenes {

// The first scene, built by the engine at start (it has no name of its own in
// the game's flow; this is the name the command line and the log use).
inline constexpr const char* Boot = "Boot";
inline constexpr const char* Menu = "Menu";
inline constexpr const char* extra = "extra";
inline constexpr const char* Ending = "Ending";
// A test track for the vehicles: `--scene proving`.
inline constexpr const char* Proving = "proving";
// One level's course to look at and drive ("LevelNumber"): `--scene course`.
inline constexpr const char* Course = "course";

}  // namespace scenes

namespace tags {

inline constexpr const char* Finish = "Finish";
inline constexpr const char* WorldBounds = "WorldBounds";
inline constexpr const char* cube = "cube";
inline constexpr const char* damage = "damage";

}  // namespace tags

// The analytics events the game logs and their one parameter.
namespace events {

// A level was chosen on the level screen; value: its number.
inline constexpr const char* LevelStart = "level_start";
// A level was won; value: the number of the level won (before the win advanced it).
inline constexpr const char* LevelUp = "level_up";
// A level was lost; value: its number.
inline constexpr const char* LevelEnd = "level_end";
inline constexpr const char* Level = "level";

}  // namespace events
