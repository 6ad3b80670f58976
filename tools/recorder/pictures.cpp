/*
 * Turns bottom-up BGRA frames into top-down RGB, the layout handed to the PNG writer. A still is
 * converted by hand in a buffer of its own, while sheet pictures are flipped, converted and shrunk
 * in one pass by swscale. The sheet lives in a single shared object: StartContactSheet must lay it
 * out before a cell is filled or labelled, and WriteContactSheet ends its use by freeing the
 * scaler.
 */
#include "tools/recorder/pictures.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

#include "tools/recorder/video_file.h"

namespace {

// A 5 x 7 pixel font for the labels: each glyph is seven rows, bit 4 the
// leftmost pixel.
struct LabelGlyph {
    char character;
    uint8_t rows[7];
};
constexpr LabelGlyph LabelFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

constexpr int LabelScale = 2;                    // each font pixel is 2 x 2
constexpr int LabelAdvance = 5 * LabelScale + 1; // glyph and a thin space: 23 characters a cell
constexpr int LabelHeight = 7 * LabelScale + 8;  // text and a margin above and below
constexpr int CellGap = 4;
constexpr uint8_t Background[3] = {28, 28, 32};
constexpr uint8_t EmptyCell[3] = {60, 60, 64};
constexpr uint8_t LabelColour[3] = {235, 235, 235};

// Capitals share the small letters' shapes. A space has no entry in the font, so it takes the null
// path too.
const LabelGlyph* FindGlyph(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const LabelGlyph& g : LabelFont)
        if (g.character == c) return &g;
    return nullptr; // drawn as a blank
}

// StartContactSheet derives all the sizes here. For 30 cells in 6 columns and 1024 x 768 frames,
// thumbnails are 256 x 192 and the sheet is 4 + 6 * 260 = 1564 wide and 4 + 5 * 218 = 1094 high.
struct Sheet {
    int cells = 0, columns = 0, rows = 0;
    int frameWidth = 0, frameHeight = 0;
    int thumbWidth = 0, thumbHeight = 0;
    int width = 0, height = 0;
    // Rows run top to bottom, three bytes a pixel, with no padding between rows.
    std::vector<uint8_t> rgb;
    // Owned by the sheet from StartContactSheet until WriteContactSheet; null outside that span.
    SwsContext* scaler = nullptr;
};
Sheet TheSheet;

// Does no range check, so callers must keep x and y inside the sheet.
uint8_t* SheetPixel(int x, int y) {
    return TheSheet.rgb.data() + (static_cast<size_t>(y) * TheSheet.width + x) * 3;
}

// Gives the top left corner of the cell's picture; cells fill row by row from 0. With 6 columns of
// 256 x 192 pictures, cell 7 is column 1 of row 1, at x = 4 + 260 = 264 and y = 4 + 218 = 222.
void CellOrigin(int cell, int* x, int* y) {
    *x = CellGap + (cell % TheSheet.columns) * (TheSheet.thumbWidth + CellGap);
    *y = CellGap + (cell / TheSheet.columns) * (TheSheet.thumbHeight + LabelHeight + CellGap);
}

// Clips at the right and bottom edges only, so x0 and y0 must not be negative.
void FillRect(int x0, int y0, int w, int h, const uint8_t colour[3]) {
    for (int y = y0; y < y0 + h && y < TheSheet.height; ++y)
        for (int x = x0; x < x0 + w && x < TheSheet.width; ++x)
            std::memcpy(SheetPixel(x, y), colour, 3);
}

void DrawLabel(int cell, const std::string& text) {
    int x0, y0;
    CellOrigin(cell, &x0, &y0);
    // Clearing the strip first lets a new label replace an older one without leaving bits of it
    // behind.
    FillRect(x0, y0 + TheSheet.thumbHeight, TheSheet.thumbWidth, LabelHeight, Background);
    // Half of the 8 spare rows in LabelHeight goes above the text, the other half stays below.
    int top = y0 + TheSheet.thumbHeight + 4;
    // Text beyond the thumbnail's width is cut off, so it cannot run into the next cell.
    int maxChars = TheSheet.thumbWidth / LabelAdvance;
    for (int i = 0; i < static_cast<int>(text.size()) && i < maxChars; ++i) {
        const LabelGlyph* glyph = FindGlyph(text[i]);
        // The place is still used up, because each character's position comes from i.
        if (!glyph) continue;
        // Column 0 tests bit 4 and column 4 tests bit 0, so a row of 0x11 lights the two outer
        // columns. Each lit bit becomes a 2 x 2 square.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph->rows[row] & (0x10 >> col))
                    FillRect(x0 + i * LabelAdvance + col * LabelScale, top + row * LabelScale,
                             LabelScale, LabelScale, LabelColour);
    }
}

} // namespace

