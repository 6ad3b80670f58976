// The contexts' state, the errors queue, matrices and the fixed-function
// switches.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "gles2/layer_state.h"

namespace layer {

// Keeps a software copy of fixed-function OpenGL state for each real GLES 2 context and answers
// the calls that change or query it. A call finds its record through Current(), checks its
// arguments, then writes into the record; a refused call adds to the error queue that
// LayerGetError empties. The setters send nothing to the driver: the drawing code reads the state
// as it queues a primitive, so what is already queued keeps the state it was given under.
// LayerPopAttrib is the exception, since it may draw the queue and reapply a texture's parameters.
std::atomic<uint64_t> DrawCalls{0};

namespace {

// Guards the map itself, in the two calls that look contexts up or remove them; the state inside a
// Context is read and written without it.
std::mutex ContextsMutex;
std::map<const void*, std::unique_ptr<Context>> Contexts; // under ContextsMutex
// Points into Contexts without owning anything; null makes Current() fall back on ThreadContext.
thread_local Context* CurrentContext = nullptr;
thread_local std::unique_ptr<Context> ThreadContext; // for threads that never name one

// One limit for both the attribute stack and the client attribute stack.
constexpr size_t MaxAttribDepth = 16;
// Indexed by StackIndex, so the order must match its results. A limit counts the matrix that is
// there from the start: projection allows one push, and a second one overflows.
constexpr size_t MaxMatrixDepth[3] = {32, 2, 2}; // modelview, projection, texture

// A context's first use: the initial state, with the viewport and scissor
// box the context itself starts with (its window's size).
void Initialize(Context& c) {
    c.initialized = true;
    // The zeros stand if the query writes nothing into box.
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, box);
    std::memcpy(c.state.viewport.data(), box, sizeof box);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    std::memcpy(c.state.scissorBox.data(), box, sizeof box);
    // GL_LIGHT0 starts white, the others dark.
    c.state.lights[0].diffuse = {1, 1, 1, 1};
    c.state.lights[0].specular = {1, 1, 1, 1};
    // Errors of the real context made before the layer knew it are lost. A
    // context hands each of its few error flags out once; one that answers
    // the same error twice running never clears (some drivers do that with
    // no context current), so the reading stops there, or after the eighth.
    GLenum previous = GL_NO_ERROR;
    // A context that answers GL_INVALID_ENUM to every call is read twice: the second answer equals
    // `previous` and ends the loop.
    for (int read = 0; read < 8; ++read) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR || error == previous) break;
        previous = error;
    }
}

// Any mode other than projection and texture falls to stack 0, the modelview; LayerMatrixMode lets
// only the three known modes be stored, so nothing else arrives here from the state.
int StackIndex(GLenum mode) {
    return mode == GL_PROJECTION ? 1 : mode == GL_TEXTURE ? 2 : 0;
}

} // namespace

// Finds the record every layer call works on. The first call on a record also runs Initialize,
// which queries the real context, so that context should be current by then.
Context& Current() {
    Context* c = CurrentContext;
    if (!c) {
        // Made once per thread and kept until the thread ends, so state set with no context named
        // survives from call to call.
        if (!ThreadContext) ThreadContext = std::make_unique<Context>();
        c = ThreadContext.get();
    }
    if (!c->initialized) Initialize(*c);
    return *c;
}

// Returns nothing so that void calls can write `return AddError(...)` and leave in one statement,
// before they change any state.
void AddError(GLenum error) {
    Context& c = Current();
    // Like a desktop OpenGL, one entry per kind until it is read.
    for (GLenum e : c.errors)
        if (e == error) return;
    // The order is that of first occurrence, and LayerGetError reads from the front: after invalid
    // enum, invalid value, invalid enum the queue holds two entries, enum first.
    c.errors.push_back(error);
}

// Matrices are stored column by column, element (row, col) at col * 4 + row. The product applies b
// to a vector first and a second: with a translation by 5 as a and a scale by 2 as b, x = 1
// becomes 2 and then 7.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    // The result is built apart from the operands, so a caller may assign it back to one of them,
    // as MultiplyCurrent does.
    Matrix r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = sum;
        }
    return r;
}

// Computes a times the column vector `in`. The two arrays must not overlap, because out is written
// while in is still being read.
void Transform(const Matrix& a, const float in[4], float out[4]) {
    for (int row = 0; row < 4; ++row)
        out[row] =
            a.m[row] * in[0] + a.m[4 + row] * in[1] + a.m[8 + row] * in[2] + a.m[12 + row] * in[3];
}

