#pragma once

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/ui/Ui.h"

// Keeps a scroll bar's handle the share of the list that the view on its
// object shows, on every layout: a compact one that shows fewer columns of
// the same list gets a shorter handle. Unwired, it does nothing.
class ScrollHandleFit : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(ScrollHandleFit)

 public:
  platform::Handle<platform::UiRect> list;  // the content that scrolls
  platform::Handle<platform::Scrollbar> bar;

  void onEnable() override { fit(); }
  void onUpdate() override { fit(); }

 private:
  void fit();
};
