// picgen: writes the demo's 85 pictures as baseline JPEG files (3 components)
// and a contact sheet of all of them.
//
//   picgen OUTPUT_DIR CONTACT_SHEET.png [EARTH_PICTURE.jpg]
//
// The earth picture defaults to the NASA Blue Marble image that Debian's
// xplanet-images package installs. Everything else is drawn here.
#include "picgen.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---------------------------------------------------------------- random, noise

uint32_t NextRandom(Rng& rng) {
    // xorshift32: small, fast and the same on every machine
    uint32_t x = rng.state ? rng.state : 0x9e3779b9u;
    // Each of the three shifts can be undone, so a nonzero state never becomes zero. Zero itself
    // would stay zero for good, which is why it is swapped for a constant above.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng.state = x;
    return x;
}

// Keeps the upper 24 bits and divides by 2^24, so the result can be 0 but never 1.
double RandomUnit(Rng& rng) {
    return (NextRandom(rng) >> 8) / 16777216.0;
}

// Uses exactly one draw from the generator, so adding or removing a call shifts every later value
// taken from the same Rng.
double RandomRange(Rng& rng, double lo, double hi) {
    return lo + (hi - lo) * RandomUnit(rng);
}

// Hashes a grid point and the seed to a value from 0 up to, but not including, 1. It keeps no
// state, so neighbouring cells that share a corner get the same value there and join without a
// step.
static double LatticeValue(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x27d4eb2du ^ (uint32_t)x * 0x85ebca6bu ^ (uint32_t)y * 0xc2b2ae35u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (h >> 8) / 16777216.0;
}

