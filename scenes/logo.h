#pragma once
// One of six small pictures (five logos and a doodle) centred near the top.

// The pictures DrawLogo shows, by variant.
constexpr float SunburstLogo = 0;
constexpr float ChromeLogo = 1;
constexpr float DoodleBadge = 2;
constexpr float SteelLogo = 3;
constexpr float GothicLogo = 4;
constexpr float GreenCodeLogo = 5;

// One of the variants above, compared for equality; any other value shows
// nothing.
void DrawLogo(float variant);