bool WriteStillPng(const std::string& path, const std::string& name, const uint8_t* bgraBottomUp,
                   int width, int height, std::string* error) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Output row 0 is the last row in memory: for a height of 768 it reads input row 767.
        const uint8_t* in = bgraBottomUp + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // Swaps blue and red and leaves out the alpha byte.
            out[3 * x + 0] = in[4 * x + 2];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 0];
        }
    }
    return WritePngFile(path, name, rgb.data(), width, height, error);
}

// Expects at least one column, since the row count and each cell's origin divide by it.
void StartContactSheet(int cells, int columns, int frameWidth, int frameHeight) {
    TheSheet.cells = cells;
    TheSheet.columns = columns;
    // Rounds up so that a part-filled last row gets its space: 30 cells in 6 columns make 5 rows,
    // 31 make 6.
    TheSheet.rows = (cells + columns - 1) / columns;
    TheSheet.frameWidth = frameWidth;
    TheSheet.frameHeight = frameHeight;
    TheSheet.thumbWidth = frameWidth / 4;
    TheSheet.thumbHeight = frameHeight / 4;
    TheSheet.width = CellGap + columns * (TheSheet.thumbWidth + CellGap);
    TheSheet.height = CellGap + TheSheet.rows * (TheSheet.thumbHeight + LabelHeight + CellGap);
    TheSheet.rgb.assign(static_cast<size_t>(TheSheet.width) * TheSheet.height * 3, 0);
    // The sizes above must be set by now, as FillRect clips against them and SheetPixel uses the
    // width.
    FillRect(0, 0, TheSheet.width, TheSheet.height, Background);
    // Every cell starts as a plain grey block, which is what remains in one that never receives a
    // frame.
    for (int cell = 0; cell < cells; ++cell) {
        int x, y;
        CellOrigin(cell, &x, &y);
        FillRect(x, y, TheSheet.thumbWidth, TheSheet.thumbHeight, EmptyCell);
    }
    // Area averaging: every pixel of the frame counts, so thin lines and
    // single points stay visible at a quarter size.
    TheSheet.scaler =
        sws_getContext(frameWidth, frameHeight, AV_PIX_FMT_BGRA, TheSheet.thumbWidth,
                       TheSheet.thumbHeight, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
}

void PutOnContactSheet(int cell, const uint8_t* bgraBottomUp, const std::string& label) {
    // A cell outside the sheet, or a missing scaler, leaves the sheet as it was, label included.
    if (cell < 0 || cell >= TheSheet.cells || !TheSheet.scaler) return;
    int x, y;
    CellOrigin(cell, &x, &y);
    const int rowBytes = TheSheet.frameWidth * 4;
    // Starts at the last row in memory, the top of the picture; the negative stride then walks
    // back towards the first. This turns the frame upright without a copy.
    const uint8_t* source[1] = {bgraBottomUp +
                                static_cast<size_t>(TheSheet.frameHeight - 1) * rowBytes};
    const int sourceStride[1] = {-rowBytes};
    uint8_t* target[1] = {SheetPixel(x, y)};
    // The step is a whole sheet row, not a thumbnail row, so each scaled line lands directly under
    // the one before: 1564 * 3 = 4692 bytes for a sheet 1564 wide.
    const int targetStride[1] = {TheSheet.width * 3};
    sws_scale(TheSheet.scaler, source, sourceStride, 0, TheSheet.frameHeight, target, targetStride);
    DrawLabel(cell, label);
}

// Needs no scaler and leaves the picture area alone, so the grey block stays above the text.
void LabelContactSheetCell(int cell, const std::string& label) {
    if (cell < 0 || cell >= TheSheet.cells) return;
    DrawLabel(cell, label);
}

bool WriteContactSheet(const std::string& path, const std::string& name, std::string* error) {
    bool ok = WritePngFile(path, name, TheSheet.rgb.data(), TheSheet.width, TheSheet.height, error);
    // Freed whether or not the write succeeded. Clearing the pointer makes later PutOnContactSheet
    // calls return early instead of using a freed scaler.
    sws_freeContext(TheSheet.scaler);
    TheSheet.scaler = nullptr;
    return ok;
}
