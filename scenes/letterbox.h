#pragma once
// Black bars across the top and bottom of the screen with thin lilac lines
// along their inner edges.

extern float LetterboxOffset;

void DrawLetterbox(int mode);

// The black bars are opaque and drawn over every frame of the middle part, so
// whatever a scene draws under them never shows. A scene that fills the screen
// can be drawn only between them: while a RowsBetweenBars lives, drawing is
// narrowed (by the scissor) to the rows the black bars leave, less a row of
// margin each side. It narrows only where that leaves the frame exactly as it
// would be: the scissor test is off, the depth test is off (the scene writes
// no depth), the frame loop cleared the depth to its far value (so the bars
// pass their depth test where the scene was left out, as they do over it,
// provided nothing drawn between the scene and the bars tests depth there),
// rendering is on, and the bars under the current projection and viewport
// reach past both side edges and the edge they stand on. DrawLetterbox then
// checks that its bars were drawn opaque over the rows left out (blending,
// tests, colour mask, culling, polygon mode); if they were not, or no bars
// came before the next frame, the narrowing stops for the rest of the run.
// Use it only for scenes drawn before the bars in the same frame.
class RowsBetweenBars {
  public:
    RowsBetweenBars();
    ~RowsBetweenBars();
    RowsBetweenBars(const RowsBetweenBars&) = delete;
    RowsBetweenBars& operator=(const RowsBetweenBars&) = delete;
    bool Narrowed() const { return narrowed; }

  private:
    bool narrowed = false;
    int savedBox[4] = {0, 0, 0, 0};
};

// Called by the frame loop right after its clear: whether the depth buffer
// now holds the far value everywhere.
void NoteFrameCleared();

// Switches the narrowing on (the start) or off, and clears a stop.
void UseRowsBetweenBars(bool use);
// True once a narrowed frame was found whose bars did not cover what was
// left out; from then on nothing is narrowed.
bool RowsBetweenBarsStopped();
