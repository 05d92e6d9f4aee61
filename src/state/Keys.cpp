// The progress keys are literal names only (Keys.h); this file gives the
// layer's library a translation unit of its own.
#include "state/Keys.h"