// Returns false for a singular matrix and leaves *inverse untouched. It is written only after the
// elimination, from the working copy.
bool Invert(const Matrix& a, Matrix* inverse) {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double m[4][8];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // The left half takes the matrix, turned from column order into rows, and the right
            // half the identity; the steps that reduce the left half to the identity turn the
            // right half into the inverse.
            m[row][col] = a.m[col * 4 + row];
            m[row][col + 4] = row == col ? 1 : 0;
        }
    for (int col = 0; col < 4; ++col) {
        // The largest remaining entry of the column becomes the pivot, which keeps the factors
        // small and avoids dividing by a zero that a row swap can cure.
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        // Only an exact zero counts as singular; a nearly singular matrix passes and gives very
        // large entries.
        if (m[pivot][col] == 0) return false;
        if (pivot != col)
            for (int k = 0; k < 8; ++k)
                std::swap(m[pivot][k], m[col][k]);
        // Taken before the loop, since the loop overwrites m[col][col] itself.
        double scale = 1 / m[col][col];
        for (int k = 0; k < 8; ++k)
            m[col][k] *= scale;
        for (int row = 0; row < 4; ++row)
            if (row != col) {
                // Copied first, because the loop changes m[row][col] when k reaches col, and later
                // columns still need the old value.
                double f = m[row][col];
                for (int k = 0; k < 8; ++k)
                    m[row][k] -= f * m[col][k];
            }
    }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            inverse->m[col * 4 + row] = static_cast<float>(m[row][col + 4]);
    return true;
}

// Packs the key into the number ProgramFor caches programs under. Everything the shader sources
// depend on must have its bits here, or two different programs would share one entry.
uint32_t ProgramKey::Bits() const {
    // Modulate, the remaining mode, is 0, as is GL_EXP for the fog below.
    uint32_t envBits = envMode == GL_REPLACE ? 1 : envMode == GL_DECAL ? 2 : 0;
    uint32_t fogBits = fogMode == GL_LINEAR ? 1 : fogMode == GL_EXP2 ? 2 : 0;
    // Each two-bit field is shifted clear of its neighbours: environment in bits 2 and 3, fog mode
    // in bits 6 and 7. A textured draw with replace and linear fog gives 2 + 4 + 32 + 64 = 102.
    return (points ? 1u : 0u) | (texture ? 2u : 0u) | envBits << 2 | (textureAlpha ? 16u : 0u) |
           (fog ? 32u : 0u) | fogBits << 6 | (lighting ? 256u : 0u) | (light[0] ? 512u : 0u) |
           (light[1] ? 1024u : 0u) | (clampToBorder ? 2048u : 0u);
}

} // namespace layer

using namespace layer;

namespace {

// The reference points into a vector, so it must not be held across a push on the same stack.
Matrix& Top() {
    Context& c = Current();
    return c.stacks[StackIndex(c.state.matrixMode)].back();
}

// Multiplies the current matrix by m on the right, as every matrix call does.
void MultiplyCurrent(const Matrix& m) {
    Context& c = Current();
    // The matrix calls that end here get their check for an open LayerBegin from this line.
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    Matrix& top = Top();
    top = Multiply(top, m);
}

// Maps a capability to its field for setting and querying alike, so both accept exactly the same
// names. Null means the layer does not know the capability; GL_LIGHT2 is one such, as only two
// lights exist.
bool* EnableFlag(ServerState& s, GLenum cap) {
    switch (cap) {
    case GL_TEXTURE_2D:
        return &s.texture2D;
    case GL_BLEND:
        return &s.blend;
    case GL_DEPTH_TEST:
        return &s.depthTest;
    case GL_FOG:
        return &s.fog;
    case GL_LIGHTING:
        return &s.lighting;
    case GL_LIGHT0:
        return &s.lights[0].enabled;
    case GL_LIGHT1:
        return &s.lights[1].enabled;
    case GL_CULL_FACE:
        return &s.cullFace;
    case GL_ALPHA_TEST:
        return &s.alphaTest;
    case GL_SCISSOR_TEST:
        return &s.scissorTest;
    case GL_STENCIL_TEST:
        return &s.stencilTest;
    case GL_DITHER:
        return &s.dither;
    case GL_NORMALIZE:
        return &s.normalize;
    case GL_COLOR_MATERIAL:
        return &s.colorMaterial;
    case GL_TEXTURE_GEN_S:
        return &s.texGenS;
    case GL_TEXTURE_GEN_T:
        return &s.texGenT;
    case GL_POINT_SMOOTH:
        return &s.pointSmooth;
    case GL_LINE_SMOOTH:
        return &s.lineSmooth;
    case GL_POLYGON_SMOOTH:
        return &s.polygonSmooth;
    default:
        return nullptr;
    }
}

// Records the switch only. A queued batch carries its own copy of the state, so no flush is needed
// here.
void SetEnabled(GLenum cap, bool on) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    bool* flag = EnableFlag(c.state, cap);
    if (!flag) return AddError(GL_INVALID_ENUM);
    *flag = on;
}

} // namespace

