// Not drawn yet: the routine's body comes with its scene.
#include "scenes/point_field.h"
float PointX[PointSlots];
float PointY[PointSlots];
float PointZ[PointSlots];
float PointGlow[PointSlots];
float FieldSpin = 0;
GLUquadric* SphereQuadric = nullptr;
void ResetPointField(int) {}
void DrawPointField(int) {}
