#pragma once

// The names the game shares with the settings store and the scene content.
// Keys are exact, including their case.
namespace keys {

// integers
inline constexpr const char* LevelNumber = "LevelNumber";
inline constexpr const char* LockNumber = "LockNumber";
inline constexpr const char* coins = "coins";
inline constexpr const char* player = "player";
inline constexpr const char* quad2 = "quad2";
inline constexpr const char* quad3 = "quad3";
inline constexpr const char* quad4 = "quad4";
inline constexpr const char* quad5 = "quad5";
inline constexpr const char* controlN = "controlN";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* gameplaystart = "gameplaystart";
inline constexpr const char* onlyone = "onlyone";

// strings: "JName0" ... "JName31", "Jlink0" ... "Jlink31"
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

}  // namespace scenes

namespace tags {

inline constexpr const char* Finish = "Finish";
inline constexpr const char* WorldBounds = "WorldBounds";
inline constexpr const char* cube = "cube";
inline constexpr const char* damage = "damage";

}  // namespace tags
