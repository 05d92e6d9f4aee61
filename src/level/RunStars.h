#pragma once

// The stars a won level run earns, from the time it took and the obstacles it
// hit. One star for any win; two for a run inside the level's two-star time
// with at most kTwoStarHits hits; three for a clean run (no hit) inside its
// three-star time.
struct StarTimes {
  float three = 0;  // s of game time: the slowest run that earns three stars
  float two = 0;    // s of game time: the slowest run that earns two stars
};

// The hits a two-star run may take; a three-star run takes none.
inline constexpr int kTwoStarHits = 2;

// A level's star times from the seconds a calm driver would take over its
// course (course::estimatedDriveTime): three stars ask for a little better than
// the calm drive, two for a drive that does not dawdle, both well inside the
// countdown. Whole seconds, so that the level list and the player see round times.
StarTimes starTimesFor(float calmDriveSeconds);

// The stars of a won run that took `seconds` with `hits` obstacle hits: 1 ... 3.
int starsFor(const StarTimes& times, float seconds, int hits);
