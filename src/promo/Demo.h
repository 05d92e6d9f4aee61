#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Routine.h"

namespace platform {
class SceneObject;
class Text;
}  // namespace platform

// The cross-promotion panel: when its scene loads it downloads one JSON
// record of 32 names and 32 links from jsonURL (the deployment's promoUrl),
// stores them under "JName<i>" / "Jlink<i>" (all 64 in one transaction; a
// member the record leaves out is stored empty), shows the names on its
// labels and, once the player reached level 1, shows its promotion objects.
// The body is parsed on the download's thread. A failed download (its reason
// logged after the "No Demo" lines), or a document that is not the record,
// hides the promotion objects and stores nothing; the stored values of an
// earlier good download stay. OpenLink<i> opens the stored "Jlink<i>".
//
// What the scene must wire: `Names` with 32 text labels (label i shows
// entry i), `CustomBtn` with the promotion objects (may be empty), and the
// panel's 32 buttons bound to the handlers "OpenLink0" ... "OpenLink31".
// The download goes through engine().service<platform::HttpClient>().
class Demo : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(Demo)

 public:
  static constexpr int kEntries = 32;

  std::vector<platform::Text*> Names;
  std::vector<platform::SceneObject*> CustomBtn;
  // Set from the deployment when the panel is created, never from the scene.
  std::string jsonURL;

  // Downloads the record at `url` and applies it; started once in onStart.
  platform::Routine GetData(std::string url);

  void OpenLink0();
  void OpenLink1();
  void OpenLink2();
  void OpenLink3();
  void OpenLink4();
  void OpenLink5();
  void OpenLink6();
  void OpenLink7();
  void OpenLink8();
  void OpenLink9();
  void OpenLink10();
  void OpenLink11();
  void OpenLink12();
  void OpenLink13();
  void OpenLink14();
  void OpenLink15();
  void OpenLink16();
  void OpenLink17();
  void OpenLink18();
  void OpenLink19();
  void OpenLink20();
  void OpenLink21();
  void OpenLink22();
  void OpenLink23();
  void OpenLink24();
  void OpenLink25();
  void OpenLink26();
  void OpenLink27();
  void OpenLink28();
  void OpenLink29();
  void OpenLink30();
  void OpenLink31();

  void onCreate() override;
  void onStart() override;

 private:
  void hidePromotion();
  void openLink(int i);
};
