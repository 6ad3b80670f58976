/*
 * Starts the show in the console intro, at the script's lowest step.
 */
#include "text/demo_stage.h"

int DemoStage = 1;
int ConsoleStep = -3;
