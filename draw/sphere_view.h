#pragma once
// Whether a small sphere would reach the frame at all.

// True when a sphere of `radius` round the origin of the current modelview
// matrix lies wholly outside the view, so that none of it would reach the
// frame (nor a feedback buffer, which only sees what the view keeps): the
// vertices of one sphere cost more than the check. `projection` is the
// projection matrix, column by column.
bool SphereOutsideView(const float* projection, float radius);
