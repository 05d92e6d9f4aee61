#pragma once

namespace platform {
class Scene;
}

namespace content {

struct SoundBank;

// The result scene "Ending": the loading panel for 5 s, then the win or the
// loss page with their buttons and the two video offers, the quit panel of
// the back key, and the background music.
void buildEndingScene(platform::Scene& scene, const SoundBank& sounds);

}  // namespace content