extern "C" {

// Chooses the record for the calling thread alone. Null does not fail: later calls on this thread
// then use its ThreadContext.
void LayerContextCurrent(const void* context) {
    if (!context) {
        CurrentContext = nullptr;
        return;
    }
    std::lock_guard<std::mutex> lock(ContextsMutex);
    // operator[] adds an empty slot for an unknown context, which the next line fills; a known one
    // gets back its earlier state, stacks and programs.
    std::unique_ptr<Context>& slot = Contexts[context];
    if (!slot) slot = std::make_unique<Context>();
    CurrentContext = slot.get();
}

// Must be told of a deleted context before its address can be used again, or a new context at the
// same address would inherit the old record. An unknown address is ignored.
void LayerContextDeleted(const void* context) {
    std::lock_guard<std::mutex> lock(ContextsMutex);
    auto it = Contexts.find(context);
    if (it == Contexts.end()) return;
    // The context's programs and buffers go with the context itself.
    if (CurrentContext == it->second.get()) CurrentContext = nullptr;
    // Comes last, because the comparison above needs the pointer that this destroys.
    Contexts.erase(it);
}

uint64_t LayerDrawCallCount(void) {
    // Relaxed order is enough for a bare count, which no other data depends on. The total covers
    // all threads and contexts.
    return DrawCalls.load(std::memory_order_relaxed);
}

int LayerProgramCount(void) {
    // Counts the programs of the current record alone, one for each distinct key drawn so far.
    return static_cast<int>(Current().programs.size());
}

GLenum LayerGetError(void) {
    Context& c = Current();
    // The layer's own errors first, then the context's.
    if (!c.errors.empty()) {
        // Takes the oldest entry, one per call, so a caller that wants a clean slate must read
        // until GL_NO_ERROR.
        GLenum e = c.errors.front();
        c.errors.erase(c.errors.begin());
        return e;
    }
    // Primitives still queued have not reached the driver, so errors they cause can show up only
    // after the batch is drawn.
    return glGetError();
}

void LayerMatrixMode(GLenum mode) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    // The mode picks an index in StackIndex, which would take an unknown one for the modelview; it
    // has to be stopped here.
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE)
        return AddError(GL_INVALID_ENUM);
    c.state.matrixMode = mode;
}

void LayerLoadIdentity(void) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    // Relies on a default Matrix being the identity, as do the calls below that fill in only some
    // elements.
    Top() = Matrix();
}

void LayerLoadMatrixf(const GLfloat* m) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    // The caller's sixteen floats are column by column, the layout Matrix uses, so a plain copy
    // will do.
    std::memcpy(Top().m.data(), m, sizeof(float) * 16);
}

void LayerPushMatrix(void) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    int i = StackIndex(c.state.matrixMode);
    // The size counts the current matrix too, so the modelview stack takes 31 pushes from its
    // initial single entry. A refused push leaves the stack as it was.
    if (c.stacks[i].size() >= MaxMatrixDepth[i]) return AddError(GL_STACK_OVERFLOW);
    c.stacks[i].push_back(c.stacks[i].back());
}

void LayerPopMatrix(void) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    int i = StackIndex(c.state.matrixMode);
    // The last matrix stays, which is why back() can be used on a stack elsewhere without a test
    // for empty.
    if (c.stacks[i].size() <= 1) return AddError(GL_STACK_UNDERFLOW);
    c.stacks[i].pop_back();
}

void LayerTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    // Elements 12 to 14 are the fourth column, the translation; the rest stays the identity.
    Matrix m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    MultiplyCurrent(m);
}

