#include "app/frame_loop.h"

#include "platform/gl.h"

#include <chrono>
#include <cstdio>

#include "app/console_script.h"
#include "app/frame_times.h"
#include "app/scene_schedule.h"
#include "app/song_position.h"
#include "platform/tick.h"
#include "scenes/letterbox.h"
#include "scenes/point_field.h"
#include "app/demo_stage.h"

int QuitFlag = 0;
FrameLoopWatch FrameLoopWatchers = {};

void SetStartupRenderState() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(100.0, 1.3333333333333333, 1.0, 1000.0);
    glEnable(GL_TEXTURE_2D);
    // Only the texture bound now (the last one made at start-up) gets these.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
}

void PrintRenderingErrors(const char* location) {
    // A driver hands each error flag out once and clears it, and has one flag
    // per kind of error at most, so a conforming one is drained in a few
    // calls. Without a current context (one that could not be made, or was
    // lost) some answer the same error for ever: the same code twice running
    // ends the reading, and so does the ninth, or the loop would never reach
    // the swap and would write without end.
    constexpr int MostFlags = 8;
    GLenum previous = GL_NO_ERROR;
    for (int read = 0; read < MostFlags; ++read) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR || error == previous) break;
        std::printf("OpenGL Error @ %s: %i", location, static_cast<int>(error));
        previous = error;
    }
}

WindowMessage RunFrameLoop(DeviceContext deviceContext) {
    QuitFlag = 0;
    int firstPassDone = 0;
    // All zero until a message is taken, so a run that the song ends before
    // any message arrived exits with 0 rather than whatever the stack held.
    WindowMessage message = {};
    int songOrder = NoSongPosition;
    int songRow = NoSongPosition;
    // Only for a benchmark that asks for it: the frames' times by song order.
    using Clock = std::chrono::steady_clock;
    const char* frameTimesPath = deviceContext ? FrameTimesPath() : nullptr;
    FrameTimeTable frameTimes;
    while (!QuitFlag) {
        Clock::time_point passStart = frameTimesPath ? Clock::now() : Clock::time_point();
        uint32_t frameStartTick = ReadTickCount();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        NoteFrameCleared();
        glMatrixMode(GL_MODELVIEW);
        // Once, even on a pass that goes on to take a message: the points are
        // scattered again over their whole depth before anything is drawn.
        if (!firstPassDone) {
            ResetPointField(ScatterDeep);
            if (FrameLoopWatchers.firstPass) FrameLoopWatchers.firstPass();
        }
        firstPassDone = 1;

        // A pass that takes a message does nothing else: no drawing, no swap,
        // no wait, so messages only delay the next frame.
        if (PeekAndRemoveMessage(&message)) {
            if (message.message == MessageQuit) {
                QuitFlag = 1;
            } else {
                TranslateWindowMessage(&message);
                DispatchWindowMessage(&message);
            }
            continue;
        }

        // From the music's start on, the song position chooses the scenes.
        if (DemoStage == MusicStage || DemoStage == ErrorScreenStage) {
            ReadSongPosition(&songOrder, &songRow);
        }
        // The silent console comes first; its last step starts the music.
        if (DemoStage == ConsoleStage) RunConsoleScript();
        RunSceneSchedule(songOrder, songRow);
        if (FrameLoopWatchers.drawnFrame) FrameLoopWatchers.drawnFrame();
        glFlush();
        PrintRenderingErrors("drawing loop");
        if (deviceContext) SwapDeviceBuffers(deviceContext);
        Clock::time_point swapped = frameTimesPath ? Clock::now() : Clock::time_point();
        // Every animation counts drawn frames, so this wait sets the show's speed.
        WaitForTickPast(frameStartTick);
        if (frameTimesPath) {
            using Ms = std::chrono::duration<double, std::milli>;
            Clock::time_point waited = Clock::now();
            if (frameTimes.StartsNewOrder(songOrder)) frameTimes.WriteTo(frameTimesPath);
            frameTimes.Add(songOrder, Ms(swapped - passStart).count(),
                           Ms(waited - passStart).count());
        }
    }
    if (frameTimesPath && !frameTimes.WriteTo(frameTimesPath))
        std::fprintf(stderr, "alefest: cannot write the frame times to %s\n", frameTimesPath);
    return message;
}
