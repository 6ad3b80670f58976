#include "app/demo_entry.h"

#include "platform/gl.h"

#include <cstdio>
#include <cstdlib>

#include "app/demo_window.h"
#include "app/frame_loop.h"
#include "app/scene_schedule.h"
#include "app/unseen_show.h"
#include "assets/embedded.h"
#include "assets/textures.h"
#include "platform/clipboard.h"
#include "platform/twin_process.h"
#include "draw/plain_texture.h"
#include "scenes/point_field.h"
#include "scenes/smoke_puffs.h"
#include "scenes/tile_curtain.h"
#include "scenes/tunnel.h"
#include "text/scroller.h"

void PrepareShow() {
    // The scene pictures become textures; the tunnel's three panels repeat.
    CreateSceneTextures();

    // The scenes' first layouts: the curtain's tiles, the scroller's blank
    // slots and the point field's opening spiral (with the sphere quadric).
    ResetTileCurtain();
    ResetScroller();
    ResetPointField(ScatterGlowing);

    // The picture font and the tunnel glow; the number-sign glyph, created
    // last, stays bound for the start-up render state's repeat.
    LoadGlyphTextures();

    ResetSmokePuffs();
    InviteScroll = 0.0f;
    CurtainTwist = 10.0f;
    FieldSpin = 350.0f;

    // The render state every frame starts from.
    SetStartupRenderState();

    // The tunnel's path points, filled and read only by the tunnel scene.
    TubeVertexBuffer = static_cast<float*>(std::malloc(TubeVertexCount * 3 * sizeof(float)));
}

int RunDemo() {
    // The clipboard's background process, started while the program is small:
    // started later it would share the window's, the context's and the
    // textures' memory, and every page written after it would be copied.
    PrepareClipboard();

    // The embedded files, so that the player's resource source finds the
    // module by name as it would in the program's resources.
    RegisterResources(EmbeddedBlobs, EmbeddedBlobCount);

    // The class: without a display there is nothing to show the demo on.
    WindowClass demoClass = {DemoClassName, true, DemoWindowProc};
    if (!RegisterWindowClass(&demoClass)) {
        std::fprintf(stderr, "alefest: %s\n", WindowServiceError());
        EndTwinProcess();
        return 0;
    }

    // The window: a borderless popup over the whole screen, no mouse cursor.
    WindowHandle window =
        CreatePopupWindow(DemoClassName, DemoWindowTitle, DemoWindowWidth, DemoWindowHeight);
    ShowWindowMaximised(window);
    HideCursor();

    // The rendering context, current from here to the end.
    RenderingContext context = CreateRenderingContext(window);
    // Plain copies of the big pictures only where they pay: on a software
    // renderer, which samples compressed pictures slowly.
    UsePlainCopies(PlainCopiesPayOn(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    // The same renderer compiles each new combination of render states the
    // first time it is drawn with, which takes it from tens to a couple of
    // hundred milliseconds, and keeps what it compiled on disk for the next
    // run. The twin plays the show ahead, unseen, so that the first run on a
    // machine finds its states compiled too. Elsewhere it is let go unused.
    if (PlainCopiesInUse() && CompiledStatesKept())
        StartTwinProcess();
    else
        EndTwinProcess();

    // The invitation's poll address, for pasting into a browser.
    PutPollAddressOnClipboard();

    PrepareShow();

    // The show.
    WindowMessage lastMessage = RunFrameLoop(context.deviceContext);

    std::free(TubeVertexBuffer);
    TubeVertexBuffer = nullptr;
    ReleaseRenderingContext(window, context.deviceContext, context.renderContext);
    DestroyPopupWindow(window);
    EndTwinProcess();
    return static_cast<int>(lastMessage.wParam);
}
