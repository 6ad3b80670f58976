/*
 * Reads fixed-function OpenGL state into a plain struct and compares two such structs field by
 * field, giving one line of text. CaptureRenderState needs a current context and only queries it,
 * while RenderStateChanges makes no OpenGL calls. Compare picks the Same and Text overloads by the
 * field's type, so switches, numbers and arrays go through one path. A new field has to be added
 * to the struct, the capture and the comparison; without the last, a change in it goes unnoticed.
 */
#pragma once
// A snapshot of the render state a drawing routine may touch, and what
// changed between two snapshots, for the tests that check what a routine
// leaves behind:
//
//     RenderState expected = CaptureRenderState();
//     DrawSomething();
//     expected.blend = false;               // what the routine is meant to change
//     expected.modelview = IdentityMatrix();
//     EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
//
// A mismatch names every value that differs, with what was expected and what
// was found, for example "GL_BLEND: expected off, found on".
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

using Matrix = std::array<GLfloat, 16>;
using Colour = std::array<GLfloat, 4>;

inline Matrix IdentityMatrix() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Holds plain values and no OpenGL handles to release, so a test can copy a snapshot and edit
// single fields to say what it expects.
struct RenderState {
    // Switches.
    bool blend, depthTest, fog, lighting, light1, texture2D, cullFace, alphaTest;
    // The depth write mask, which OpenGL keeps apart from the depth test switch: a routine can
    // restore one and forget the other.
    bool depthWrites;
    // Blending, depth and shading.
    GLint blendSource, blendDestination, depthFunction, shadeModel;
    // The bound picture.
    GLint texture;
    // Fog.
    GLint fogMode;
    GLfloat fogDensity, fogStart, fogEnd;
    Colour fogColour;
    // Colours and points.
    Colour colour, clearColour;
    GLfloat pointSize;
    // Matrices and stacks.
    GLint matrixMode, modelviewDepth, projectionDepth, attribDepth;
    // In OpenGL's column order, so a translation sits in elements 12, 13 and 14.
    Matrix modelview, projection;
};

inline RenderState CaptureRenderState() {
    // Starts from zeros because a query that OpenGL rejects writes nothing, and the field would
    // otherwise hold garbage.
    RenderState s{};
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.fog = glIsEnabled(GL_FOG);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.light1 = glIsEnabled(GL_LIGHT1);
    s.texture2D = glIsEnabled(GL_TEXTURE_2D);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    // OpenGL writes a GLboolean here, so a local of that type takes the value before it is turned
    // into bool.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    s.depthWrites = depthWrites == GL_TRUE;
    glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
    glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunction);
    glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
    // This is the binding of the active texture unit; bindings on other units are not recorded.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetIntegerv(GL_FOG_MODE, &s.fogMode);
    glGetFloatv(GL_FOG_DENSITY, &s.fogDensity);
    glGetFloatv(GL_FOG_START, &s.fogStart);
    glGetFloatv(GL_FOG_END, &s.fogEnd);
    glGetFloatv(GL_FOG_COLOR, s.fogColour.data());
    // The current colour changes with each glColor call, so a routine that sets a colour and does
    // not restore it shows up here.
    glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour.data());
    glGetFloatv(GL_POINT_SIZE, &s.pointSize);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    // The matrix stacks have depth 1 when nothing is pushed and the attribute stack has depth 0,
    // so a push without its pop reads one higher afterwards.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    // Both matrices are asked for by name, so the result does not depend on the matrix mode and
    // the mode need not be switched.
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    return s;
}

