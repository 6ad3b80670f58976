// The embedded pictures, decoded on the CPU: sizes, format, and the
// properties the scenes rely on (tiling panels, the rickshaw's mask, the font).
#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/embedded.h"

namespace {

struct ExpectedPicture {
    const char* file;
    int width;
    int height;
};

// Every picture the program embeds with the pixel size its scene expects.
std::vector<ExpectedPicture> ExpectedPictures() {
    std::vector<ExpectedPicture> list = {
        {"EarthMap.jpg", 720, 360},       {"GlowBall.jpg", 32, 31},
        {"HeadSilhouette.jpg", 395, 461}, {"Rickshaw.jpg", 277, 360},
        {"RickshawMask.jpg", 277, 360},   {"Smoke.jpg", 512, 512},
        {"AerialRegion.jpg", 1244, 682},  {"AerialCity.jpg", 1238, 690},
        {"AerialStreets.jpg", 1239, 690}, {"AerialDistrict.jpg", 1247, 693},
        {"Road.jpg", 512, 512},           {"WallLight.jpg", 256, 256},
        {"RoadEdge.jpg", 256, 256},       {"LogoChrome.jpg", 496, 102},
        {"DoodleBadge.jpg", 128, 128},    {"LogoSunburst.jpg", 409, 72},
        {"LogoSteel.jpg", 311, 88},       {"LogoGothic.jpg", 236, 91},
        {"LogoGreenCode.jpg", 285, 77},   {"WalkFrame1.jpg", 128, 128},
        {"WalkFrame2.jpg", 128, 128},     {"WalkFrame3.jpg", 128, 128},
        {"WalkFrame4.jpg", 128, 128},     {"WalkFrame5.jpg", 128, 128},
        {"WalkFrame6.jpg", 128, 128},     {"Starfield.jpg", 512, 512},
        {"Glow.jpg", 126, 126},
    };
    static std::vector<std::string> glyphNames;
    if (glyphNames.empty()) {
        glyphNames.push_back("BlankGlyph.jpg");
        for (char c = 'A'; c <= 'Z'; ++c)
            glyphNames.push_back(std::string("LetterGlyph") + c + ".jpg");
        for (char c = '0'; c <= '9'; ++c)
            glyphNames.push_back(std::string("DigitGlyph") + c + ".jpg");
        for (const char* mark : {"FullStop",
                                 "OpeningParenthesis",
                                 "ClosingParenthesis",
                                 "ExclamationMark",
                                 "QuestionMark",
                                 "Colon",
                                 "EqualsSign",
                                 "PlusSign",
                                 "HyphenMinus",
                                 "Underscore",
                                 "QuotationMark",
                                 "Apostrophe",
                                 "CommercialAt",
                                 "Comma",
                                 "LessThanSign",
                                 "GreaterThanSign",
                                 "Asterisk",
                                 "Backslash",
                                 "Slash",
                                 "PercentSign"})
            glyphNames.push_back(std::string("MarkGlyph") + mark + ".jpg");
        glyphNames.push_back("NumberSignGlyph.jpg");
    }
    for (const std::string& name : glyphNames)
        list.push_back({name.c_str(), 190, 190});
    return list;
}

bool IsGlyph(const std::string& file) {
    return file.find("Glyph") != std::string::npos;
}

struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> rgb;
    int At(int x, int y, int k) const { return rgb[(size_t)(y * width + x) * 3 + k]; }
    int Max(int x, int y) const {
        return std::max(At(x, y, 0), std::max(At(x, y, 1), At(x, y, 2)));
    }
    double Luma(int x, int y) const {
        return 0.299 * At(x, y, 0) + 0.587 * At(x, y, 1) + 0.114 * At(x, y, 2);
    }
};

Decoded Decode(const char* file) {
    Decoded d;
    const ResourceEntry* blob = FindEmbeddedBlob(file);
    if (!blob) return d;
    unsigned char* pixels =
        SOIL_load_image_from_memory(static_cast<const unsigned char*>(blob->data), (int)blob->size,
                                    &d.width, &d.height, &d.channels, SOIL_LOAD_RGB);
    if (!pixels) return d;
    d.rgb.assign(pixels, pixels + (size_t)d.width * d.height * 3);
    SOIL_free_image_data(pixels);
    return d;
}

// The frame header of a JPEG file: SOF0 (baseline) or another SOF marker.
struct JpegFrame {
    int marker = 0, components = 0;
};

JpegFrame ReadJpegFrame(const unsigned char* p, uint32_t size) {
    JpegFrame f;
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return f;
    uint32_t i = 2;
    while (i + 4 <= size && p[i] == 0xFF) {
        int marker = p[i + 1];
        uint32_t length = (uint32_t)p[i + 2] << 8 | p[i + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            f.marker = marker;
            if (i + 9 < size) f.components = p[i + 9];
            return f;
        }
        i += 2 + length;
    }
    return f;
}

