/*
 * Fills the members of GlFunctions in list order by name and stops at the first null, leaving the
 * later members as they were.
 */
#include "platform/sdl/GlFunctions.h"

namespace platform {

bool GlFunctions::load(void* (*lookup)(const char*), std::string& why) {
#define OFFROAD_GL_LOAD(type, name)             \
  name = reinterpret_cast<type>(lookup(#name)); \
  if (!name) {                                  \
    why = "the OpenGL context has no " #name;   \
    return false;                               \
  }
  OFFROAD_GL_FUNCTIONS(OFFROAD_GL_LOAD)
#undef OFFROAD_GL_LOAD
  return true;
}

}  // namespace platform
