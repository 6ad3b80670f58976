#pragma once
// 1000 white dots around the line of sight, unwinding into spiral arms as the
// turn between consecutive dots grows; its depth follows the rickshaw's.

extern float SpiralSpin;

void DrawPointSpiral();