TEST(EmbeddedPictures, EveryPictureIsABaselineJpegOfItsSizeWithThreeComponents) {
    std::vector<ExpectedPicture> expected = ExpectedPictures();
    ASSERT_EQ(expected.size(), 85u);
    for (const ExpectedPicture& e : expected) {
        SCOPED_TRACE(e.file);
        const ResourceEntry* blob = FindEmbeddedBlob(e.file);
        ASSERT_NE(blob, nullptr);
        JpegFrame frame = ReadJpegFrame(static_cast<const unsigned char*>(blob->data), blob->size);
        EXPECT_EQ(frame.marker, 0xC0) << "not a baseline JPEG";
        EXPECT_EQ(frame.components, 3);
        Decoded d = Decode(e.file);
        EXPECT_EQ(d.width, e.width);
        EXPECT_EQ(d.height, e.height);
        EXPECT_EQ(d.channels, 3);
    }
}

TEST(EmbeddedPictures, SizesStayWithinTheBudget) {
    uint32_t total = 0;
    for (const ExpectedPicture& e : ExpectedPictures()) {
        const ResourceEntry* blob = FindEmbeddedBlob(e.file);
        ASSERT_NE(blob, nullptr) << e.file;
        total += blob->size;
        if (std::string(e.file) == "BlankGlyph.jpg") {
            EXPECT_LE(blob->size, 700u);
        } else if (IsGlyph(e.file)) {
            EXPECT_GE(blob->size, 700u) << e.file; // an empty glyph would be as small as the blank
            EXPECT_LE(blob->size, 12500u) << e.file;
        }
    }
    EXPECT_LT(total, 2500u * 1000u);
}

TEST(EmbeddedPictures, GlyphsAreOneLightCharacterOnBlackAndTheBlankIsBlack) {
    for (const ExpectedPicture& e : ExpectedPictures()) {
        if (!IsGlyph(e.file)) continue;
        SCOPED_TRACE(e.file);
        Decoded d = Decode(e.file);
        ASSERT_EQ(d.width, 190);
        int brightest = 0, lit = 0;
        long border = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                brightest = std::max(brightest, d.Max(x, y));
                lit += d.Max(x, y) > 128;
                if (x < 4 || y < 4 || x >= d.width - 4 || y >= d.height - 4) border += d.Max(x, y);
            }
        EXPECT_LT(border, 4 * 190 * 4 * 3)
            << "the ground at the border is not black"; // average below 3
        if (std::string(e.file) == "BlankGlyph.jpg") {
            EXPECT_LT(brightest, 8);
        } else {
            EXPECT_GT(brightest, 200);
            EXPECT_GT(lit, 150); // a stroke, not a speck of noise
            // light strokes on black, not the reverse: the widest letters
            // fill most of the tile, but never half of its pixels
            EXPECT_LT(lit, 190 * 190 / 2);
        }
    }
}

// The box of a picture's pixels brighter than half.
struct InkBox {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    int Width() const { return right - left + 1; }
    double Centre() const { return (left + right) / 2.0; }
};

