/*
 * Declares a table of OpenGL function pointers, so that rendering code calls GL through an object
 * instead of linking to the functions directly. One macro list pairs a pointer type with a
 * function name for each entry point, and whoever expands it passes a second macro that decides
 * what a pair turns into. The struct expands the list into its members, and load fills those
 * through a lookup the caller supplies. The order is fixed: make a context current, call load,
 * check its result, and only then call through the table.
 */
#pragma once

#include <GL/glcorearb.h>

#include <string>

namespace platform {

// The OpenGL entry points the renderer uses: the common subset of OpenGL 3.3
// core and OpenGL ES 3.0, loaded from the current context. Each member has
// the name of its GL function.
#define OFFROAD_GL_FUNCTIONS(X)                                                \
  X(PFNGLGETSTRINGPROC, glGetString)                                           \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                       \
  X(PFNGLGETERRORPROC, glGetError)                                             \
  X(PFNGLVIEWPORTPROC, glViewport)                                             \
  X(PFNGLCLEARPROC, glClear)                                                   \
  X(PFNGLCLEARCOLORPROC, glClearColor)                                         \
  X(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)                                   \
  X(PFNGLSCISSORPROC, glScissor)                                               \
  X(PFNGLFINISHPROC, glFinish)                                                 \
  X(PFNGLENABLEPROC, glEnable)                                                 \
  X(PFNGLDISABLEPROC, glDisable)                                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                           \
  X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                           \
  X(PFNGLDEPTHMASKPROC, glDepthMask)                                           \
  X(PFNGLCULLFACEPROC, glCullFace)                                             \
  X(PFNGLFRONTFACEPROC, glFrontFace)                                           \
  X(PFNGLCREATESHADERPROC, glCreateShader)                                     \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                                     \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                                   \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                       \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                             \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                                     \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                   \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                                     \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                       \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                     \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                           \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                                         \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                   \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                         \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                                           \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                                           \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                                           \
  X(PFNGLUNIFORM3FPROC, glUniform3f)                                           \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                                           \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                         \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                             \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                               \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                               \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                         \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                                         \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                                         \
  X(PFNGLBUFFERDATAPROC, glBufferData)                                         \
  X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                   \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                   \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                       \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)               \
  X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                       \
  X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                     \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                         \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                   \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced)                       \
  X(PFNGLGENTEXTURESPROC, glGenTextures)                                       \
  X(PFNGLBINDTEXTUREPROC, glBindTexture)                                       \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                         \
  X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                   \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                   \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                 \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                   \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                       \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                               \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                               \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                     \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)               \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                 \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                         \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                             \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                             \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                       \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                       \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                               \
  X(PFNGLREADPIXELSPROC, glReadPixels)

// A listed member is null until load has found it, and calling through a null function pointer is
// undefined behaviour, so a table whose load gave false must not be drawn with. The table owns no
// GL object: copying it copies addresses, and destroying it frees nothing. Code that keeps a
// reference to it, as GlMeshCache does, needs the table to outlive it, because that cache still
// calls the glDelete functions in its destructor. A const reference is enough for calling, since
// const covers the pointers and not the functions.
struct GlFunctions {
// Turns one pair into one member: X(PFNGLCLEARPROC, glClear) becomes PFNGLCLEARPROC glClear =
// nullptr; with the semicolon supplied here because the list puts nothing between its entries. The
// helper is needed for one expansion and is undefined right after it, which keeps its name out of
// the files that include this header, while the list macro stays defined for others to expand.
#define OFFROAD_GL_MEMBER(type, name) type name = nullptr;
  // Members come out in the order of the list, so a new entry point needs one new line there and
  // no edit here. Each line of the list but the last must end in a backslash, or the macro stops
  // early. The type in a pair must be the one that belongs to the name: the member is declared
  // with whatever type stands there, and calls are checked against that type alone.
  OFFROAD_GL_FUNCTIONS(OFFROAD_GL_MEMBER)
#undef OFFROAD_GL_MEMBER

  // Looks every entry point up through `lookup` (SDL_GL_GetProcAddress);
  // false with the first missing name in `why`.
  bool load(void* (*lookup)(const char*), std::string& why);
};

}  // namespace platform