// Blends the hashed values at the four corners of the cell around (x, y). The period must be at
// least 1, because the corner indices are taken modulo it.
double TiledNoise(double x, double y, int period, uint32_t seed) {
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    double fx = x - x0, fy = y - y0;
    // The blend curve has zero slope at both ends, so no crease shows along cell borders; a
    // fraction of 0.25 becomes 0.15625.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // The % operator keeps the sign of its left side, hence the second step: with period 8, -1
    // gives -1, then 7. The right-hand neighbour of the last cell is cell 0, which makes the
    // pattern repeat.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    int xa = wrap(x0), xb = wrap(x0 + 1), ya = wrap(y0), yb = wrap(y0 + 1);
    double a = LatticeValue(xa, ya, seed), b = LatticeValue(xb, ya, seed);
    double c = LatticeValue(xa, yb, seed), d = LatticeValue(xb, yb, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Sums octaves of halving strength and divides by the total weight, so the result stays in the
// range of a single octave; three octaves weigh 1 + 0.5 + 0.25 = 1.75. There must be at least one
// octave, or the weight is zero.
double TiledFractal(double x, double y, int period, int octaves, uint32_t seed) {
    double sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        // A different seed for each octave keeps the layers from sharing lattice values, which
        // would line up around the origin.
        sum += amp * TiledNoise(x, y, period, seed + o * 101);
        weight += amp;
        amp *= 0.5;
        x *= 2;
        y *= 2;
        // The period doubles together with the coordinates, so every octave repeats over the same
        // distance in the caller's units.
        period *= 2;
    }
    return sum / weight;
}

// ---------------------------------------------------------------- canvas

Canvas CreateCanvas(int width, int height) {
    Canvas c;
    // Each pixel is a 32-bit word with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    // The direct pixel access below depends on this layout.
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    c.cr = cairo_create(c.surface);
    c.width = width;
    c.height = height;
    cairo_set_source_rgb(c.cr, 0, 0, 0);
    cairo_paint(c.cr);
    return c;
}

void DestroyCanvas(Canvas& c) {
    cairo_destroy(c.cr);
    cairo_surface_destroy(c.surface);
    c.cr = nullptr;
    c.surface = nullptr;
}

// The stride counts bytes and may exceed four times the width, so it is added before the cast.
// Code that mixes this with cairo drawing must flush the surface first and mark it dirty after
// writing, as LoadJpeg does.
uint32_t* PixelRow(Canvas& c, int y) {
    return (uint32_t*)(cairo_image_surface_get_data(c.surface) +
                       (size_t)y * cairo_image_surface_get_stride(c.surface));
}

// Rounds to the nearest step and clamps, so callers may overshoot the 0 to 1 range: 0.5 gives 128,
// 1.2 gives 306 and is cut to 255.
static int ToByte(double v) {
    int i = (int)std::lround(v * 255.0);
    return i < 0 ? 0 : i > 255 ? 255 : i;
}

// There is no clipping: x and y must lie inside the canvas.
void PutPixel(Canvas& c, int x, int y, double r, double g, double b) {
    PixelRow(c, y)[x] = (uint32_t)ToByte(r) << 16 | (uint32_t)ToByte(g) << 8 | (uint32_t)ToByte(b);
}

// Reading a pixel and putting the same values back leaves it unchanged, since PutPixel rounds to
// the byte the value came from.
void GetPixel(Canvas& c, int x, int y, double& r, double& g, double& b) {
    uint32_t p = PixelRow(c, y)[x];
    r = ((p >> 16) & 255) / 255.0;
    g = ((p >> 8) & 255) / 255.0;
    b = (p & 255) / 255.0;
}

// Appends a Catmull-Rom curve through all the points, written as Bezier pieces. It only builds the
// path; the caller strokes or fills it. The points are x, y pairs, scaled by sx, sy and then moved
// by ox, oy.
void AddSmoothPath(cairo_t* cr, const double* xy, int count, bool closed, double sx, double sy,
                   double ox, double oy) {
    auto px = [&](int i) {
        // The pieces ask for points beyond both ends. A closed path wraps them, so with four
        // points -1 means point 3; an open path repeats its end point instead.
        if (closed)
            i = (i % count + count) % count;
        else
            i = i < 0 ? 0 : i >= count ? count - 1 : i;
        return xy[2 * i] * sx + ox;
    };
    auto py = [&](int i) {
        if (closed)
            i = (i % count + count) % count;
        else
            i = i < 0 ? 0 : i >= count ? count - 1 : i;
        return xy[2 * i + 1] * sy + oy;
    };
    cairo_move_to(cr, px(0), py(0));
    // A closed path needs one more piece, from the last point back to the first.
    int pieces = closed ? count : count - 1;
    for (int i = 0; i < pieces; ++i) {
        // The tangent at a point is half the distance between its two neighbours, and a Bezier
        // control point sits a third of the tangent away, hence the division by 6. For x values 0,
        // 6, 12, 18 the middle piece gets controls at 8 and 10, evenly spaced.
        double c1x = px(i) + (px(i + 1) - px(i - 1)) / 6, c1y = py(i) + (py(i + 1) - py(i - 1)) / 6;
        double c2x = px(i + 1) - (px(i + 2) - px(i)) / 6, c2y = py(i + 1) - (py(i + 2) - py(i)) / 6;
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, px(i + 1), py(i + 1));
    }
    // The curve already ends on its first point; closing makes a stroke join there instead of
    // drawing two line caps.
    if (closed) cairo_close_path(cr);
}

// ---------------------------------------------------------------- fonts

static const char* const FontFiles[FontCount] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
};

// The library and the faces stay open until the program ends, because a cairo font face goes on
// using the FT_Face it was made from.
static FT_Library FreeTypeLibrary;
static cairo_font_face_t* FontFaces[FontCount];

// Opens a font on first use and hands out the cached face afterwards. The cache keeps the
// reference, so callers must not destroy the result. A font that cannot be opened ends the
// program, so the result needs no check.
cairo_font_face_t* GetFont(FontName name) {
    if (!FontFaces[name]) {
        if (!FreeTypeLibrary && FT_Init_FreeType(&FreeTypeLibrary)) {
            std::fprintf(stderr, "picgen: FreeType does not start\n");
            std::exit(1);
        }
        FT_Face face;
        if (FT_New_Face(FreeTypeLibrary, FontFiles[name], 0, &face)) {
            std::fprintf(stderr,
                         "picgen: cannot open the font %s (packages fonts-dejavu-core, "
                         "fonts-dejavu-extra)\n",
                         FontFiles[name]);
            std::exit(1);
        }
        FontFaces[name] = cairo_ft_font_face_create_for_ft_face(face, 0);
    }
    return FontFaces[name];
}

