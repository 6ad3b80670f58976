#include "app/unseen_show.h"

#include "platform/gl.h"

#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <memory>
#include <string>

#include "app/demo_entry.h"
#include "app/demo_window.h"
#include "app/frame_loop.h"
#include "app/plain_pictures.h"
#include "app/song_position.h"
#include "assets/embedded.h"
#include "draw/plain_texture.h"
#include "platform/resources.h"
#include "platform/shared_context.h"
#include "platform/sound.h"
#include "platform/tick.h"
#include "player/offline.h"
#include "player/playback.h"
#include "scenes/tunnel.h"

namespace {

// Small, so that filling it costs next to nothing: what a renderer compiles
// for a combination of states does not depend on the window's size, only on
// its pixel format, which is the demo's.
constexpr int UnseenWidth = 256;
constexpr int UnseenHeight = 192;

// The clock: one tick a frame, and no waiting.
uint32_t UnseenFrames = 0;
uint32_t ReadUnseenTick() {
    return static_cast<uint32_t>(uint64_t(UnseenFrames) * 1000 / 64);
}
void WaitUnseenTickPast(uint32_t) {
    ++UnseenFrames;
}
const TickSource UnseenTick = {ReadUnseenTick, WaitUnseenTickPast};

// No sound device: the console's start of the music finds none, and the song
// position comes from the module mixed here instead.
SoundDevice* OpenNoDevice(const SoundFormat*) {
    return nullptr;
}
int PlayNothing(SoundDevice*, const void*, uint32_t, int) {
    return 0;
}
int NoPosition(SoundDevice*, uint32_t*) {
    return 0;
}
void NoReset(SoundDevice*) {}
void NoClose(SoundDevice*) {}
int Silent(SoundDevice*) {
    return 1;
}
const SoundBackend NoSound = {OpenNoDevice, PlayNothing, NoPosition, NoReset, NoClose, Silent};

// The song as the demo hears it: a frame is 750 of the 48 kHz output frames,
// and the position read in a frame is the one at the end of the 1024-frame
// block being heard then.
std::unique_ptr<Player> Song;
uint32_t MusicFrames = 0, BlocksMixed = 0, HeardPosition = 0;
int LastOrderToPlay = 0;

uint32_t NextUnseenSongPosition() {
    const uint64_t heard = uint64_t(MusicFrames++) * 750;
    const uint64_t blocks = heard / 1024 + 1;
    static int16_t block[1024 * 2];
    while (BlocksMixed < blocks) {
        // Without a song (or past its end) there is nothing left to play
        // ahead: the loop ends, rather than draw the same position for ever.
        if (!Song || !RenderPlayerBlock(*Song, block)) {
            QuitFlag = 1;
            break;
        }
        ++BlocksMixed;
        HeardPosition = PlayerRenderedPosition(*Song);
    }
    // The first frame past the last order is drawn, and the loop ends.
    if (static_cast<int>(HeardPosition >> 16) > LastOrderToPlay) QuitFlag = 1;
    return HeardPosition;
}

// Every picture plain before the first frame: in the demo the console
// stores them a piece a frame, but this window's pieces are small. A
// picture that cannot be stored (a frame without 8-bit colour) stops it.
void StoreEveryPicturePlain() {
    constexpr int StepsWithoutProgress = 4096;
    int left = PicturesLeftToStorePlain(), stuck = 0;
    while (left > 0 && stuck < StepsWithoutProgress) {
        StorePicturesPlainAhead();
        const int now = PicturesLeftToStorePlain();
        stuck = now < left ? 0 : stuck + 1;
        left = now;
    }
}

} // namespace

bool CompiledStatesKept() {
    // Mesa reads the setting as a yes or no in any case: 1, y, yes or true.
    const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
    if (!off) return true;
    std::string word(off);
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !(word == "1" || word == "y" || word == "yes" || word == "true");
}

void PlayShowUnseenTo(int lastOrder) {
    RegisterResources(EmbeddedBlobs, EmbeddedBlobCount);
    WindowClass demoClass = {DemoClassName, true, DemoWindowProc};
    if (!RegisterWindowClass(&demoClass)) return;
    // Never shown, and named apart from the demo's, so that nothing looking
    // for the demo's window by its title finds this one.
    WindowHandle window =
        CreatePopupWindow(DemoClassName, "alefest unseen show", UnseenWidth, UnseenHeight);
    if (!window) return;
    RenderingContext context = CreateRenderingContext(window);
    const bool software = PlainCopiesPayOn(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (software) {
        UsePlainCopies(true);
        PrepareShow();
        StoreEveryPicturePlain();
        ReleaseFreedMemory(); // the pieces read on the way

        Song.reset(new Player());
        if (!LoadPlayerModule(*Song, ModuleImage, ModuleImageSize, SourceMemory)) Song.reset();
        MusicFrames = BlocksMixed = HeardPosition = 0;
        LastOrderToPlay = lastOrder;
        SongPositionSource = NextUnseenSongPosition;
        UseSoundBackend(&NoSound);
        SetTickSource(&UnseenTick);

        // Without a drawing surface the loop neither swaps nor times frames.
        RunFrameLoop(nullptr);
        glFinish();

        SetTickSource(nullptr);
        UseSoundBackend(nullptr);
        SongPositionSource = nullptr;
        if (Song) UnloadPlayerModule(*Song);
        Song.reset();
        std::free(TubeVertexBuffer);
        TubeVertexBuffer = nullptr;
    }
    ReleaseRenderingContext(window, context.deviceContext, context.renderContext);
    DestroyPopupWindow(window);
}

void PlayShowUnseen() {
    PlayShowUnseenTo(LastOrderWithNewStates);
}
