#pragma once
// One of six small pictures (five logos and a doodle) centred near the top.

// variant 0 to 5, compared for equality; any other value shows nothing.
void DrawLogo(float variant);