// ---------------------------------------------------------------- JPEG files

static std::vector<unsigned char> EncodeJpeg(Canvas& c, int quality, bool fullChroma) {
    // Pending cairo drawing must reach the pixel memory before it is read directly below.
    cairo_surface_flush(c.surface);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard handler prints a message and exits the process on a fatal error, so the libjpeg
    // calls below return no failure to check.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed. The
    // pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = c.width;
    cinfo.image_height = c.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before, and every override has
    // to come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE; // still baseline, only smaller Huffman tables
    if (fullChroma) {
        // colour at every pixel instead of every second one: the small
        // pictures have sharp coloured edges (letters, lamps, tail lights)
        cinfo.comp_info[0].h_samp_factor = 1;
        // The default gives brightness a sampling factor of 2 in both directions against 1 for the
        // colour parts. With 1 for all three, colour keeps full resolution.
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(c.width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is what moves this loop on.
        const uint32_t* src = PixelRow(c, cinfo.next_scanline);
        for (int x = 0; x < c.width; ++x) {
            row[3 * x] = (src[x] >> 16) & 255;
            row[3 * x + 1] = (src[x] >> 8) & 255;
            row[3 * x + 2] = src[x] & 255;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    // The buffer comes from malloc inside libjpeg, and jpeg_destroy_compress does not release it.
    std::free(buffer);
    return out;
}

// The highest quality whose file stays within the target size, so each
// picture costs about what the asset table budgets for it.
static std::vector<unsigned char> EncodeForSize(Canvas& c, int targetBytes, int& quality) {
    // A binary search that relies on the file growing with the quality. Quality 20 is the floor:
    // it is returned even when that file is over the target.
    int lo = 20, hi = 98;
    // A 512 x 512 picture has 262144 pixels and keeps full colour; the aerial ones, at over
    // 800000, do not.
    bool fullChroma = c.width * c.height < 300000;
    std::vector<unsigned char> best = EncodeJpeg(c, lo, fullChroma);
    quality = lo;
    while (lo < hi) {
        // Rounds up so that the range always shrinks. With lo 97 and hi 98, rounding down would
        // try 97 again and, if it fits, loop forever.
        int mid = (lo + hi + 1) / 2;
        std::vector<unsigned char> data = EncodeJpeg(c, mid, fullChroma);
        if ((int)data.size() <= targetBytes) {
            lo = mid;
            best = std::move(data);
            quality = mid;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

// Returns false only when the file cannot be opened; damaged data ends the program through
// libjpeg's standard handler. On success the canvas is overwritten without being released, and the
// caller owns the new one.
bool LoadJpeg(const char* path, Canvas& canvas) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header resets the output settings, so this must stand between it and
    // jpeg_start_decompress, which also fixes the output size used below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    canvas = CreateCanvas(cinfo.output_width, cinfo.output_height);
    cairo_surface_flush(canvas.surface);
    std::vector<unsigned char> row(cinfo.output_width * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The row number is taken before the read, because jpeg_read_scanlines advances
        // output_scanline.
        int y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        uint32_t* dst = PixelRow(canvas, y);
        for (unsigned x = 0; x < cinfo.output_width; ++x)
            dst[x] = (uint32_t)row[3 * x] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x + 2];
    }
    cairo_surface_mark_dirty(canvas.surface);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

// ---------------------------------------------------------------- the table

struct PictureEntry {
    std::string file; // file name stem in assets/data/
    int width;
    int height;
    int targetBytes; // size budget; 0 for the glyphs, which use GlyphQuality
    // Null for walk frames and glyphs, which main draws through DrawWalkFrame and DrawGlyph.
    void (*draw)(Canvas&);
    int walkPhase; // for the walk frames, else -1
    char glyph;    // for the glyphs (0 = blank), else -1
};

static const int GlyphQuality = 88;
static const char* EarthPicturePath = "/usr/share/xplanet/images/earth.jpg";
// Decoded on the first DrawEarthMap call and kept, so later calls reuse it.
static Canvas EarthSource;

void DrawEarthMap(Canvas& c) {
    if (!EarthSource.surface && !LoadJpeg(EarthPicturePath, EarthSource)) {
        std::fprintf(stderr, "picgen: cannot read %s (package xplanet-images)\n", EarthPicturePath);
        std::exit(1);
    }
    cairo_save(c.cr);
    // The two axes scale separately, so the source fills the canvas whatever its proportions. The
    // scale must come before the source is set, since cairo fixes a pattern's placement at that
    // moment.
    cairo_scale(c.cr, (double)c.width / EarthSource.width, (double)c.height / EarthSource.height);
    cairo_set_source_surface(c.cr, EarthSource.surface, 0, 0);
    // The filter belongs to the pattern just set as source; setting another source would lose it.
    cairo_pattern_set_filter(cairo_get_source(c.cr), CAIRO_FILTER_BEST);
    cairo_paint(c.cr);
    cairo_restore(c.cr);
}

// The order here is the order in which the files are written and laid out on the contact sheet.
static std::vector<PictureEntry> BuildTable() {
    std::vector<PictureEntry> t;
    auto scene = [&](const char* file, int w, int h, int bytes, void (*draw)(Canvas&)) {
        t.push_back({file, w, h, bytes, draw, -1, -1});
    };
    scene("EarthMap", 720, 360, 66917, DrawEarthMap);
    scene("GlowBall", 32, 31, 7430, DrawGlowBall);
    scene("HeadSilhouette", 395, 461, 26011, DrawHeadSilhouette);
    scene("Rickshaw", 277, 360, 23427, DrawRickshaw);
    scene("RickshawMask", 277, 360, 11062, DrawRickshawMask);
    scene("Smoke", 512, 512, 29676, DrawSmoke);
    scene("AerialRegion", 1244, 682, 313093, DrawAerialRegion);
    scene("AerialCity", 1238, 690, 408381, DrawAerialCity);
    scene("AerialStreets", 1239, 690, 442584, DrawAerialStreets);
    scene("AerialDistrict", 1247, 693, 420372, DrawAerialDistrict);
    scene("Road", 512, 512, 112840, DrawRoad);
    scene("WallLight", 256, 256, 9211, DrawWallLight);
    scene("RoadEdge", 256, 256, 10417, DrawRoadEdge);
    scene("LogoChrome", 496, 102, 22324, DrawLogoChrome);
    scene("DoodleBadge", 128, 128, 9213, DrawDoodleBadge);
    scene("LogoSunburst", 409, 72, 15099, DrawLogoSunburst);
    scene("LogoSteel", 311, 88, 13634, DrawLogoSteel);
    scene("LogoGothic", 236, 91, 10181, DrawLogoGothic);
    scene("LogoGreenCode", 285, 77, 16693, DrawLogoGreenCode);
    // Budgets by phase. Phases count from 0 but file names from 1, so WalkFrame1 is phase 0.
    static const int walkBytes[6] = {6255, 6254, 6099, 6007, 5701, 5922};
    for (int k = 0; k < 6; ++k)
        t.push_back({"WalkFrame" + std::to_string(k + 1), 128, 128, walkBytes[k], nullptr, k, -1});
    scene("Starfield", 512, 512, 7687, DrawStarfield);

    // A budget of 0 makes main skip the size search, so all glyphs share one quality.
    auto glyph = [&](const std::string& file, char ch) {
        t.push_back({file, 190, 190, 0, nullptr, -1, ch});
    };
    glyph("BlankGlyph", 0);
    for (char ch = 'a'; ch <= 'z'; ++ch)
        glyph(std::string("LetterGlyph") + (char)(ch - 'a' + 'A'), ch);
    for (char ch = '0'; ch <= '9'; ++ch)
        glyph(std::string("DigitGlyph") + ch, ch);
    // Marks are named in words because characters such as the slash cannot stand in a file name.
    static const struct {
        const char* name;
        char ch;
    } marks[20] = {{"FullStop", '.'},
                   {"OpeningParenthesis", '('},
                   {"ClosingParenthesis", ')'},
                   {"ExclamationMark", '!'},
                   {"QuestionMark", '?'},
                   {"Colon", ':'},
                   {"EqualsSign", '='},
                   {"PlusSign", '+'},
                   {"HyphenMinus", '-'},
                   {"Underscore", '_'},
                   {"QuotationMark", '"'},
                   {"Apostrophe", '\''},
                   {"CommercialAt", '@'},
                   {"Comma", ','},
                   {"LessThanSign", '<'},
                   {"GreaterThanSign", '>'},
                   {"Asterisk", '*'},
                   {"Backslash", '\\'},
                   {"Slash", '/'},
                   {"PercentSign", '%'}};
    for (const auto& m : marks)
        glyph(std::string("MarkGlyph") + m.name, m.ch);
    // This scene sits among the glyphs; the contact sheet counts the two kinds separately and
    // still places it with the scenes.
    scene("Glow", 126, 126, 5179, DrawGlow);
    glyph("NumberSignGlyph", '#');
    return t;
}

// ---------------------------------------------------------------- contact sheet

static void DrawLabel(cairo_t* cr, double x, double y, const std::string& text, double size) {
    // The position is the left end of the text's baseline, not its top corner.
    cairo_set_font_face(cr, GetFont(FontCondensedBold));
    cairo_set_font_size(cr, size);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// Places each decoded file in a cell, scaled to fit, with its name under it:
// the scene pictures first in large cells, then the font in small ones.
static void WriteContactSheet(const std::vector<PictureEntry>& table, const std::string& dir,
                              const char* path) {
    const int sheetWidth = 1280, sceneCell = 212, sceneRow = 150, fontCell = 80, fontRow = 96;
    int scenes = 0, glyphs = 0;
    for (const auto& e : table)
        (e.glyph == (char)-1 ? scenes : glyphs)++;
    int sceneCols = sheetWidth / sceneCell, fontCols = sheetWidth / fontCell;
    // Row counts round up. With 27 scenes in 6 columns and 58 glyphs in 16, that is 5 and 4 rows:
    // 24 + 750 + 24 + 384 = 1182 pixels.
    int height = 24 + ((scenes + sceneCols - 1) / sceneCols) * sceneRow + 24 +
                 ((glyphs + fontCols - 1) / fontCols) * fontRow;
    Canvas sheet = CreateCanvas(sheetWidth, height);
    cairo_set_source_rgb(sheet.cr, 0.18, 0.18, 0.2);
    cairo_paint(sheet.cr);
    DrawLabel(sheet.cr, 8, 17, "scene pictures (and the tunnel glow)", 14);
    int si = 0, gi = 0;
    int fontTop = 24 + ((scenes + sceneCols - 1) / sceneCols) * sceneRow;
    DrawLabel(sheet.cr, 8, fontTop + 17, "picture font", 14);
    for (const auto& e : table) {
        Canvas pic;
        std::string file = dir + "/" + e.file + ".jpg";
        // Reading the files back shows the pictures with their JPEG losses. A file that cannot be
        // opened takes no cell, as the counters move only after this.
        if (!LoadJpeg(file.c_str(), pic)) continue;
        bool glyph = e.glyph != (char)-1;
        double cellW = glyph ? fontCell : sceneCell, boxH = glyph ? fontCell - 8 : sceneRow - 30;
        int i = glyph ? gi++ : si++;
        int cols = glyph ? fontCols : sceneCols;
        double x0 = (i % cols) * cellW,
               y0 = (glyph ? fontTop + 24 : 24) + (i / cols) * (glyph ? fontRow : sceneRow);
        double scale = std::fmin((cellW - 8) / pic.width, boxH / pic.height);
        // Small scenes grow by whole steps, so all their pixels stay equally large: the 32 x 31
        // GlowBall would fit at 3.87 and is drawn at 3.
        if (scale > 1 && !glyph) scale = std::floor(scale);
        // the aerial pictures as the show stretches them, over a square
        bool square = e.file.rfind("Aerial", 0) == 0;
        double scaleY = square ? boxH / pic.height : scale;
        // Width and height both become boxH, 120 pixels. scaleY is worked out first, because this
        // line replaces scale.
        if (square) scale = boxH / pic.width;
        double w = pic.width * scale, h = pic.height * scaleY;
        cairo_save(sheet.cr);
        cairo_translate(sheet.cr, x0 + (cellW - w) / 2, y0 + (boxH - h) / 2);
        cairo_scale(sheet.cr, scale, scaleY);
        cairo_set_source_surface(sheet.cr, pic.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(sheet.cr),
                                 scale > 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_paint(sheet.cr);
        cairo_restore(sheet.cr);
        std::string label = square ? e.file + " (shown square)" : e.file;
        if (glyph) {
            // "LetterGlyphA" -> "A", "MarkGlyphFullStop" -> "FullStop"
            size_t at = label.find("Glyph");
            label = at == 0 || at == std::string::npos ? label : label.substr(at + 5);
            // BlankGlyph has nothing after "Glyph", so its label falls back to "Blank".
            if (label.empty()) label = e.file.substr(0, e.file.find("Glyph"));
        }
        double labelSize = square ? 11 : !glyph ? 13 : label.size() > 12 ? 7.5 : 10;
        DrawLabel(sheet.cr, x0 + 2, y0 + boxH + (glyph ? 12 : 16), label, labelSize);
        DestroyCanvas(pic);
    }
    cairo_surface_write_to_png(sheet.surface, path);
    DestroyCanvas(sheet);
}

// ---------------------------------------------------------------- main

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: picgen OUTPUT_DIR CONTACT_SHEET.png [EARTH_PICTURE.jpg]\n");
        return 2;
    }
    std::string dir = argv[1];
    // Must happen before the drawing loop, where DrawEarthMap reads the path.
    if (argc > 3) EarthPicturePath = argv[3];
    std::vector<PictureEntry> table = BuildTable();
    long total = 0;
    for (const auto& e : table) {
        Canvas c = CreateCanvas(e.width, e.height);
        // The glyph test comes first and compares with -1, because the blank glyph's character is
        // 0. Entries that fail both tests are the ones with a draw function.
        if (e.glyph != (char)-1)
            DrawGlyph(c, e.glyph);
        else if (e.walkPhase >= 0)
            DrawWalkFrame(c, e.walkPhase);
        else
            e.draw(c);
        int quality = GlyphQuality;
        std::vector<unsigned char> data = e.targetBytes ? EncodeForSize(c, e.targetBytes, quality)
                                                        : EncodeJpeg(c, GlyphQuality, false);
        std::string path = dir + "/" + e.file + ".jpg";
        FILE* f = std::fopen(path.c_str(), "wb");
        // fclose is checked too, since buffered data may reach the disk only then and fail, for
        // instance on a full disk.
        if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "picgen: cannot write %s\n", path.c_str());
            return 1;
        }
        total += (long)data.size();
        std::printf("%-28s %4d x %-4d %7zu bytes (budget %7d, quality %d)\n", e.file.c_str(),
                    e.width, e.height, data.size(), e.targetBytes, quality);
        DestroyCanvas(c);
    }
    std::printf("%zu pictures, %ld bytes\n", table.size(), total);
    // Runs last because it loads the files written above.
    WriteContactSheet(table, dir, argv[2]);
    return 0;
}
