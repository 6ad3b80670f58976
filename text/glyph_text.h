#pragma once

// The picture font: every character is a 2 x 2 square textured with that
// character's picture and blended additively, so only the light strokes show.

// What the show hands the font as its stage changes (app/demo_stage.h): the
// colour static lines are printed in (green at start), and whether each glyph
// is stored as plain texels before it is drawn (not at start).
extern float TextLineColour[4];
extern bool StoreGlyphsPlain;

// Binds the character's glyph (stored plain first while StoreGlyphsPlain is
// set); a character without one keeps the texture that is bound.
void BindGlyph(char character);

// Binds the character's glyph as BindGlyph does, translates the current
// matrix by (x, y, z), turns it half round the y axis and draws the square,
// which then faces the viewer one unit in front of (x, y, z). The matrix is
// left translated and turned; sets no colour.
void DrawGlyphTile(char character, float x, float y, float z);

// Whether a blank tile drawn now would leave the frame as it is, so that it
// may be left out. Its texels are black: under blending that keeps the frame
// at full weight, through a texture that modulates or replaces the colour, it
// adds nothing to any pixel's colour. Nothing else of it may reach the frame:
// no depth writes (a depth test alone only keeps fragments out), no stencil
// test, no fog of a colour (it would tint the tile towards it; black fog
// keeps it black), and no feedback or selection, which report the tiles
// themselves. Only the frame's alpha, which nothing reads, would change.
bool BlankTilesAddNothing();

// DrawGlyphTile for a caller that has found BlankTilesAddNothing: the
// glyph's black adds nothing either, so on a software renderer (where the
// plain copies are made) the tile is drawn through a scissor box round the
// part of the screen where it may sample its glyph's ink, the pixels it
// would change. The same pixels at a fraction of the cost: a glyph's ink
// fills about half its tile. Drawn whole where that part cannot be bounded
// (a picture not stored plain, a tile not parallel to the screen, a scissor
// test already on).
void DrawGlyphTileOverItsInk(char character, float x, float y, float z);

// Measures the ink of the plain glyph picture `texture` now, as
// DrawGlyphTileOverItsInk would on its first tile, so that no frame of the
// scenes has to. False when there is nothing left to measure: the picture is
// not plain (or not a picture), or its ink is known already. Leaves the
// binding as it was.
bool MeasureGlyphInkAhead(unsigned int texture);

// Whether tiles drawn from an identity matrix at depth z are large enough on
// the screen (64 pixels and up) for DrawGlyphTileOverItsInk to pay: on
// small ones the scissor box saves next to nothing and costs its state
// changes.
bool GlyphTilesPayToCrop(float z);

// Prints a whole zero-terminated line on the console grid, the terminating
// zero included (it shows the blank tile, left out with the line's blanks
// where BlankTilesAddNothing), in TextLineColour. Leaves blending off and
// depth writes on for whoever draws next.
void DrawTextLine(const char* text, float column, float row, float depth);

// Where character i of a line at (column, row, depth) goes: the grid shared by
// static and typed lines.
float GlyphColumnX(int i, float column);
float GlyphRowY(float row);
float GlyphDepthZ(float depth);