void LayerTranslated(GLdouble x, GLdouble y, GLdouble z) {
    LayerTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void LayerRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    // Rounded as the desktop OpenGL rounds it, to the last bit: the sine and
    // cosine in single precision of the angle in radians, a rotation about
    // one axis written out exactly, any other from the normalised axis.
    // Points that a rotation puts on a pixel's edge light the same pixel.
    const float radians = static_cast<float>(angle * M_PI / 180.0);
    // Both come from the radians already rounded to float; computing them from the double would
    // change the last bits.
    const float s = std::sin(radians), co = std::cos(radians);
    Matrix m;
    // Lets the formulas be written by row and column while the storage stays column by column.
    auto at = [&m](int row, int col) -> float& { return m.m[col * 4 + row]; };
    if (x == 0 && y == 0 && z != 0) {
        at(0, 0) = at(1, 1) = co;
        // A negative axis turns the other way, so only the sign of the sine flips. With angle 90
        // and z = 1, at(1, 0) is 1 and at(0, 1) is -1: the x axis goes to the y axis.
        at(0, 1) = z < 0 ? s : -s;
        at(1, 0) = z < 0 ? -s : s;
    } else if (x == 0 && z == 0 && y != 0) {
        at(0, 0) = at(2, 2) = co;
        at(0, 2) = y < 0 ? -s : s;
        at(2, 0) = y < 0 ? s : -s;
    } else if (y == 0 && z == 0 && x != 0) {
        at(1, 1) = at(2, 2) = co;
        at(1, 2) = x < 0 ? s : -s;
        at(2, 1) = x < 0 ? -s : s;
    } else {
        // The zero axis also ends up here, since each branch above asks for one component that is
        // not zero; the test on the length then avoids dividing by it.
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length <= 1.0e-4f) return; // no axis: no rotation
        x /= length;
        y /= length;
        z /= length;
        const float t = 1 - co;
        at(0, 0) = t * (x * x) + co;
        at(0, 1) = t * (x * y) - z * s;
        at(0, 2) = t * (z * x) + y * s;
        at(1, 0) = t * (x * y) + z * s;
        at(1, 1) = t * (y * y) + co;
        at(1, 2) = t * (y * z) - x * s;
        at(2, 0) = t * (z * x) - y * s;
        at(2, 1) = t * (y * z) + x * s;
        at(2, 2) = t * (z * z) + co;
    }
    MultiplyCurrent(m);
}

void LayerRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
    LayerRotatef(static_cast<float>(angle), static_cast<float>(x), static_cast<float>(y),
                 static_cast<float>(z));
}

void LayerScalef(GLfloat x, GLfloat y, GLfloat z) {
    Matrix m;
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    MultiplyCurrent(m);
}

void LayerOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                GLdouble zFar) {
    // Each of these differences is a divisor below. Nothing has been multiplied yet, so the
    // current matrix is unchanged on failure.
    if (left == right || bottom == top || zNear == zFar) return AddError(GL_INVALID_VALUE);
    Matrix m;
    // With left 0, right 640, bottom 480 and top 0, x is scaled by 2 / 640 and moved by -1, y is
    // scaled by -2 / 480 and moved by +1: the point (0, 0) lands at (-1, 1), the upper left
    // corner.
    m.m[0] = static_cast<float>(2 / (right - left));
    m.m[5] = static_cast<float>(2 / (top - bottom));
    m.m[10] = static_cast<float>(-2 / (zFar - zNear));
    m.m[12] = static_cast<float>(-(right + left) / (right - left));
    m.m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    m.m[14] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    MultiplyCurrent(m);
}

void LayerPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    double radians = fovy / 2 * M_PI / 180;
    double deltaZ = zFar - zNear;
    double sine = std::sin(radians);
    // Degenerate input leaves the matrix alone and records no error, unlike LayerOrtho.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    double cotangent = std::cos(radians) / sine;
    Matrix m;
    m.m[0] = static_cast<float>(cotangent / aspect);
    m.m[5] = static_cast<float>(cotangent);
    // With near 1 and far 3 this is -2 and element 14 is -3. A point at z = -1 gets depth -1 over
    // w = 1, one at z = -3 gets 3 over w = 3, so the range maps to -1 through 1.
    m.m[10] = static_cast<float>(-(zFar + zNear) / deltaZ);
    // Makes w the distance in front of the eye, -z; element 15 has to lose the identity's 1 for
    // that.
    m.m[11] = -1;
    m.m[14] = static_cast<float>(-2 * zNear * zFar / deltaZ);
    m.m[15] = 0;
    MultiplyCurrent(m);
}

void LayerLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                 GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    // In single precision, as GLU works it out: the camera's axes are then
    // the same to the last bit.
    float f[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                  static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    auto normalize = [](float* v) {
        const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A zero vector stays zero instead of turning into NaN. That happens to the view direction
        // when eye and centre coincide, and to `side` when up is parallel to the view.
        if (r == 0) return;
        v[0] /= r;
        v[1] /= r;
        v[2] /= r;
    };
    auto cross = [](const float* a, const float* b, float* r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    // The cross products need f at unit length: side is normalised after its product, and u then
    // has unit length without a further step because side and f are perpendicular.
    normalize(f);
    float side[3], u[3];
    cross(f, up, side);
    normalize(side);
    cross(side, f, u);
    Matrix m;
    // The axes go into the rows, which turns world directions into camera ones. From (0, 0, 5)
    // towards the origin with up (0, 1, 0), f is (0, 0, -1), side (1, 0, 0) and u (0, 1, 0), so
    // the rotation is the identity.
    for (int i = 0; i < 3; ++i) {
        m.m[i * 4 + 0] = side[i];
        m.m[i * 4 + 1] = u[i];
        m.m[i * 4 + 2] = -f[i];
    }
    MultiplyCurrent(m);
    // Multiplied after the rotation, hence applied to points before it: the eye moves to the
    // origin first, then the axes turn.
    LayerTranslated(-eyeX, -eyeY, -eyeZ);
}

// Works from the matrices and viewport passed in and touches no context, so it can be called at
// any time.
GLint LayerProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble* model,
                   const GLdouble* proj, const GLint* view, GLdouble* winX, GLdouble* winY,
                   GLdouble* winZ) {
    double in[4] = {objX, objY, objZ, 1}, eye[4], clip[4];
    for (int row = 0; row < 4; ++row)
        eye[row] = model[row] * in[0] + model[4 + row] * in[1] + model[8 + row] * in[2] +
                   model[12 + row] * in[3];
    for (int row = 0; row < 4; ++row)
        clip[row] = proj[row] * eye[0] + proj[4 + row] * eye[1] + proj[8 + row] * eye[2] +
                    proj[12 + row] * eye[3];
    // The outputs are left unwritten in this case, so callers have to look at the result before
    // using them.
    if (clip[3] == 0) return GL_FALSE;
    // Divides by w and moves -1 through 1 to 0 through 1; the viewport then scales it. The centre
    // of a 640 pixel wide view at x = 0 gives 0.5 * 640 = 320.
    for (int i = 0; i < 3; ++i)
        clip[i] = clip[i] / clip[3] * 0.5 + 0.5;
    *winX = clip[0] * view[2] + view[0];
    *winY = clip[1] * view[3] + view[1];
    *winZ = clip[2];
    return GL_TRUE;
}

void LayerViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (width < 0 || height < 0) return AddError(GL_INVALID_VALUE);
    // Stored alone; the viewport is part of the state compared for every primitive, so the next
    // one starts a new batch if it differs.
    Current().state.viewport = {x, y, width, height};
}

void LayerScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (width < 0 || height < 0) return AddError(GL_INVALID_VALUE);
    Current().state.scissorBox = {x, y, width, height};
}

void LayerEnable(GLenum cap) {
    SetEnabled(cap, true);
}

void LayerDisable(GLenum cap) {
    SetEnabled(cap, false);
}

// Answers from the layer's record, not from the driver, whose switches may lag behind until the
// next flush.
GLboolean LayerIsEnabled(GLenum cap) {
    bool* flag = EnableFlag(Current().state, cap);
    if (!flag) {
        AddError(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return *flag ? GL_TRUE : GL_FALSE;
}

void LayerBlendFunc(GLenum sfactor, GLenum dfactor) {
    // OpenGL 1.1 takes the destination's colour only as a source factor and the source's colour
    // only as a destination factor, so the same constant can be valid on one side and not on the
    // other.
    auto valid = [](GLenum f, bool source) {
        switch (f) {
        case GL_ZERO:
        case GL_ONE:
        case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA:
        case GL_DST_ALPHA:
        case GL_ONE_MINUS_DST_ALPHA:
            return true;
        case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR:
        case GL_SRC_ALPHA_SATURATE:
            return source;
        case GL_SRC_COLOR:
        case GL_ONE_MINUS_SRC_COLOR:
            return !source;
        default:
            return false;
        }
    };
    // Both factors are tested before either is stored, so a bad pair changes neither.
    if (!valid(sfactor, true) || !valid(dfactor, false)) return AddError(GL_INVALID_ENUM);
    Context& c = Current();
    c.state.blendSrc = sfactor;
    c.state.blendDst = dfactor;
}

void LayerDepthMask(GLboolean flag) {
    Current().state.depthMask = flag != GL_FALSE;
}

void LayerDepthFunc(GLenum func) {
    // The eight comparison constants run without a gap from GL_NEVER to GL_ALWAYS, so a range test
    // covers them.
    if (func < GL_NEVER || func > GL_ALWAYS) return AddError(GL_INVALID_ENUM);
    Current().state.depthFunc = func;
}

void LayerColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    Current().state.colorMask = {r != GL_FALSE, g != GL_FALSE, b != GL_FALSE, a != GL_FALSE};
}

void LayerShadeModel(GLenum mode) {
    if (mode != GL_FLAT && mode != GL_SMOOTH) return AddError(GL_INVALID_ENUM);
    Current().state.shadeModel = mode;
}

void LayerPolygonMode(GLenum face, GLenum mode) {
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK)
        return AddError(GL_INVALID_ENUM);
    if (mode != GL_POINT && mode != GL_LINE && mode != GL_FILL) return AddError(GL_INVALID_ENUM);
    // Only filled polygons are drawn; the mode is kept for the queries.
    Current().state.polygonMode = mode;
}

void LayerClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    // Values outside 0 to 1 are brought to the nearer end: -0.5 is kept as 0 and 1.5 as 1, and
    // queries of the state see the clamped numbers.
    auto clamp = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    Current().state.clearColor = {clamp(r), clamp(g), clamp(b), clamp(a)};
}

void LayerClearDepth(GLclampd depth) {
    Current().state.clearDepth = static_cast<float>(depth < 0 ? 0 : depth > 1 ? 1 : depth);
}

void LayerHint(GLenum target, GLenum mode) {
    if (mode != GL_FASTEST && mode != GL_NICEST && mode != GL_DONT_CARE)
        return AddError(GL_INVALID_ENUM);
    if (target != GL_PERSPECTIVE_CORRECTION_HINT) return AddError(GL_INVALID_ENUM);
    // Perspective-correct interpolation is what GLES 2 always does.
    Current().state.perspectiveHint = mode;
}

// Integer calls and the scalar names of the vector call end up here, so the checks stand in one
// place.
void LayerFogf(GLenum pname, GLfloat param) {
    ServerState& s = Current().state;
    switch (pname) {
    case GL_FOG_DENSITY:
        if (param < 0) return AddError(GL_INVALID_VALUE);
        s.fogDensity = param;
        return;
    case GL_FOG_START:
        s.fogStart = param;
        return;
    case GL_FOG_END:
        s.fogEnd = param;
        return;
    case GL_FOG_MODE: {
        // The mode arrives as a float; the fog constants are small whole numbers that a float
        // holds exactly, so the cast gives the same constant back.
        GLenum mode = static_cast<GLenum>(param);
        if (mode != GL_LINEAR && mode != GL_EXP && mode != GL_EXP2)
            return AddError(GL_INVALID_ENUM);
        s.fogMode = mode;
        return;
    }
    default:
        AddError(GL_INVALID_ENUM);
    }
}

void LayerFogi(GLenum pname, GLint param) {
    LayerFogf(pname, static_cast<float>(param));
}

void LayerFogfv(GLenum pname, const GLfloat* params) {
    // Only the colour has four values. Other names pass on their first value, so one float is all
    // that is read for them.
    if (pname == GL_FOG_COLOR) {
        auto clamp = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
        Current().state.fogColor = {clamp(params[0]), clamp(params[1]), clamp(params[2]),
                                    clamp(params[3])};
        return;
    }
    LayerFogf(pname, params[0]);
}

void LayerLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    if (light != GL_LIGHT0 && light != GL_LIGHT1) return AddError(GL_INVALID_ENUM);
    Context& c = Current();
    // The check above keeps the index to 0 or 1, the two lights the state has.
    Light& l = c.state.lights[light - GL_LIGHT0];
    switch (pname) {
    case GL_AMBIENT:
        std::memcpy(l.ambient.data(), params, sizeof(float) * 4);
        return;
    case GL_DIFFUSE:
        std::memcpy(l.diffuse.data(), params, sizeof(float) * 4);
        return;
    case GL_SPECULAR:
        std::memcpy(l.specular.data(), params, sizeof(float) * 4);
        return;
    // Stack 0 is used whatever the matrix mode. Later changes to the modelview do not move the
    // light; it must be set again after the camera changes.
    case GL_POSITION:
        // Kept in eye coordinates: under the modelview matrix of the call.
        Transform(c.stacks[0].back(), params, l.position.data());
        return;
    default:
        AddError(GL_INVALID_ENUM);
    }
}

void LayerLighti(GLenum light, GLenum pname, GLint param) {
    // The scalar parameters (spot and attenuation) stay at their initial values.
    if (light != GL_LIGHT0 && light != GL_LIGHT1) return AddError(GL_INVALID_ENUM);
    (void)pname;
    (void)param;
    AddError(GL_INVALID_ENUM);
}

void LayerGetLightfv(GLenum light, GLenum pname, GLfloat* params) {
    if (light != GL_LIGHT0 && light != GL_LIGHT1) return AddError(GL_INVALID_ENUM);
    const Light& l = Current().state.lights[light - GL_LIGHT0];
    // A position comes back in eye coordinates, as LayerLightfv stored it, not as the caller gave
    // it.
    const std::array<float, 4>* v = pname == GL_AMBIENT    ? &l.ambient
                                    : pname == GL_DIFFUSE  ? &l.diffuse
                                    : pname == GL_SPECULAR ? &l.specular
                                    : pname == GL_POSITION ? &l.position
                                                           : nullptr;
    if (!v) return AddError(GL_INVALID_ENUM);
    std::memcpy(params, v->data(), sizeof(float) * 4);
}

void LayerTexEnvi(GLenum target, GLenum pname, GLint param) {
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) return AddError(GL_INVALID_ENUM);
    if (param != GL_MODULATE && param != GL_REPLACE && param != GL_DECAL)
        return AddError(GL_INVALID_ENUM);
    Current().state.envMode = static_cast<GLenum>(param);
}

void LayerGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) return AddError(GL_INVALID_ENUM);
    *params = static_cast<GLint>(Current().state.envMode);
}

void LayerPointSize(GLfloat size) {
    // Kept as given here; rounding to a whole size happens when the draw state is built.
    if (size <= 0) return AddError(GL_INVALID_VALUE);
    Current().state.pointSize = size;
}

void LayerPixelZoom(GLfloat x, GLfloat y) {
    Context& c = Current();
    c.state.zoomX = x;
    c.state.zoomY = y;
}

void LayerPushAttrib(GLbitfield mask) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    if (c.attribStack.size() >= MaxAttribDepth) return AddError(GL_STACK_OVERFLOW);
    // The whole state is copied whatever the mask says; the mask is kept beside it and decides at
    // the pop what goes back.
    SavedAttributes saved{mask, c.state, {}};
    // Parameters belong to the texture, not to the state, so they need a copy of their own. The
    // lock is needed because the texture table is reached from outside this context.
    if (c.state.boundTexture != 0) {
        std::lock_guard<std::mutex> lock(TextureMutex());
        auto it = Textures().find(c.state.boundTexture);
        if (it != Textures().end()) saved.boundParameters = it->second.parameters;
    }
    c.attribStack.push_back(saved);
}

void LayerPopAttrib(void) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    if (c.attribStack.empty()) return AddError(GL_STACK_UNDERFLOW);
    // A copy, because pop_back destroys the entry that a reference would point to.
    SavedAttributes saved = c.attribStack.back();
    c.attribStack.pop_back();
    const ServerState& o = saved.state;
    ServerState& s = c.state;
    // Groups overlap, for instance lighting and enable both hold the lighting switch. Each writes
    // the same saved value, so the order of the blocks does not matter to such a field.
    GLbitfield m = saved.mask;
    if (m & GL_CURRENT_BIT) {
        s.color = o.color;
        s.texCoord = o.texCoord;
        s.normal = o.normal;
        s.rasterPos = o.rasterPos;
        s.rasterValid = o.rasterValid;
    }
    if (m & GL_POINT_BIT) {
        s.pointSize = o.pointSize;
        s.pointSmooth = o.pointSmooth;
    }
    if (m & GL_LINE_BIT) s.lineSmooth = o.lineSmooth;
    if (m & GL_POLYGON_BIT) {
        s.cullFace = o.cullFace;
        s.cullFaceMode = o.cullFaceMode;
        s.polygonMode = o.polygonMode;
        s.polygonSmooth = o.polygonSmooth;
    }
    if (m & GL_LIGHTING_BIT) {
        s.lighting = o.lighting;
        s.shadeModel = o.shadeModel;
        s.colorMaterial = o.colorMaterial;
        // Positions were saved in eye coordinates and go back as they are, without another pass
        // through the modelview.
        for (int i = 0; i < 2; ++i)
            s.lights[i] = o.lights[i];
    }
    if (m & GL_FOG_BIT) {
        s.fog = o.fog;
        s.fogMode = o.fogMode;
        s.fogDensity = o.fogDensity;
        s.fogStart = o.fogStart;
        s.fogEnd = o.fogEnd;
        s.fogColor = o.fogColor;
    }
    if (m & GL_DEPTH_BUFFER_BIT) {
        s.depthTest = o.depthTest;
        s.depthFunc = o.depthFunc;
        s.depthMask = o.depthMask;
        s.clearDepth = o.clearDepth;
    }
    if (m & GL_COLOR_BUFFER_BIT) {
        s.alphaTest = o.alphaTest;
        s.blend = o.blend;
        s.blendSrc = o.blendSrc;
        s.blendDst = o.blendDst;
        s.dither = o.dither;
        s.colorMask = o.colorMask;
        s.clearColor = o.clearColor;
    }
    if (m & GL_VIEWPORT_BIT) s.viewport = o.viewport;
    // Restores which stack is current, not the matrices; those have their own push and pop.
    if (m & GL_TRANSFORM_BIT) {
        s.matrixMode = o.matrixMode;
        s.normalize = o.normalize;
    }
    if (m & GL_HINT_BIT) s.perspectiveHint = o.perspectiveHint;
    if (m & GL_PIXEL_MODE_BIT) {
        s.zoomX = o.zoomX;
        s.zoomY = o.zoomY;
    }
    // Brings back the switches alone: the blend factors, depth function or fog settings that go
    // with them stay as they are now.
    if (m & GL_ENABLE_BIT) {
        s.alphaTest = o.alphaTest;
        s.blend = o.blend;
        s.colorMaterial = o.colorMaterial;
        s.cullFace = o.cullFace;
        s.depthTest = o.depthTest;
        s.dither = o.dither;
        s.fog = o.fog;
        s.lighting = o.lighting;
        s.lights[0].enabled = o.lights[0].enabled;
        s.lights[1].enabled = o.lights[1].enabled;
        s.normalize = o.normalize;
        s.scissorTest = o.scissorTest;
        s.stencilTest = o.stencilTest;
        s.texture2D = o.texture2D;
        s.texGenS = o.texGenS;
        s.texGenT = o.texGenT;
        s.pointSmooth = o.pointSmooth;
        s.lineSmooth = o.lineSmooth;
        s.polygonSmooth = o.polygonSmooth;
    }
    if (m & GL_TEXTURE_BIT) {
        s.texture2D = o.texture2D;
        s.texGenS = o.texGenS;
        s.texGenT = o.texGenT;
        s.envMode = o.envMode;
        s.boundTexture = o.boundTexture;
        // The parameters of the texture that was bound, as they were.
        if (o.boundTexture != 0) {
            // Found out first, so that the common case of unchanged parameters does not break up
            // the batch.
            bool differ = false;
            {
                std::lock_guard<std::mutex> lock(TextureMutex());
                auto it = Textures().find(o.boundTexture);
                differ = it != Textures().end() &&
                         std::memcmp(&it->second.parameters, &saved.boundParameters,
                                     sizeof saved.boundParameters) != 0;
            }
            if (differ) {
                // What is queued was given under the parameters of now and must be drawn before
                // they change; they are not part of the draw state, so no comparison would force
                // this flush later.
                FlushBatch();
                std::lock_guard<std::mutex> lock(TextureMutex());
                // Looked up again because the lock was released for the flush, and the texture may
                // have gone in between.
                auto it = Textures().find(o.boundTexture);
                if (it != Textures().end()) {
                    it->second.parameters = saved.boundParameters;
                    ApplyTextureParameters(o.boundTexture, saved.boundParameters);
                }
            }
        }
    }
    if (m & GL_SCISSOR_BIT) {
        s.scissorTest = o.scissorTest;
        s.scissorBox = o.scissorBox;
    }
}

