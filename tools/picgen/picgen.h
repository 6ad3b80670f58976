// Shared pieces of the picture generator: the drawing canvas, a seeded random
// source, tileable noise and the fonts. Every picture is drawn from fixed seeds,
// so running the generator twice writes the same files.
#pragma once

#include <cairo.h>

#include <cstdint>

struct Canvas {
    cairo_surface_t* surface; // CAIRO_FORMAT_RGB24, 0x00RRGGBB per pixel
    cairo_t* cr;
    int width;
    int height;
};

struct Rng {
    uint32_t state;
};

uint32_t NextRandom(Rng& rng);
double RandomUnit(Rng& rng); // [0, 1)
double RandomRange(Rng& rng, double lo, double hi);

// Value noise on a lattice of period x period cells that wraps around, so a
// picture built from it tiles without a seam when its side is a multiple of
// the cell size.
double TiledNoise(double x, double y, int period, uint32_t seed);
// Sum of octaves of TiledNoise, in about [0, 1].
double TiledFractal(double x, double y, int period, int octaves, uint32_t seed);

// Direct pixel access (after cairo_surface_flush, before cairo_surface_mark_dirty).
uint32_t* PixelRow(Canvas& canvas, int y);
void PutPixel(Canvas& canvas, int x, int y, double r, double g, double b);
void GetPixel(Canvas& canvas, int x, int y, double& r, double& g, double& b);

enum FontName {
    FontSansBold,
    FontSansBoldOblique,
    FontSerifBold,
    FontMonoBold,
    FontMono,
    FontCondensedBold,
    FontCount
};
// A cairo font face backed by a FreeType face of a DejaVu font file.
cairo_font_face_t* GetFont(FontName name);

// Catmull-Rom curve through the given points (closed when closed is true),
// added to the current path as cubic Bezier pieces.
void AddSmoothPath(cairo_t* cr, const double* xy, int count, bool closed, double sx = 1,
                   double sy = 1, double ox = 0, double oy = 0);

// The pictures, each drawing into a canvas already cleared to black.
void DrawEarthMap(Canvas& c);
void DrawGlowBall(Canvas& c);
void DrawHeadSilhouette(Canvas& c);
void DrawRickshaw(Canvas& c);
void DrawRickshawMask(Canvas& c);
void DrawSmoke(Canvas& c);
void DrawAerialRegion(Canvas& c);
void DrawAerialCity(Canvas& c);
void DrawAerialStreets(Canvas& c);
void DrawAerialDistrict(Canvas& c);
void DrawRoad(Canvas& c);
void DrawWallLight(Canvas& c);
void DrawRoadEdge(Canvas& c);
void DrawLogoChrome(Canvas& c);
void DrawDoodleBadge(Canvas& c);
void DrawLogoSunburst(Canvas& c);
void DrawLogoSteel(Canvas& c);
void DrawLogoGothic(Canvas& c);
void DrawLogoGreenCode(Canvas& c);
void DrawWalkFrame(Canvas& c, int phase); // phase 0..5
void DrawStarfield(Canvas& c);
void DrawGlow(Canvas& c);
void DrawGlyph(Canvas& c, char character); // 0 draws the blank

// Loads a JPEG file into a new canvas of its own size; false when it cannot.
bool LoadJpeg(const char* path, Canvas& canvas);
Canvas CreateCanvas(int width, int height);
void DestroyCanvas(Canvas& canvas);
