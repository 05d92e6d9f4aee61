// The ad SDK's interface is declared in AdSdk.h; this file gives the layer's
// library a translation unit of its own.
#include "platform/adsdk/AdSdk.h"