void LayerPushClientAttrib(GLbitfield mask) {
    Context& c = Current();
    // The limit is that of the attribute stack, but the two stacks are separate and fill up
    // independently.
    if (c.clientStack.size() >= MaxAttribDepth) return AddError(GL_STACK_OVERFLOW);
    (void)mask; // pixel storage is the only client state the layer has
    c.clientStack.push_back(c.pixels);
}

void LayerPopClientAttrib(void) {
    Context& c = Current();
    if (c.clientStack.empty()) return AddError(GL_STACK_UNDERFLOW);
    c.pixels = c.clientStack.back();
    c.clientStack.pop_back();
}

void LayerPixelStorei(GLenum pname, GLint param) {
    PixelStore& p = Current().pixels;
    // Rows may start only at multiples of these sizes, so these two names are dealt with before
    // the looser test for the others.
    auto alignment = [](GLint a) { return a == 1 || a == 2 || a == 4 || a == 8; };
    switch (pname) {
    case GL_PACK_ALIGNMENT:
        if (!alignment(param)) return AddError(GL_INVALID_VALUE);
        p.packAlignment = param;
        return;
    case GL_UNPACK_ALIGNMENT:
        if (!alignment(param)) return AddError(GL_INVALID_VALUE);
        p.unpackAlignment = param;
        return;
    default:
        break;
    }
    // Comes before the name is known, so a negative value with an unknown name records
    // GL_INVALID_VALUE.
    if (param < 0) return AddError(GL_INVALID_VALUE);
    switch (pname) {
    case GL_PACK_ROW_LENGTH:
        p.packRowLength = param;
        return;
    case GL_PACK_SKIP_ROWS:
        p.packSkipRows = param;
        return;
    case GL_PACK_SKIP_PIXELS:
        p.packSkipPixels = param;
        return;
    case GL_UNPACK_ROW_LENGTH:
        p.unpackRowLength = param;
        return;
    case GL_UNPACK_SKIP_ROWS:
        p.unpackSkipRows = param;
        return;
    case GL_UNPACK_SKIP_PIXELS:
        p.unpackSkipPixels = param;
        return;
    case GL_UNPACK_SWAP_BYTES:
        p.unpackSwapBytes = param;
        return;
    case GL_UNPACK_LSB_FIRST:
        p.unpackLsbFirst = param;
        return;
    case GL_PACK_SWAP_BYTES:
        p.packSwapBytes = param;
        return;
    case GL_PACK_LSB_FIRST:
        p.packLsbFirst = param;
        return;
    default:
        AddError(GL_INVALID_ENUM);
    }
}

} // extern "C"
