#pragma once

// The silent console that opens the show: one step per drawn frame, its static
// lines and its typed line; when the typed line completes the next step
// begins. The last step starts the music and leaves the console stage.
// Called by the frame loop on every drawn frame while DemoStage is ConsoleStage.
void RunConsoleScript();
