#pragma once

// The whole run: start-up, the frame loop, shutdown. Returns the exit code.
int RunDemo();
