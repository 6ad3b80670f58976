#include "app/demo_entry.h"

#include <cstdio>

#include "app/demo_window.h"
#include "app/frame_loop.h"
#include "assets/embedded.h"
#include "assets/textures.h"

int RunDemo() {
    // The embedded files, so that the player's resource source finds the
    // module by name as it would in the program's resources.
    RegisterResources(EmbeddedBlobs, EmbeddedBlobCount);

    // The class: without a display there is nothing to show the demo on.
    WindowClass demoClass = {DemoClassName, true, DemoWindowProc};
    if (!RegisterWindowClass(&demoClass)) {
        std::fprintf(stderr, "alefest: %s\n", WindowServiceError());
        return 0;
    }

    // The window: a borderless popup over the whole screen, no mouse cursor.
    WindowHandle window =
        CreatePopupWindow(DemoClassName, DemoWindowTitle, DemoWindowWidth, DemoWindowHeight);
    ShowWindowMaximised(window);
    HideCursor();

    // The rendering context, current from here to the end.
    RenderingContext context = CreateRenderingContext(window);

    // The invitation's poll address, for pasting into a browser.
    PutPollAddressOnClipboard();

    // The scene pictures become textures; the tunnel's three panels repeat.
    CreateSceneTextures();

    // The picture font and the tunnel glow; the number-sign glyph, created
    // last, stays bound for the start-up render state's repeat.
    LoadGlyphTextures();

    // The render state every frame starts from.
    SetStartupRenderState();

    // The show.
    WindowMessage lastMessage = RunFrameLoop(context.deviceContext);

    ReleaseRenderingContext(window, context.deviceContext, context.renderContext);
    DestroyPopupWindow(window);
    return static_cast<int>(lastMessage.wParam);
}
