#pragma once
// OpenGL 1.1 and GLU over OpenGL ES 2: the fixed-function, immediate-mode
// calls the show makes, each name mapped onto the layer's routine of the
// same meaning (glBegin is LayerBegin, gluSphere is LayerSphere, ...). A
// file that includes this draws through the layer; one that includes
// <GL/gl.h> instead draws through a desktop OpenGL, and both kinds can live
// in one program.
//
// Using the layer:
// - after making a context current, call LayerContextCurrent(key) with the
//   platform's handle of that context, and LayerContextDeleted(key) before
//   deleting it (the SDL backend does both). Each context gets the initial
//   OpenGL 1.1 state; textures are shared between all contexts.
// - LayerDrawCallCount() counts the GLES 2 draw calls made so far (all
//   contexts); LayerProgramCount() the programs compiled for the current
//   context, one per state combination drawn with.
// - Immediate-mode vertices are kept and drawn together until a state change
//   that the draw depends on, a read of the frame (glReadPixels, glFinish,
//   glFlush) or a clear: draws stay in call order.
// - DXT textures go to the context as they are where it offers them (the
//   s3tc extension), else the layer decodes them to plain texels; either way
//   the texture answers the queries as the compressed texture it was given,
//   and glGetCompressedTexImage returns the blocks given.
// - What the show never calls is not here: no display lists, feedback or
//   selection, no vertex arrays, lines, stipples, accumulation or stencil.
#include "gles2/layer.h"

#define glMatrixMode LayerMatrixMode
#define glLoadIdentity LayerLoadIdentity
#define glLoadMatrixf LayerLoadMatrixf
#define glPushMatrix LayerPushMatrix
#define glPopMatrix LayerPopMatrix
#define glTranslatef LayerTranslatef
#define glTranslated LayerTranslated
#define glRotatef LayerRotatef
#define glRotated LayerRotated
#define glScalef LayerScalef
#define glOrtho LayerOrtho
#define glViewport LayerViewport
#define gluPerspective LayerPerspective
#define gluLookAt LayerLookAt
#define gluProject LayerProject
#define glBegin LayerBegin
#define glEnd LayerEnd
#define glVertex2i LayerVertex2i
#define glVertex2f LayerVertex2f
#define glVertex3f LayerVertex3f
#define glVertex3d LayerVertex3d
#define glTexCoord2f LayerTexCoord2f
#define glTexCoord2d LayerTexCoord2d
#define glColor4f LayerColor4f
#define glColor4fv LayerColor4fv
#define glNormal3f LayerNormal3f
#define glRectf LayerRectf
#define glPointSize LayerPointSize
#define glEnable LayerEnable
#define glDisable LayerDisable
#define glIsEnabled LayerIsEnabled
#define glBlendFunc LayerBlendFunc
#define glDepthMask LayerDepthMask
#define glDepthFunc LayerDepthFunc
#define glColorMask LayerColorMask
#define glShadeModel LayerShadeModel
#define glPolygonMode LayerPolygonMode
#define glClearColor LayerClearColor
#define glClearDepth LayerClearDepth
#define glClear LayerClear
#define glScissor LayerScissor
#define glHint LayerHint
#define glFogf LayerFogf
#define glFogi LayerFogi
#define glFogfv LayerFogfv
#define glLightfv LayerLightfv
#define glLighti LayerLighti
#define glGetLightfv LayerGetLightfv
#define glTexEnvi LayerTexEnvi
#define glGetTexEnviv LayerGetTexEnviv
#define glPushAttrib LayerPushAttrib
#define glPopAttrib LayerPopAttrib
#define glPushClientAttrib LayerPushClientAttrib
#define glPopClientAttrib LayerPopClientAttrib
#define glPixelStorei LayerPixelStorei
#define glGenTextures LayerGenTextures
#define glDeleteTextures LayerDeleteTextures
#define glBindTexture LayerBindTexture
#define glIsTexture LayerIsTexture
#define glTexImage2D LayerTexImage2D
#define glCompressedTexImage2D LayerCompressedTexImage2D
#define glTexParameteri LayerTexParameteri
#define glGetTexParameteriv LayerGetTexParameteriv
#define glGetTexLevelParameteriv LayerGetTexLevelParameteriv
#define glGetCompressedTexImage LayerGetCompressedTexImage
#define glGetTexImage LayerGetTexImage
#define glGetIntegerv LayerGetIntegerv
#define glGetFloatv LayerGetFloatv
#define glGetDoublev LayerGetDoublev
#define glGetBooleanv LayerGetBooleanv
#define glGetString LayerGetString
#define glGetError LayerGetError
#define glReadPixels LayerReadPixels
#define glDrawPixels LayerDrawPixels
#define glPixelZoom LayerPixelZoom
#define glRasterPos2f LayerRasterPos2f
#define glFlush LayerFlush
#define glFinish LayerFinish
#define gluNewQuadric LayerNewQuadric
#define gluDeleteQuadric LayerDeleteQuadric
#define gluQuadricNormals LayerQuadricNormals
#define gluQuadricTexture LayerQuadricTexture
#define gluSphere LayerSphere
