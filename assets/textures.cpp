#include "assets/textures.h"

#include "platform/gl.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "assets/embedded.h"
#include "platform/shared_context.h"
#include "platform/texture_image.h"
#include "platform/thread.h"

TextureId EarthMapTexture, GlowBallTexture, HeadSilhouetteTexture, RickshawTexture,
    RickshawMaskTexture, SmokeTexture, AerialRegionTexture, AerialCityTexture, AerialStreetsTexture,
    AerialDistrictTexture, RoadTexture, WallLightTexture, RoadEdgeTexture, LogoChromeTexture,
    DoodleBadgeTexture, LogoSunburstTexture, LogoSteelTexture, LogoGothicTexture,
    LogoGreenCodeTexture, WalkFrameTexture1, WalkFrameTexture2, WalkFrameTexture3,
    WalkFrameTexture4, WalkFrameTexture5, WalkFrameTexture6, StarfieldTexture;

TextureId BlankGlyphTexture;
TextureId LetterGlyphTextures[26];
TextureId DigitGlyphTextures[10];
TextureId MarkGlyphTextures[20];
TextureId NumberSignGlyphTexture;
TextureId GlowTexture;

#define SCENE(name)                                                                                \
    { &name##Texture, name##Picture, name##PictureSize, #name "Texture" }
#define WALK(k)                                                                                    \
    {                                                                                              \
        &WalkFrameTexture##k, WalkFrame##k##Picture, WalkFrame##k##PictureSize,                    \
            "WalkFrameTexture" #k                                                                  \
    }

const SceneTexture SceneTextureTable[26] = {
    SCENE(EarthMap),
    SCENE(GlowBall),
    SCENE(HeadSilhouette),
    SCENE(Rickshaw),
    SCENE(RickshawMask),
    SCENE(Smoke),
    SCENE(AerialRegion),
    SCENE(AerialCity),
    SCENE(AerialStreets),
    SCENE(AerialDistrict),
    SCENE(Road),
    SCENE(WallLight),
    SCENE(RoadEdge),
    SCENE(LogoChrome),
    SCENE(DoodleBadge),
    SCENE(LogoSunburst),
    SCENE(LogoSteel),
    SCENE(LogoGothic),
    SCENE(LogoGreenCode),
    WALK(1),
    WALK(2),
    WALK(3),
    WALK(4),
    WALK(5),
    WALK(6),
    SCENE(Starfield),
};

#define LETTER(c, i)                                                                               \
    {                                                                                              \
        &LetterGlyphTextures[i], LetterGlyph##c##Picture, LetterGlyph##c##PictureSize,             \
            "LetterGlyph" #c                                                                       \
    }
#define DIGIT(d)                                                                                   \
    { &DigitGlyphTextures[d], DigitGlyph##d##Picture, DigitGlyph##d##PictureSize, "DigitGlyph" #d }
#define MARK(name, i)                                                                              \
    {                                                                                              \
        &MarkGlyphTextures[i], MarkGlyph##name##Picture, MarkGlyph##name##PictureSize,             \
            "MarkGlyph" #name                                                                      \
    }

const SceneTexture GlyphTextureTable[59] = {
    {&BlankGlyphTexture, BlankGlyphPicture, BlankGlyphPictureSize, "BlankGlyph"},
    LETTER(A, 0),
    LETTER(B, 1),
    LETTER(C, 2),
    LETTER(D, 3),
    LETTER(E, 4),
    LETTER(F, 5),
    LETTER(G, 6),
    LETTER(H, 7),
    LETTER(I, 8),
    LETTER(J, 9),
    LETTER(K, 10),
    LETTER(L, 11),
    LETTER(M, 12),
    LETTER(N, 13),
    LETTER(O, 14),
    LETTER(P, 15),
    LETTER(Q, 16),
    LETTER(R, 17),
    LETTER(S, 18),
    LETTER(T, 19),
    LETTER(U, 20),
    LETTER(V, 21),
    LETTER(W, 22),
    LETTER(X, 23),
    LETTER(Y, 24),
    LETTER(Z, 25),
    DIGIT(0),
    DIGIT(1),
    DIGIT(2),
    DIGIT(3),
    DIGIT(4),
    DIGIT(5),
    DIGIT(6),
    DIGIT(7),
    DIGIT(8),
    DIGIT(9),
    MARK(FullStop, 0),
    MARK(OpeningParenthesis, 1),
    MARK(ClosingParenthesis, 2),
    MARK(ExclamationMark, 3),
    MARK(QuestionMark, 4),
    MARK(Colon, 5),
    MARK(EqualsSign, 6),
    MARK(PlusSign, 7),
    MARK(HyphenMinus, 8),
    MARK(Underscore, 9),
    MARK(QuotationMark, 10),
    MARK(Apostrophe, 11),
    MARK(CommercialAt, 12),
    MARK(Comma, 13),
    MARK(LessThanSign, 14),
    MARK(GreaterThanSign, 15),
    MARK(Asterisk, 16),
    MARK(Backslash, 17),
    MARK(Slash, 18),
    MARK(PercentSign, 19),
    {&GlowTexture, GlowPicture, GlowPictureSize, "GlowTexture"},
    {&NumberSignGlyphTexture, NumberSignGlyphPicture, NumberSignGlyphPictureSize,
     "NumberSignGlyph"},
};

namespace {

// mipmaps (2) | flip vertically (16) | compress to DXT (32) = 50
constexpr unsigned int TextureFlags =
    TextureImageMipmaps | TextureImageInvertY | TextureImageCompressToDxt;
static_assert(TextureFlags == 50);

int WorkerCountWanted = 0; // 0: one per usable processor
int WorkersOfLastGroup = 0;

// One picture of a group: the name it is to get and what it got.
struct TextureJob {
    const SceneTexture* entry;
    TextureId name;
    TextureId made;
};

// What the helpers of one group share: the jobs, largest picture first, and
// the next one nobody has taken yet.
struct TextureQueue {
    TextureJob** jobs;
    int count;
    std::atomic<int> next;
    GLint unpack[6]; // the main context's pixel unpacking, for the helpers' uploads
};

constexpr GLenum UnpackParameters[6] = {GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST,
                                        GL_UNPACK_ROW_LENGTH,  GL_UNPACK_SKIP_ROWS,
                                        GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};

struct TextureHelper {
    TextureQueue* queue;
    SharedContext context;
    ThreadHandle* thread;
};

TextureId MakeTexture(const SceneTexture& entry, TextureId name) {
    return CreateTextureImage(entry.bytes, entry.length, name, TextureFlags);
}

void TakeTextureJobs(TextureQueue* queue) {
    for (int i = queue->next.fetch_add(1); i < queue->count; i = queue->next.fetch_add(1))
        queue->jobs[i]->made = MakeTexture(*queue->jobs[i]->entry, queue->jobs[i]->name);
}

void RunTextureHelper(void* argument) {
    TextureHelper* helper = static_cast<TextureHelper*>(argument);
    // Without a current context the library would hand back names it never
    // filled; the others do this helper's share then.
    if (!MakeSharedContextCurrent(helper->context)) return;
    for (int i = 0; i < 6; ++i)
        glPixelStorei(UnpackParameters[i], helper->queue->unpack[i]);
    TakeTextureJobs(helper->queue);
    // Every upload complete before the main thread binds what this one made.
    glFinish();
    MakeSharedContextCurrent(nullptr);
}

void MakeTexturesOneByOne(const SceneTexture* table, int count) {
    for (int i = 0; i < count; ++i)
        *table[i].texture = CreateTextureFromMemory(table[i].bytes, table[i].length);
}

// Makes the textures of one group as the one-by-one loop would: the same
// library call and flags, each picture under the very name the loop would
// give it, and the last texture made left bound. The pictures are shared out
// among helper threads with contexts of their own, largest first; the main
// thread takes its share too and returns only once all are made. A driver
// that will not share contexts gets the one-by-one loop itself.
void MakeTextureGroup(const SceneTexture* table, int count) {
    int workers = WorkerCountWanted > 0 ? WorkerCountWanted : CountUsableProcessors();
    if (workers > count) workers = count;
    SharedContext first = workers > 1 ? CreateSharedContext() : nullptr;
    if (!first) {
        WorkersOfLastGroup = 1;
        MakeTexturesOneByOne(table, count);
        return;
    }

    GLint boundBefore = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
    // The names the loop would have asked for one at a time, in its order.
    std::vector<TextureJob> jobs(count);
    std::vector<TextureJob*> largestFirst(count);
    for (int i = 0; i < count; ++i) {
        jobs[i] = {&table[i], 0, 0};
        glGenTextures(1, &jobs[i].name);
        largestFirst[i] = &jobs[i];
    }
    std::stable_sort(largestFirst.begin(), largestFirst.end(),
                     [](const TextureJob* a, const TextureJob* b) {
                         return a->entry->length > b->entry->length;
                     });

    // The library learns what the driver can do (and where its compressed
    // upload is) on its first texture and keeps that in globals: the main
    // thread makes the smallest pictures until one has been made, before any
    // helper starts, and from then on the helpers only read them. Its other
    // global, the text of the last result, is written by every call as one
    // pointer to a constant string; nothing here reads it.
    int queued = count;
    while (queued > 0) {
        TextureJob* job = largestFirst[--queued];
        job->made = MakeTexture(*job->entry, job->name);
        if (job->made) break;
    }

    TextureQueue queue;
    queue.jobs = largestFirst.data();
    queue.count = queued;
    queue.next = 0;
    for (int i = 0; i < 6; ++i)
        glGetIntegerv(UnpackParameters[i], &queue.unpack[i]);

    std::vector<TextureHelper> helpers(workers - 1, TextureHelper{&queue, nullptr, nullptr});
    int started = 0;
    for (TextureHelper& helper : helpers) {
        // Each helper starts on the largest pictures left as soon as its
        // context exists; no point making contexts once the queue is empty.
        helper.context =
            started == 0 ? first : (queue.next < queue.count ? CreateSharedContext() : nullptr);
        if (!helper.context) break;
        helper.thread = StartThread(RunTextureHelper, &helper);
        if (!helper.thread) break;
        ++started;
    }
    TakeTextureJobs(&queue);
    for (TextureHelper& helper : helpers) {
        if (helper.thread) {
            WaitForThread(helper.thread);
            CloseThread(helper.thread);
        }
        DeleteSharedContext(helper.context);
    }
    WorkersOfLastGroup = started + 1;

    TextureId lastMade = 0;
    for (TextureJob& job : jobs) {
        *job.entry->texture = job.made;
        if (job.made) {
            lastMade = job.made;
        } else {
            // The loop asks for no name for a picture that does not decode
            // (so each later picture of the group gets one name lower than
            // here); the name is given back, never used.
            glDeleteTextures(1, &job.name);
        }
    }
    // Bound anew here, which also lets this context see what the helpers made.
    glBindTexture(GL_TEXTURE_2D, lastMade ? lastMade : (TextureId)boundBefore);
    // The helpers' decoding buffers would otherwise stay resident for the show.
    ReleaseFreedMemory();
}

} // namespace

TextureId CreateTextureFromMemory(const unsigned char* bytes, unsigned int length) {
    return CreateTextureImage(bytes, length, 0, TextureFlags);
}

void CreateSceneTextures() {
    MakeTextureGroup(SceneTextureTable, std::size(SceneTextureTable));
    // the tunnel repeats these along its length
    for (TextureId panel : {RoadTexture, WallLightTexture, RoadEdgeTexture}) {
        glBindTexture(GL_TEXTURE_2D, panel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

std::vector<TextureId> GlyphTextures() {
    std::vector<TextureId> glyphs = {BlankGlyphTexture};
    glyphs.insert(glyphs.end(), std::begin(LetterGlyphTextures), std::end(LetterGlyphTextures));
    glyphs.insert(glyphs.end(), std::begin(DigitGlyphTextures), std::end(DigitGlyphTextures));
    glyphs.insert(glyphs.end(), std::begin(MarkGlyphTextures), std::end(MarkGlyphTextures));
    glyphs.push_back(NumberSignGlyphTexture);
    return glyphs;
}

void LoadGlyphTextures() {
    MakeTextureGroup(GlyphTextureTable, std::size(GlyphTextureTable));
}

void SetTextureWorkerCount(int count) {
    WorkerCountWanted = count > 0 ? count : 0;
}

int TextureWorkersOfLastGroup() {
    return WorkersOfLastGroup;
}