InkBox FindInk(const Decoded& d) {
    InkBox box;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (d.Max(x, y) > 128) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

InkBox LetterInk(char letter) {
    std::string file = std::string("LetterGlyph") + (char)(letter - 'a' + 'A') + ".jpg";
    return FindInk(Decode(file.c_str()));
}

// Text is printed at a pitch of 0.86 of the tile's width, so the letters have
// to fill their tiles as a terminal font fills its cells, on one baseline and
// one x-height, each centred in its tile.
TEST(EmbeddedPictures, GlyphsFillTheirTilesLikeATerminalFont) {
    int widest = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        widest = std::max(widest, LetterInk(c).Width());
    EXPECT_GE(widest, 190 * 80 / 100);
    EXPECT_LE(widest, 190 * 90 / 100);

    // letters that sit on the baseline and reach up to the x-height only
    std::vector<InkBox> short_;
    for (char c : std::string("acemnorsuvwxz"))
        short_.push_back(LetterInk(c));
    for (size_t i = 1; i < short_.size(); ++i) {
        SCOPED_TRACE(std::string("acemnorsuvwxz").substr(i, 1));
        EXPECT_NEAR(short_[i].bottom, short_[0].bottom, 3) << "not on the baseline of the a";
        EXPECT_NEAR(short_[i].top, short_[0].top, 3) << "not the x-height of the a";
    }
    // ascenders and descenders reach beyond it, by the same for every letter
    for (char c : std::string("bdhkl")) {
        SCOPED_TRACE(std::string(1, c));
        InkBox box = LetterInk(c);
        EXPECT_NEAR(box.bottom, short_[0].bottom, 3);
        EXPECT_LT(box.top, short_[0].top - 25);
        EXPECT_NEAR(box.top, LetterInk('b').top, 3);
    }
    for (char c : std::string("gpqy")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_GT(LetterInk(c).bottom, short_[0].bottom + 20);
        EXPECT_NEAR(LetterInk(c).bottom, LetterInk('p').bottom, 3);
    }
    // symmetric characters stand in the middle of their tiles
    for (const char* file :
         {"LetterGlyphO.jpg", "LetterGlyphV.jpg", "LetterGlyphW.jpg", "LetterGlyphX.jpg",
          "DigitGlyph0.jpg", "DigitGlyph8.jpg", "MarkGlyphPlusSign.jpg", "MarkGlyphEqualsSign.jpg",
          "MarkGlyphColon.jpg", "MarkGlyphAsterisk.jpg", "NumberSignGlyph.jpg"}) {
        SCOPED_TRACE(file);
        EXPECT_NEAR(FindInk(Decode(file)).Centre(), 94.5, 4);
    }
}

// Mean difference between neighbouring columns (or rows) inside the picture
// against the one across the wrap, where the last meets the first.
void ExpectTilesSeamlessly(const char* file) {
    SCOPED_TRACE(file);
    Decoded d = Decode(file);
    ASSERT_GT(d.width, 0);
    auto columnStep = [&](int a, int b) {
        double sum = 0;
        for (int y = 0; y < d.height; ++y)
            for (int k = 0; k < 3; ++k)
                sum += std::abs(d.At(a, y, k) - d.At(b, y, k));
        return sum / (d.height * 3);
    };
    auto rowStep = [&](int a, int b) {
        double sum = 0;
        for (int x = 0; x < d.width; ++x)
            for (int k = 0; k < 3; ++k)
                sum += std::abs(d.At(x, a, k) - d.At(x, b, k));
        return sum / (d.width * 3);
    };
    double inside = 0, across = 0;
    for (int x = 1; x < d.width; ++x)
        inside += columnStep(x - 1, x);
    inside /= d.width - 1;
    EXPECT_LT(columnStep(d.width - 1, 0), inside * 1.6 + 1.0)
        << "seam where the picture repeats sideways";
    for (int y = 1; y < d.height; ++y)
        across += rowStep(y - 1, y);
    across /= d.height - 1;
    EXPECT_LT(rowStep(d.height - 1, 0), across * 1.6 + 1.0)
        << "seam where the picture repeats lengthways";
}

TEST(EmbeddedPictures, TunnelPanelsTileWithoutSeams) {
    for (const char* file : {"Road.jpg", "WallLight.jpg", "RoadEdge.jpg"})
        ExpectTilesSeamlessly(file);
}

// The aerial pictures show one place at several scales: each closer picture,
// shrunk to the part of the wider picture that it covers, looks like that
// part. The pictures cover squares of ground, in metres: region 14000 a side
// round (0, 200), city 6000 round (-150, 0), districts 2400 round (0, 0),
// streets 800 round (0, 120), x to the east and y to the south.
struct AerialView {
    const char* file;
    double extent, centreX, centreY;
};

double CorrelationOfCloserView(const AerialView& wide, const AerialView& close) {
    Decoded big = Decode(wide.file), small = Decode(close.file);
    if (big.width == 0 || small.width == 0) return 0;
    double w = close.extent / wide.extent * big.width, h = close.extent / wide.extent * big.height;
    double cx = big.width / 2.0 + (close.centreX - wide.centreX) / wide.extent * big.width;
    double cy = big.height / 2.0 + (close.centreY - wide.centreY) / wide.extent * big.height;
    int x0 = (int)std::lround(cx - w / 2), y0 = (int)std::lround(cy - h / 2);
    int cw = (int)std::lround(cx + w / 2) - x0, ch = (int)std::lround(cy + h / 2) - y0;
    std::vector<double> a, b;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            // the closer picture averaged over the wide picture's pixel
            int sx0 = i * small.width / cw, sx1 = std::max(sx0 + 1, (i + 1) * small.width / cw);
            int sy0 = j * small.height / ch, sy1 = std::max(sy0 + 1, (j + 1) * small.height / ch);
            double sum = 0;
            for (int y = sy0; y < sy1; ++y)
                for (int x = sx0; x < sx1; ++x)
                    sum += small.Luma(x, y);
            a.push_back(big.Luma(x0 + i, y0 + j));
            b.push_back(sum / ((sx1 - sx0) * (sy1 - sy0)));
        }
    double ma = 0, mb = 0;
    for (size_t k = 0; k < a.size(); ++k)
        ma += a[k], mb += b[k];
    ma /= a.size(), mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        sab += (a[k] - ma) * (b[k] - mb);
        saa += (a[k] - ma) * (a[k] - ma);
        sbb += (b[k] - mb) * (b[k] - mb);
    }
    return sab / std::sqrt(saa * sbb + 1e-9);
}