namespace render_state_detail {

// Colours and fog values come back as the floats that were set; matrices
// may differ in the last bits when the driver multiplies them out.
constexpr double Tolerance = 1e-6;
constexpr double MatrixTolerance = 1e-5;

inline std::string Text(bool on) {
    return on ? "on" : "off";
}

inline std::string Text(GLint value) {
    char text[32];
    // GL_LEQUAL prints as "515 (0x0203)", which can be looked up in the OpenGL headers, while a
    // small number such as a stack depth of 2 prints as "2". A texture number of 256 or more gets
    // the hex form too.
    if (value >= 0x0100 && value <= 0xFFFF) // also shown as the enum's hex value
        std::snprintf(text, sizeof text, "%d (0x%04X)", value, static_cast<unsigned>(value));
    else
        std::snprintf(text, sizeof text, "%d", value);
    return text;
}

inline std::string Text(GLfloat value) {
    char text[32];
    // Six significant digits are shown, so 1 and 1.000002 count as different yet both print as
    // "1".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

template <std::size_t N> std::string Text(const std::array<GLfloat, N>& values) {
    // A colour comes out as "(1 0.5 0 1)", with a space before each value but the first.
    std::string text = "(";
    for (std::size_t i = 0; i < N; ++i)
        text += (i ? " " : "") + Text(values[i]);
    return text + ")";
}

inline bool Same(bool a, bool b) {
    return a == b;
}
inline bool Same(GLint a, GLint b) {
    return a == b;
}
inline bool Same(GLfloat a, GLfloat b) {
    // The tolerance is absolute. From 16 upwards neighbouring floats lie more than 1e-6 apart, so
    // there only equal values pass.
    return std::fabs(static_cast<double>(a) - b) <= Tolerance;
}
template <std::size_t N>
bool Same(const std::array<GLfloat, N>& a, const std::array<GLfloat, N>& b) {
    // The length alone decides: 16 values are taken for a matrix and get the looser limit, other
    // lengths such as the 4 of a colour get the strict one.
    const double tolerance = N == 16 ? MatrixTolerance : Tolerance;
    for (std::size_t i = 0; i < N; ++i)
        if (std::fabs(static_cast<double>(a[i]) - b[i]) > tolerance) return false;
    return true;
}

// The Same and Text overloads for bool, GLint and GLfloat must be declared above this template,
// since for built-in types names are looked up only where the template is defined.
template <typename T>
void Compare(std::string& out, const char* name, const T& expected, const T& found) {
    if (Same(expected, found)) return;
    // The separator goes in only when out already holds a difference, so an empty out still means
    // that nothing differed.
    out += std::string(out.empty() ? "" : "; ") + name + ": expected " + Text(expected) +
           ", found " + Text(found);
}

} // namespace render_state_detail

// Every value that differs between the two, "" when none does.
inline std::string RenderStateChanges(const RenderState& expected, const RenderState& found) {
    using render_state_detail::Compare;
    // Differences appear in the order of the calls below, and each call passes expected before
    // found; swapping them would turn the message round.
    std::string out;
    Compare(out, "GL_BLEND", expected.blend, found.blend);
    Compare(out, "GL_DEPTH_TEST", expected.depthTest, found.depthTest);
    Compare(out, "GL_FOG", expected.fog, found.fog);
    Compare(out, "GL_LIGHTING", expected.lighting, found.lighting);
    Compare(out, "GL_LIGHT1", expected.light1, found.light1);
    Compare(out, "GL_TEXTURE_2D", expected.texture2D, found.texture2D);
    Compare(out, "GL_CULL_FACE", expected.cullFace, found.cullFace);
    Compare(out, "GL_ALPHA_TEST", expected.alphaTest, found.alphaTest);
    Compare(out, "GL_DEPTH_WRITEMASK", expected.depthWrites, found.depthWrites);
    // Enum fields go through the GLint overload, so GL_SRC_ALPHA is reported as "770 (0x0302)".
    Compare(out, "GL_BLEND_SRC", expected.blendSource, found.blendSource);
    Compare(out, "GL_BLEND_DST", expected.blendDestination, found.blendDestination);
    Compare(out, "GL_DEPTH_FUNC", expected.depthFunction, found.depthFunction);
    Compare(out, "GL_SHADE_MODEL", expected.shadeModel, found.shadeModel);
    Compare(out, "GL_TEXTURE_BINDING_2D", expected.texture, found.texture);
    Compare(out, "GL_FOG_MODE", expected.fogMode, found.fogMode);
    Compare(out, "GL_FOG_DENSITY", expected.fogDensity, found.fogDensity);
    Compare(out, "GL_FOG_START", expected.fogStart, found.fogStart);
    Compare(out, "GL_FOG_END", expected.fogEnd, found.fogEnd);
    Compare(out, "GL_FOG_COLOR", expected.fogColour, found.fogColour);
    Compare(out, "GL_CURRENT_COLOR", expected.colour, found.colour);
    Compare(out, "GL_COLOR_CLEAR_VALUE", expected.clearColour, found.clearColour);
    Compare(out, "GL_POINT_SIZE", expected.pointSize, found.pointSize);
    Compare(out, "GL_MATRIX_MODE", expected.matrixMode, found.matrixMode);
    // An unmatched glPushMatrix reads "GL_MODELVIEW_STACK_DEPTH: expected 1, found 2" when the
    // stack was at its base before.
    Compare(out, "GL_MODELVIEW_STACK_DEPTH", expected.modelviewDepth, found.modelviewDepth);
    Compare(out, "GL_PROJECTION_STACK_DEPTH", expected.projectionDepth, found.projectionDepth);
    Compare(out, "GL_ATTRIB_STACK_DEPTH", expected.attribDepth, found.attribDepth);
    // One element outside the tolerance prints all 16 values of both matrices.
    Compare(out, "GL_MODELVIEW_MATRIX", expected.modelview, found.modelview);
    Compare(out, "GL_PROJECTION_MATRIX", expected.projection, found.projection);
    return out;
}
