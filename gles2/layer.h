#pragma once
// The routines of the OpenGL ES 2 layer: the OpenGL 1.1 and GLU calls the
// show makes, each under a name of the layer's own, and the OpenGL 1.1 names
// and types that OpenGL ES 2 lacks. The program reaches them through
// gles2/gl11.h, which maps the GL names onto these; the layer's own sources
// include this header beside <GLES2/gl2.h> and call the real GLES 2 routines.
#include <GLES2/gl2.h>

#include <stdint.h>

typedef double GLdouble;
typedef double GLclampd;

// Matrices.
#define GL_MATRIX_MODE 0x0BA0
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_TEXTURE 0x1702
#define GL_MODELVIEW_MATRIX 0x0BA6
#define GL_PROJECTION_MATRIX 0x0BA7
#define GL_TEXTURE_MATRIX 0x0BA8
#define GL_MODELVIEW_STACK_DEPTH 0x0BA3
#define GL_PROJECTION_STACK_DEPTH 0x0BA4
#define GL_TEXTURE_STACK_DEPTH 0x0BA5

// Primitives.
#define GL_QUADS 0x0007

// Fixed-function switches and their settings.
#define GL_ALPHA_TEST 0x0BC0
#define GL_FOG 0x0B60
#define GL_LIGHTING 0x0B50
#define GL_LIGHT0 0x4000
#define GL_LIGHT1 0x4001
#define GL_NORMALIZE 0x0BA1
#define GL_COLOR_MATERIAL 0x0B57
#define GL_TEXTURE_GEN_S 0x0C60
#define GL_TEXTURE_GEN_T 0x0C61
#define GL_POINT_SMOOTH 0x0B10
#define GL_LINE_SMOOTH 0x0B20
#define GL_POLYGON_SMOOTH 0x0B41
#define GL_FOG_MODE 0x0B65
#define GL_FOG_DENSITY 0x0B62
#define GL_FOG_START 0x0B63
#define GL_FOG_END 0x0B64
#define GL_FOG_COLOR 0x0B66
#define GL_EXP 0x0800
#define GL_EXP2 0x0801
#define GL_AMBIENT 0x1200
#define GL_DIFFUSE 0x1201
#define GL_SPECULAR 0x1202
#define GL_POSITION 0x1203
#define GL_SHADE_MODEL 0x0B54
#define GL_FLAT 0x1D00
#define GL_SMOOTH 0x1D01
#define GL_POLYGON_MODE 0x0B40
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_PERSPECTIVE_CORRECTION_HINT 0x0C50
#define GL_POINT_SIZE 0x0B11
#define GL_CURRENT_COLOR 0x0B00
#define GL_CURRENT_TEXTURE_COORDS 0x0B03
#define GL_CURRENT_NORMAL 0x0B02
#define GL_CURRENT_RASTER_POSITION 0x0B07
#define GL_CURRENT_RASTER_POSITION_VALID 0x0B08
#define GL_BLEND_SRC 0x0BE1
#define GL_BLEND_DST 0x0BE0
#define GL_DOUBLEBUFFER 0x0C32
#define GL_ZOOM_X 0x0D16
#define GL_ZOOM_Y 0x0D17
#define GL_RED 0x1903
#define GL_GREEN 0x1904
#define GL_BLUE 0x1905
#define GL_RENDER_MODE 0x0C40
#define GL_RENDER 0x1C00

// The texture environment.
#define GL_TEXTURE_ENV 0x2300
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_MODULATE 0x2100
#define GL_DECAL 0x2101
#define GL_REPLACE 0x1E01

// Textures and their queries.
#define GL_CLAMP 0x2900
#define GL_RGB8 0x8051
#define GL_RGBA8 0x8058
#define GL_BGRA 0x80E1
#define GL_TEXTURE_WIDTH 0x1000
#define GL_TEXTURE_HEIGHT 0x1001
#define GL_TEXTURE_INTERNAL_FORMAT 0x1003
#define GL_TEXTURE_BORDER 0x1005
#define GL_TEXTURE_BINDING_2D 0x8069
#define GL_TEXTURE_BASE_LEVEL 0x813C
#define GL_TEXTURE_MAX_LEVEL 0x813D
#define GL_TEXTURE_COMPRESSED_IMAGE_SIZE 0x86A0
#define GL_TEXTURE_COMPRESSED 0x86A1
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3