TEST(EmbeddedPictures, AerialViewsShowOnePlaceAtEveryScale) {
    const AerialView region{"AerialRegion.jpg", 14000, 0, 200},
        city{"AerialCity.jpg", 6000, -150, 0}, district{"AerialDistrict.jpg", 2400, 0, 0},
        streets{"AerialStreets.jpg", 800, 0, 120};
    const struct {
        AerialView wide, close;
    } pairs[] = {{region, city}, {region, district}, {city, district}, {district, streets}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.close.file) + " inside " + p.wide.file);
        // unrelated pictures of towns correlate about 0 here
        EXPECT_GT(CorrelationOfCloserView(p.wide, p.close), 0.5);
    }
}

// Puffs are drawn additively on quads up to the whole screen: the picture has
// to be black well inside its border, and its outline a soft fringe.
TEST(EmbeddedPictures, SmokeIsASoftPuffThatFadesOutBeforeTheBorder) {
    Decoded d = Decode("Smoke.jpg");
    ASSERT_EQ(d.width, 512);
    int brightest = 0, border = 0, step = 0, lit = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            int v = d.Max(x, y);
            brightest = std::max(brightest, v);
            if (x < 8 || y < 8 || x >= d.width - 8 || y >= d.height - 8)
                border = std::max(border, v);
            if (x > 0) step = std::max(step, std::abs(v - d.Max(x - 1, y)));
            if (y > 0) step = std::max(step, std::abs(v - d.Max(x, y - 1)));
            lit += v > 40;
        }
    EXPECT_GT(brightest, 150);
    EXPECT_LT(border, 6);
    EXPECT_LT(step, 32) << "a hard edge somewhere";
    EXPECT_GT(lit, d.width * d.height / 12) << "a speck, not a puff";
    EXPECT_LT(lit, d.width * d.height * 6 / 10) << "fills its square";
}

TEST(EmbeddedPictures, RickshawMaskCoversExactlyTheRickshaw) {
    Decoded rickshaw = Decode("Rickshaw.jpg"), mask = Decode("RickshawMask.jpg");
    ASSERT_EQ(rickshaw.width, mask.width);
    ASSERT_EQ(rickshaw.height, mask.height);
    int visibleOutside = 0, maskedBlack = 0, rickshawPixels = 0;
    for (int y = 0; y < rickshaw.height; ++y)
        for (int x = 0; x < rickshaw.width; ++x) {
            bool inMask = mask.Luma(x, y) < 128;
            rickshawPixels += inMask;
            // where the mask lets the scene through, the colour picture must add nothing
            if (!inMask && mask.Luma(x, y) > 230 && rickshaw.Max(x, y) > 40) ++visibleOutside;
            // where the mask blacks the scene out, the rickshaw must be there to fill the hole
            if (inMask && mask.Luma(x, y) < 20 && rickshaw.Max(x, y) < 10) ++maskedBlack;
        }
    EXPECT_GT(rickshawPixels, rickshaw.width * rickshaw.height / 4);
    EXPECT_LT(visibleOutside, rickshawPixels / 200);
    EXPECT_LT(maskedBlack, rickshawPixels / 50);
}

TEST(EmbeddedBlobs, TheTableNamesEveryFileOnceAndFindsThemByName) {
    ASSERT_GE(EmbeddedBlobCount, 85u);
    for (uint32_t i = 0; i < EmbeddedBlobCount; ++i) {
        const ResourceEntry& entry = EmbeddedBlobs[i];
        EXPECT_EQ(FindEmbeddedBlob(entry.name), &entry) << entry.name << " is listed twice";
        EXPECT_GT(entry.size, 0u) << entry.name;
    }
    const ResourceEntry* earth = FindEmbeddedBlob("EarthMap.jpg");
    ASSERT_NE(earth, nullptr);
    EXPECT_EQ(earth->data, static_cast<const void*>(EarthMapPicture));
    EXPECT_EQ(earth->size, EarthMapPictureSize);
    EXPECT_EQ(FindEmbeddedBlob("EarthMap"), nullptr);
    EXPECT_EQ(FindEmbeddedBlob("nothing.jpg"), nullptr);
    EXPECT_EQ(FindEmbeddedBlob(nullptr), nullptr);
}

TEST(EmbeddedBlobs, TheModuleImageIsTheModuleFileOrEmpty) {
    const ResourceEntry* module = FindEmbeddedBlob("alefest.xm");
    if (module) {
        EXPECT_EQ(module->data, static_cast<const void*>(ModuleImage));
        EXPECT_EQ(module->size, ModuleImageSize);
        EXPECT_EQ(std::memcmp(ModuleImage, "Extended Module: ", 17), 0);
    } else {
        EXPECT_EQ(ModuleImageSize, 0u);
    }
}

} // namespace