// Pixel storage beyond alignment.
#define GL_UNPACK_SWAP_BYTES 0x0CF0
#define GL_UNPACK_LSB_FIRST 0x0CF1
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#define GL_UNPACK_SKIP_ROWS 0x0CF3
#define GL_UNPACK_SKIP_PIXELS 0x0CF4
#define GL_PACK_SWAP_BYTES 0x0D00
#define GL_PACK_LSB_FIRST 0x0D01
#define GL_PACK_ROW_LENGTH 0x0D02
#define GL_PACK_SKIP_ROWS 0x0D03
#define GL_PACK_SKIP_PIXELS 0x0D04

// Attribute groups.
#define GL_CURRENT_BIT 0x00000001
#define GL_POINT_BIT 0x00000002
#define GL_LINE_BIT 0x00000004
#define GL_POLYGON_BIT 0x00000008
#define GL_POLYGON_STIPPLE_BIT 0x00000010
#define GL_PIXEL_MODE_BIT 0x00000020
#define GL_LIGHTING_BIT 0x00000040
#define GL_FOG_BIT 0x00000080
#define GL_ACCUM_BUFFER_BIT 0x00000200
#define GL_VIEWPORT_BIT 0x00000800
#define GL_TRANSFORM_BIT 0x00001000
#define GL_ENABLE_BIT 0x00002000
#define GL_HINT_BIT 0x00008000
#define GL_EVAL_BIT 0x00010000
#define GL_LIST_BIT 0x00020000
#define GL_TEXTURE_BIT 0x00040000
#define GL_SCISSOR_BIT 0x00080000
#define GL_ALL_ATTRIB_BITS 0xFFFFFFFF
#define GL_CLIENT_PIXEL_STORE_BIT 0x00000001
#define GL_CLIENT_VERTEX_ARRAY_BIT 0x00000002
#define GL_CLIENT_ALL_ATTRIB_BITS 0xFFFFFFFF
#define GL_ATTRIB_STACK_DEPTH 0x0BB0
#define GL_CLIENT_ATTRIB_STACK_DEPTH 0x0BB1
#define GL_STACK_OVERFLOW 0x0503
#define GL_STACK_UNDERFLOW 0x0504

// GLU.
#define GLU_SMOOTH 100000
#define GLU_FLAT 100001
#define GLU_NONE 100002
typedef struct GLUquadric GLUquadric;
typedef GLUquadric GLUquadricObj;

#ifdef __cplusplus
extern "C" {
#endif

// What the layer adds to GL.
//
// The layer keeps the state of each context (matrices, the fixed-function
// switches, its compiled programs). Call LayerContextCurrent with a key of
// the context (the platform's handle) right after making a context current
// on a thread, and LayerContextDeleted before deleting one; a thread that
// never calls it gets a context state of its own. Textures are shared
// between contexts, as the contexts themselves share them.
void LayerContextCurrent(const void* context);
void LayerContextDeleted(const void* context);
// Draw calls the layer has made since the program started, on all contexts.
uint64_t LayerDrawCallCount(void);
// Programs the layer has compiled for the current context (one per state
// combination drawn with).
int LayerProgramCount(void);
// Whether the current context takes DXT textures as they are (else the layer
// decodes them to plain texels on upload).
GLboolean LayerContextHasS3tc(void);

// Matrices.
void LayerMatrixMode(GLenum mode);
void LayerLoadIdentity(void);
void LayerLoadMatrixf(const GLfloat* m);
void LayerPushMatrix(void);
void LayerPopMatrix(void);
void LayerTranslatef(GLfloat x, GLfloat y, GLfloat z);
void LayerTranslated(GLdouble x, GLdouble y, GLdouble z);
void LayerRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void LayerRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z);
void LayerScalef(GLfloat x, GLfloat y, GLfloat z);
void LayerOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                GLdouble zFar);
void LayerViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void LayerPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void LayerLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                 GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ);
GLint LayerProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble* model,
                   const GLdouble* proj, const GLint* view, GLdouble* winX, GLdouble* winY,
                   GLdouble* winZ);

// Immediate mode.
void LayerBegin(GLenum mode);
void LayerEnd(void);
void LayerVertex2i(GLint x, GLint y);
void LayerVertex2f(GLfloat x, GLfloat y);
void LayerVertex3f(GLfloat x, GLfloat y, GLfloat z);
void LayerVertex3d(GLdouble x, GLdouble y, GLdouble z);
void LayerTexCoord2f(GLfloat s, GLfloat t);
void LayerTexCoord2d(GLdouble s, GLdouble t);
void LayerColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void LayerColor4fv(const GLfloat* v);
void LayerNormal3f(GLfloat x, GLfloat y, GLfloat z);
void LayerRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2);
void LayerPointSize(GLfloat size);

// Fixed-function state.
void LayerEnable(GLenum cap);
void LayerDisable(GLenum cap);
GLboolean LayerIsEnabled(GLenum cap);
void LayerBlendFunc(GLenum sfactor, GLenum dfactor);
void LayerDepthMask(GLboolean flag);
void LayerDepthFunc(GLenum func);
void LayerColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
void LayerShadeModel(GLenum mode);
void LayerPolygonMode(GLenum face, GLenum mode);
void LayerClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void LayerClearDepth(GLclampd depth);
void LayerClear(GLbitfield mask);
void LayerScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void LayerHint(GLenum target, GLenum mode);
void LayerFogf(GLenum pname, GLfloat param);
void LayerFogi(GLenum pname, GLint param);
void LayerFogfv(GLenum pname, const GLfloat* params);
void LayerLightfv(GLenum light, GLenum pname, const GLfloat* params);
void LayerLighti(GLenum light, GLenum pname, GLint param);
void LayerGetLightfv(GLenum light, GLenum pname, GLfloat* params);
void LayerTexEnvi(GLenum target, GLenum pname, GLint param);
void LayerGetTexEnviv(GLenum target, GLenum pname, GLint* params);
void LayerPushAttrib(GLbitfield mask);
void LayerPopAttrib(void);
void LayerPushClientAttrib(GLbitfield mask);
void LayerPopClientAttrib(void);
void LayerPixelStorei(GLenum pname, GLint param);

// Textures.
void LayerGenTextures(GLsizei n, GLuint* textures);
void LayerDeleteTextures(GLsizei n, const GLuint* textures);
void LayerBindTexture(GLenum target, GLuint texture);
GLboolean LayerIsTexture(GLuint texture);
void LayerTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels);
void LayerCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                               GLsizei height, GLint border, GLsizei imageSize, const void* data);
void LayerTexParameteri(GLenum target, GLenum pname, GLint param);
void LayerGetTexParameteriv(GLenum target, GLenum pname, GLint* params);
void LayerGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params);
void LayerGetCompressedTexImage(GLenum target, GLint level, void* image);
void LayerGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels);

// Queries.
void LayerGetIntegerv(GLenum pname, GLint* params);
void LayerGetFloatv(GLenum pname, GLfloat* params);
void LayerGetDoublev(GLenum pname, GLdouble* params);
void LayerGetBooleanv(GLenum pname, GLboolean* params);
const GLubyte* LayerGetString(GLenum name);
GLenum LayerGetError(void);

// Pixels.
void LayerReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                     void* pixels);
void LayerDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels);
void LayerPixelZoom(GLfloat x, GLfloat y);
void LayerRasterPos2f(GLfloat x, GLfloat y);

// End of frame.
void LayerFlush(void);
void LayerFinish(void);

// GLU quadrics.
GLUquadric* LayerNewQuadric(void);
void LayerDeleteQuadric(GLUquadric* quadric);
void LayerQuadricNormals(GLUquadric* quadric, GLenum normals);
void LayerQuadricTexture(GLUquadric* quadric, GLboolean texture);
void LayerSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks);

#ifdef __cplusplus
}
#endif
