// The drawing routines of the pictures. Coordinates are in pixels of the
// picture unless a routine scales its canvas first.
#include "picgen.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

static const double Pi = 3.14159265358979323846;

static double Clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
static double SmoothStep(double a, double b, double v) {
    double t = Clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------- glows and spots

void DrawGlowBall(Canvas& c) {
    // a hot yellow core fading through orange into the black
    cairo_surface_flush(c.surface);
    double cx = (c.width - 1) / 2.0, cy = (c.height - 1) / 2.0, radius = c.height / 2.0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            double d = std::hypot(x - cx, y - cy) / radius;
            double core = std::exp(-d * d * 6.0),
                   halo = std::exp(-d * d * 2.2) * (1 - SmoothStep(0.8, 1.0, d));
            double r = Clamp01(core * 1.2 + halo * 1.0), g = Clamp01(core * 1.05 + halo * 0.55),
                   b = Clamp01(core * 0.55 + halo * 0.05);
            PutPixel(c, x, y, r, g, b);
        }
    cairo_surface_mark_dirty(c.surface);
}

void DrawGlow(Canvas& c) {
    cairo_surface_flush(c.surface);
    double cx = (c.width - 1) / 2.0, cy = (c.height - 1) / 2.0, radius = c.width / 2.0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            double d = std::hypot(x - cx, y - cy) / radius;
            double v = std::exp(-d * d * 4.5) * (1 - SmoothStep(0.85, 1.0, d));
            PutPixel(c, x, y, v, v, v);
        }
    cairo_surface_mark_dirty(c.surface);
}

void DrawStarfield(Canvas& c) {
    Rng rng{0x57a25u};
    // faint stars as small soft dots rather than lone pixels, which JPEG
    // would ring around
    for (int i = 0; i < 180; ++i) {
        double x = RandomRange(rng, 1, c.width - 1), y = RandomRange(rng, 1, c.height - 1);
        double v = 0.4 + 0.6 * std::pow(RandomUnit(rng), 2.0);
        cairo_set_source_rgb(c.cr, v, v, v);
        cairo_arc(c.cr, x, y, RandomRange(rng, 0.65, 1.1), 0, 2 * Pi);
        cairo_fill(c.cr);
    }
    // a few bright stars with a soft halo
    for (int i = 0; i < 26; ++i) {
        double x = RandomRange(rng, 8, c.width - 8), y = RandomRange(rng, 8, c.height - 8);
        double r = RandomRange(rng, 2.0, 4.5);
        cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.35, 0.9, 0.92, 1, 0.6);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.6, 0.7, 1, 0);
        cairo_set_source(c.cr, p);
        cairo_arc(c.cr, x, y, r, 0, 2 * Pi);
        cairo_fill(c.cr);
        cairo_pattern_destroy(p);
    }
}

// ---------------------------------------------------------------- head profile

void DrawHeadSilhouette(Canvas& c) {
    // a head in profile looking right, from the back of the neck round the
    // skull, down the face, under the chin and down the throat
    static const double outline[] = {
        0.30,  1.02,  0.29, 0.90,  0.27,  0.80,  0.20,  0.70, 0.14,  0.58,  0.12,  0.44,
        0.15,  0.29,  0.24, 0.16,  0.37,  0.08,  0.52,  0.05, 0.65,  0.07,  0.75,  0.13,
        0.81,  0.22,  0.83, 0.31,  0.845, 0.365, 0.83,  0.40, 0.85,  0.45,  0.89,  0.50,
        0.925, 0.545, 0.90, 0.565, 0.855, 0.575, 0.86,  0.60, 0.875, 0.625, 0.855, 0.645,
        0.87,  0.665, 0.86, 0.69,  0.835, 0.715, 0.845, 0.75, 0.835, 0.785, 0.79,  0.805,
        0.72,  0.81,  0.67, 0.83,  0.65,  0.90,  0.66,  1.02,
    };
    int n = sizeof(outline) / sizeof(outline[0]) / 2;
    cairo_t* cr = c.cr;
    AddSmoothPath(cr, outline, n, false, c.width, c.height);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.width, c.height * 0.3);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.86, 0.86, 0.86);
    cairo_pattern_add_color_stop_rgb(p, 1, 1, 1, 1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------- the rickshaw

// One routine draws both the colour picture and its mask from the same shapes,
// so that the mask covers the rickshaw exactly, pixel for pixel.
static void DrawRickshawPicture(Canvas& c, bool mask) {
    cairo_t* cr = c.cr;
    if (mask) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    auto fill = [&](double r, double g, double b) {
        if (mask)
            cairo_set_source_rgb(cr, 0, 0, 0);
        else
            cairo_set_source_rgb(cr, r, g, b);
        cairo_fill(cr);
    };
    // a curved panel: the colour, darker towards both sides and lit from the
    // upper left, so the hood and the body look round rather than flat
    auto fillRounded = [&](double r, double g, double b, double x0, double x1) {
        if (mask) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
            return;
        }
        cairo_set_source_rgb(cr, r, g, b);
        cairo_fill_preserve(cr);
        cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.55);
        cairo_pattern_add_color_stop_rgba(p, 0.12, 0, 0, 0, 0.15);
        cairo_pattern_add_color_stop_rgba(p, 0.32, 1, 1, 1, 0.14);
        cairo_pattern_add_color_stop_rgba(p, 0.6, 0, 0, 0, 0.0);
        cairo_pattern_add_color_stop_rgba(p, 0.9, 0, 0, 0, 0.3);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.6);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    auto roundRect = [&](double x, double y, double w, double h, double r) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -Pi / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, Pi / 2);
        cairo_arc(cr, x + r, y + h - r, r, Pi / 2, Pi);
        cairo_arc(cr, x + r, y + r, r, Pi, 3 * Pi / 2);
        cairo_close_path(cr);
    };
    // rear wheels, left and right, peeking out under the body
    for (int side = 0; side < 2; ++side) {
        double x = side ? 205 : 34;
        roundRect(x, 268, 38, 78, 14);
        fill(0.13, 0.13, 0.14);
        if (!mask) {
            roundRect(x + 5, 274, 28, 66, 10);
            cairo_set_source_rgb(cr, 0.22, 0.22, 0.23);
            cairo_fill(cr);
            for (int k = 0; k < 6; ++k) { // tread
                cairo_rectangle(cr, x + 4, 284 + k * 10, 30, 3);
                cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
                cairo_fill(cr);
            }
        }
    }
    // canopy: a black fabric hood, rounded on top, a little wider than the body
    cairo_move_to(cr, 30, 200);
    cairo_curve_to(cr, 26, 120, 32, 50, 80, 34);
    cairo_curve_to(cr, 120, 24, 157, 24, 197, 34);
    cairo_curve_to(cr, 245, 50, 251, 120, 247, 200);
    cairo_close_path(cr);
    fillRounded(0.16, 0.16, 0.17, 26, 251);
    if (!mask) {
        // the hood's seams and a lighter stripe
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgb(cr, 0.26, 0.26, 0.27);
        cairo_move_to(cr, 40, 70);
        cairo_curve_to(cr, 100, 50, 177, 50, 237, 70);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.85, 0.7, 0.1);
        cairo_rectangle(cr, 30, 186, 217, 10);
        cairo_fill(cr);
        // rear window: passengers' heads against the light in front
        roundRect(72, 78, 133, 70, 12);
        cairo_set_source_rgb(cr, 0.52, 0.62, 0.66);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.16, 0.14, 0.12);
        cairo_arc(cr, 110, 128, 19, 0, 2 * Pi);
        cairo_fill(cr);
        cairo_arc(cr, 168, 131, 17, 0, 2 * Pi);
        cairo_fill(cr);
        cairo_rectangle(cr, 86, 140, 106, 8);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25); // glare on the plastic
        cairo_move_to(cr, 82, 140);
        cairo_line_to(cr, 120, 84);
        cairo_line_to(cr, 140, 84);
        cairo_line_to(cr, 102, 140);
        cairo_fill(cr);
    }
    // body: the yellow and green back of the rickshaw
    cairo_move_to(cr, 38, 196);
    cairo_line_to(cr, 239, 196);
    cairo_curve_to(cr, 243, 230, 244, 262, 240, 292);
    cairo_line_to(cr, 37, 292);
    cairo_curve_to(cr, 33, 262, 34, 230, 38, 196);
    cairo_close_path(cr);
    fillRounded(0.16, 0.5, 0.2, 33, 244);
    if (!mask) {
        cairo_rectangle(cr, 36, 196, 205, 42);
        fillRounded(0.93, 0.76, 0.12, 36, 241);
        cairo_rectangle(cr, 36, 238, 205, 2); // the seam between the colours
        cairo_set_source_rgb(cr, 0.1, 0.25, 0.1);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_rectangle(cr, 40, 200, 197, 6);
        cairo_fill(cr);
        // tail lights
        for (int side = 0; side < 2; ++side) {
            double x = side ? 212 : 46;
            roundRect(x, 246, 20, 14, 3);
            cairo_set_source_rgb(cr, 0.85, 0.08, 0.05);
            cairo_fill(cr);
            roundRect(x + 3, 248, 8, 5, 2);
            cairo_set_source_rgb(cr, 1, 0.6, 0.5);
            cairo_fill(cr);
            roundRect(x, 262, 20, 8, 2);
            cairo_set_source_rgb(cr, 0.95, 0.55, 0.05);
            cairo_fill(cr);
        }
        // number plate
        roundRect(96, 248, 85, 28, 3);
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.9);
        cairo_fill(cr);
        cairo_set_font_face(cr, GetFont(FontCondensedBold));
        cairo_set_font_size(cr, 19);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        cairo_move_to(cr, 103, 269);
        cairo_show_text(cr, "AL 01");
        // bumper
        cairo_rectangle(cr, 40, 284, 197, 8);
        cairo_pattern_t* chrome = cairo_pattern_create_linear(0, 284, 0, 292);
        cairo_pattern_add_color_stop_rgb(chrome, 0, 0.85, 0.86, 0.88);
        cairo_pattern_add_color_stop_rgb(chrome, 0.5, 0.45, 0.46, 0.48);
        cairo_pattern_add_color_stop_rgb(chrome, 1, 0.25, 0.25, 0.27);
        cairo_set_source(cr, chrome);
        cairo_fill(cr);
        cairo_pattern_destroy(chrome);
    }
    // exhaust pipe under the left of the bumper
    roundRect(70, 292, 22, 10, 4);
    fill(0.42, 0.42, 0.44);
}

void DrawRickshaw(Canvas& c) {
    DrawRickshawPicture(c, false);
}
void DrawRickshawMask(Canvas& c) {
    DrawRickshawPicture(c, true);
}

// ---------------------------------------------------------------- smoke

// A puff as a cluster of round billows: a few large ones in the middle, smaller
// ones bulging out of their surfaces, the smallest on those. Each pixel looks
// at the front surface of the cluster (the highest billow over it), lit from
// the upper left, so every billow has its own lit side and shaded crease. The
// outline is warped by noise and fades out, so the edge is soft and ragged
// rather than a row of circles.
void DrawSmoke(Canvas& c) {
    Rng rng{0x5305eu};
    struct Billow {
        double x, y, z, r;
    };
    std::vector<Billow> billows;
    const double cx = c.width / 2.0, cy = c.height / 2.0;
    for (int i = 0; i < 8; ++i) {
        double a = RandomRange(rng, 0, 2 * Pi), d = RandomRange(rng, 20, 85);
        billows.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d * 0.8,
                           RandomRange(rng, -20, 20), RandomRange(rng, 70, 105)});
    }
    // two generations of smaller billows on the surfaces of the ones before,
    // mostly on their upper and outer sides
    for (int generation = 0; generation < 2; ++generation) {
        size_t parents = billows.size();
        int children = generation == 0 ? 26 : 60;
        for (int i = 0; i < children; ++i) {
            const Billow p = billows[NextRandom(rng) % parents];
            double a = RandomRange(rng, 0, 2 * Pi), tilt = RandomRange(rng, -0.9, 0.9);
            double r = p.r * RandomRange(rng, 0.32, 0.55);
            double along = p.r * RandomRange(rng, 0.7, 0.95);
            Billow b{p.x + std::cos(a) * std::cos(tilt) * along,
                     p.y + std::sin(a) * std::cos(tilt) * along * 0.9, p.z + std::sin(tilt) * along,
                     r};
            if (std::hypot(b.x - cx, b.y - cy) + b.r > 215) continue; // keep clear of the border
            if (std::hypot(b.x - cx, b.y - cy) < std::hypot(p.x - cx, p.y - cy))
                continue; // bulge outwards
            billows.push_back(b);
        }
    }
    const int w = c.width, h = c.height;
    // Front surface: a smooth maximum of the billows' heights, each billow
    // continued past its rim by a steep slope, so that a billow in front
    // melts into the one behind it instead of standing on it like a pebble.
    // Reach: how far inside the nearest billow's rim a point lies.
    const double soft = 12;
    std::vector<double> height(w * h), reach(w * h);
    std::vector<double> hi(billows.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // warp the place looked at, so outlines and creases wander
            double wx = x + 30 * (TiledFractal(x / 80.0, y / 80.0, 16, 4, 91) - 0.5);
            double wy = y + 30 * (TiledFractal(x / 80.0, y / 80.0, 16, 4, 92) - 0.5);
            double top = -1e9, inside = -1e9;
            for (size_t i = 0; i < billows.size(); ++i) {
                const Billow& b = billows[i];
                double d = std::hypot(wx - b.x, wy - b.y), q = d * d / (b.r * b.r);
                hi[i] = b.z + b.r * std::sqrt(std::fmax(0, 1 - q)) - 3 * std::fmax(0, d - b.r);
                top = std::fmax(top, hi[i]);
                inside = std::fmax(inside, b.r - d);
            }
            double sum = 0;
            for (double v : hi)
                sum += std::exp((v - top) / soft);
            height[y * w + x] = top + soft * std::log(sum);
            reach[y * w + x] = inside;
        }
    // Box blurs, along x then y, `rounds` times over.
    auto blur = [&](std::vector<double>& field, int radius, int rounds) {
        std::vector<double> pass(w * h);
        for (int round = 0; round < rounds; ++round)
            for (int axis = 0; axis < 2; ++axis) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        double sum = 0;
                        for (int k = -radius; k <= radius; ++k) {
                            int xx = axis == 0 ? std::min(w - 1, std::max(0, x + k)) : x;
                            int yy = axis == 1 ? std::min(h - 1, std::max(0, y + k)) : y;
                            sum += field[yy * w + xx];
                        }
                        pass[y * w + x] = sum / (2 * radius + 1);
                    }
                field.swap(pass);
            }
    };
    blur(height, 2, 2); // no kinks where a billow's rim meets the one behind
    // the surface averaged over a wide window: points above it are the domes
    // of billows, points below it the creases between them
    std::vector<double> wide = height;
    blur(wide, 9, 2);
    cairo_surface_flush(c.surface);
    const double lx = -0.5, ly = -0.62, lz = 0.6; // towards the light: up, left and in front
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto at = [&](int xx, int yy) {
                return height[std::min(h - 1, std::max(0, yy)) * w +
                              std::min(w - 1, std::max(0, xx))];
            };
            double gx = (at(x + 3, y) - at(x - 3, y)) / 6, gy = (at(x, y + 3) - at(x, y - 3)) / 6;
            double lambert =
                std::fmax(0, (-gx * lx - gy * ly + lz) / std::sqrt(gx * gx + gy * gy + 1));
            double dome = SmoothStep(-18, 12, height[y * w + x] - wide[y * w + x]);
            // the side away from the light lies in the puff's own shadow
            double side = Clamp01(0.5 + ((cx - x) * 0.6 + (cy - y) * 0.8) / 420);
            double light =
                (0.06 + 1.15 * lambert * lambert) * (0.25 + 0.75 * dome) * (0.55 + 0.45 * side);
            double grain = 0.78 + 0.3 * TiledFractal(x / 22.0, y / 22.0, 32, 5, 93) +
                           0.1 * TiledNoise(x / 5.0, y / 5.0, 128, 96);
            // thin near the rim, so the edge is a soft fringe, ragged by noise
            double ragged =
                reach[y * w + x] + 40 * (TiledFractal(x / 34.0, y / 34.0, 16, 5, 94) - 0.5);
            double density = SmoothStep(-14, 40, ragged);
            double v = light * grain * density;
            double r = std::hypot(x - cx, y - cy);
            v *= 1 - SmoothStep(215, 245, r);
            v = std::fmin(v, 0.9);
            PutPixel(c, x, y, v * 0.97, v * 0.98, v);
        }
    cairo_surface_mark_dirty(c.surface);
}

// ---------------------------------------------------------------- tunnel panels

// Every panel is built from noise that wraps at the picture's side, and its
// features sit inside the picture or repeat exactly at the edges, so the
// tunnel can repeat it without seams.
void DrawRoad(Canvas& c) {
    cairo_surface_flush(c.surface);
    Rng rng{0x40adu};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            double coarse = TiledFractal(x / 64.0, y / 64.0, 8, 3, 11);
            double grain = RandomUnit(rng);
            double stone = grain > 0.93 ? 0.12 : grain < 0.05 ? -0.08 : 0;
            double v = 0.2 + 0.1 * coarse + 0.08 * (grain - 0.5) + stone;
            // the centre dash, worn at its edges
            double dash = (1 - SmoothStep(9, 12, std::fabs(x - 255.5))) *
                          (1 - SmoothStep(150, 158, std::fabs(y - 255.5)));
            double wear = TiledFractal(x / 16.0, y / 16.0, 32, 2, 23);
            dash *= 0.75 + 0.25 * SmoothStep(0.3, 0.6, wear);
            double r = v + dash * (0.82 - v), g = v + dash * (0.8 - v), b = v + dash * (0.72 - v);
            PutPixel(c, x, y, r, g, b + 0.01);
        }
    cairo_surface_mark_dirty(c.surface);
}

static double PanelGrey(int x, int y, uint32_t seed, Rng& rng) {
    double coarse = TiledFractal(x / 32.0, y / 32.0, 8, 3, seed);
    return 0.42 + 0.12 * coarse + 0.03 * (RandomUnit(rng) - 0.5);
}

void DrawWallLight(Canvas& c) {
    cairo_surface_flush(c.surface);
    Rng rng{0x3a11u};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            double v = PanelGrey(x, y, 31, rng);
            // the joints between panels straddle the picture's edges, so
            // repeated panels meet in a groove rather than at a step
            if (x < 2 || x >= 254 || y < 2 || y >= 254) v *= 0.6;
            // the lamp's light on the panel around it
            double d = std::hypot((x - 127.5) / 1.3, y - 127.5);
            double glow = std::exp(-d * d / (2 * 48.0 * 48.0)) * 0.55;
            double r = v + glow, g = v + glow * 0.85, b = v + glow * 0.35;
            // the lit window itself
            double inside = (1 - SmoothStep(54, 57, std::fabs(x - 127.5))) *
                            (1 - SmoothStep(30, 33, std::fabs(y - 127.5)));
            double frame = (1 - SmoothStep(58, 61, std::fabs(x - 127.5))) *
                           (1 - SmoothStep(34, 37, std::fabs(y - 127.5)));
            r = r * (1 - frame) + 0.2 * frame;
            g = g * (1 - frame) + 0.2 * frame;
            b = b * (1 - frame) + 0.2 * frame;
            double bars = std::fabs(x - 127.5) < 2 ? 0.75 : 1.0;
            r = r * (1 - inside) + 1.0 * inside * bars;
            g = g * (1 - inside) + 0.9 * inside * bars;
            b = b * (1 - inside) + 0.45 * inside * bars;
            PutPixel(c, x, y, Clamp01(r), Clamp01(g), Clamp01(b));
        }
    cairo_surface_mark_dirty(c.surface);
}

void DrawRoadEdge(Canvas& c) {
    cairo_surface_flush(c.surface);
    Rng rng{0xed9eu};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            double v = PanelGrey(x, y, 47, rng);
            if (y < 2 || y >= 254) v *= 0.6; // the joint to the next panel
            double r = v, g = v, b = v;
            double dash = (1 - SmoothStep(8, 10, std::fabs(x - 240.5))) *
                          (1 - SmoothStep(60, 63, std::fabs(y - 127.5)));
            r = r * (1 - dash) + 0.95 * dash;
            g = g * (1 - dash) + 0.78 * dash;
            b = b * (1 - dash) + 0.1 * dash;
            PutPixel(c, x, y, r, g, b);
        }
    cairo_surface_mark_dirty(c.surface);
}

// ---------------------------------------------------------------- walk frames

void DrawWalkFrame(Canvas& c, int phase) {
    cairo_t* cr = c.cr;
    // film: the sprocket holes down both sides and the frame's edges
    for (int side = 0; side < 2; ++side) {
        double x = side ? 114 : 4;
        cairo_set_source_rgb(cr, 0.16, 0.16, 0.16);
        cairo_rectangle(cr, side ? 110 : 0, 0, 18, 128);
        cairo_fill(cr);
        for (int k = 0; k < 8; ++k) {
            double y = 3 + k * 16;
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + 8, y + 2, 2, -Pi / 2, 0);
            cairo_arc(cr, x + 8, y + 8, 2, 0, Pi / 2);
            cairo_arc(cr, x + 2, y + 8, 2, Pi / 2, Pi);
            cairo_arc(cr, x + 2, y + 2, 2, Pi, 3 * Pi / 2);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, 0.85, 0.85, 0.82);
            cairo_fill(cr);
        }
    }
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 21, 5, 86, 118);
    cairo_stroke(cr);
    // the figure: one stride split into six poses; the legs and arms swing
    // opposite each other and the body bobs at each footfall
    // half a step past each passing pose, so that no two of the six poses match
    double t = (phase + 0.5) / 6.0 * 2 * Pi;
    double hipX = 64, hipY = 76 - 2.5 * std::fabs(std::cos(t));
    double swing = 0.55 * std::sin(t);
    auto leg = [&](double angle, double bend) {
        double kx = hipX + std::sin(angle) * 20, ky = hipY + std::cos(angle) * 20;
        double shin = angle - bend;
        double fx = kx + std::sin(shin) * 20, fy = ky + std::cos(shin) * 20;
        cairo_move_to(cr, hipX, hipY);
        cairo_line_to(cr, kx, ky);
        cairo_line_to(cr, fx, fy);
        cairo_line_to(cr, fx + 6, fy); // foot points forward (right)
    };
    cairo_set_line_width(cr, 4.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    double neckX = hipX + 3, neckY = hipY - 34;
    // the limbs on the far side are a little darker, so the two legs can be
    // told apart and the six poses make one whole stride
    cairo_set_source_rgb(cr, 0.62, 0.62, 0.62);
    leg(-swing, std::fmax(0, -0.9 * std::cos(t + 0.4)) * 0.8);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // the knee bends while the leg swings forward
    leg(swing, std::fmax(0, 0.9 * std::cos(t + 0.4)) * 0.8);
    cairo_move_to(cr, hipX, hipY);
    cairo_line_to(cr, neckX, neckY);
    auto arm = [&](double angle) {
        double ex = neckX + std::sin(angle) * 15, ey = neckY + 4 + std::cos(angle) * 15;
        double hx = ex + std::sin(angle + 0.5) * 14, hy = ey + std::cos(angle + 0.5) * 14;
        cairo_move_to(cr, neckX, neckY + 4);
        cairo_line_to(cr, ex, ey);
        cairo_line_to(cr, hx, hy);
    };
    arm(-swing * 0.9); // the near arm swings against the near leg
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.62, 0.62, 0.62);
    arm(swing * 0.9);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, neckX + 2, neckY - 10, 8.5, 0, 2 * Pi);
    cairo_fill(cr);
}

// ---------------------------------------------------------------- logos

static void TextPathCentred(cairo_t* cr, const char* text, FontName font, double size, double cx,
                            double baseline, double* widthOut = nullptr) {
    cairo_set_font_face(cr, GetFont(font));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, baseline);
    cairo_text_path(cr, text);
    if (widthOut) *widthOut = ext.width;
}

void DrawLogoSunburst(Canvas& c) {
    cairo_t* cr = c.cr;
    double cx = c.width / 2.0, cy = c.height * 0.55;
    cairo_set_source_rgb(cr, 0.05, 0.0, 0.0);
    cairo_paint(cr);
    for (int k = 0; k < 36; ++k) { // red rays on black
        double a0 = k * 2 * Pi / 36, a1 = a0 + Pi / 36;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + std::cos(a0) * 400, cy + std::sin(a0) * 400);
        cairo_line_to(cr, cx + std::cos(a1) * 400, cy + std::sin(a1) * 400);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.82, 0.06, 0.04);
        cairo_fill(cr);
    }
    cairo_pattern_t* vignette = cairo_pattern_create_radial(cx, cy, 10, cx, cy, 230);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 1, 0.85, 0.2, 0.55);
    cairo_pattern_add_color_stop_rgba(vignette, 0.25, 1, 0.3, 0.1, 0.1);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0, 0, 0, 0.6);
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);
    TextPathCentred(cr, "alefest", FontSansBold, 64, cx, 56);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 9);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* blue = cairo_pattern_create_linear(0, 10, 0, 58);
    cairo_pattern_add_color_stop_rgb(blue, 0, 0.45, 0.7, 1);
    cairo_pattern_add_color_stop_rgb(blue, 0.5, 0.1, 0.3, 0.95);
    cairo_pattern_add_color_stop_rgb(blue, 1, 0.05, 0.1, 0.5);
    cairo_set_source(cr, blue);
    cairo_fill(cr);
    cairo_pattern_destroy(blue);
}

static void DrawSparkle(cairo_t* cr, double x, double y, double size, double r, double g,
                        double b) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, size * 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 1, r, g, b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, size * 0.5, 0, 2 * Pi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, r, g, b, 0.95);
    for (int k = 0; k < 4; ++k) { // four thin points
        double a = k * Pi / 2 + Pi / 8;
        cairo_move_to(cr, x + std::cos(a) * size, y + std::sin(a) * size);
        cairo_line_to(cr, x + std::cos(a + Pi / 2) * size * 0.12,
                      y + std::sin(a + Pi / 2) * size * 0.12);
        cairo_line_to(cr, x - std::cos(a) * size * 0.12, y - std::sin(a) * size * 0.12);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

static void Rainbow(double h, double& r, double& g, double& b) {
    h = std::fmod(h, 1.0) * 6;
    int i = (int)h;
    double f = h - i;
    double v[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    r = v[i][0];
    g = v[i][1];
    b = v[i][2];
}

void DrawLogoChrome(Canvas& c) {
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_translate(cr, c.width / 2.0, 0);
    cairo_matrix_t lean = {1, 0, -0.18, 1, 0, 0}; // lean forward
    cairo_transform(cr, &lean);
    TextPathCentred(cr, "alefest", FontSansBold, 96, 8, 80);
    cairo_restore(cr);
    cairo_path_t* text = cairo_copy_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 7);
    cairo_set_source_rgb(cr, 0.3, 0.32, 0.45);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.95, 0.95, 1);
    cairo_stroke_preserve(cr);
    // chrome: sky above the horizon, dark ground below it, bright at the edge
    cairo_pattern_t* chrome = cairo_pattern_create_linear(0, 10, 0, 84);
    cairo_pattern_add_color_stop_rgb(chrome, 0.0, 1.0, 1.0, 1.0);
    cairo_pattern_add_color_stop_rgb(chrome, 0.35, 0.55, 0.7, 0.95);
    cairo_pattern_add_color_stop_rgb(chrome, 0.52, 0.95, 0.97, 1.0);
    cairo_pattern_add_color_stop_rgb(chrome, 0.56, 0.25, 0.2, 0.2);
    cairo_pattern_add_color_stop_rgb(chrome, 0.8, 0.55, 0.45, 0.4);
    cairo_pattern_add_color_stop_rgb(chrome, 1.0, 0.95, 0.9, 0.85);
    cairo_set_source(cr, chrome);
    cairo_fill(cr);
    cairo_pattern_destroy(chrome);
    // rainbow sparkles over the letters
    Rng rng{0xc4a0u};
    for (int k = 0; k < 16; ++k) {
        double x = RandomRange(rng, 40, c.width - 40), y = RandomRange(rng, 14, 86);
        double r, g, b;
        Rainbow(k / 16.0, r, g, b);
        DrawSparkle(cr, x, y, RandomRange(rng, 7, 15), r, g, b);
    }
    cairo_path_destroy(text);
}

void DrawLogoSteel(Canvas& c) {
    cairo_t* cr = c.cr;
    // brushed metal: fine horizontal streaks of grey
    Canvas metal = CreateCanvas(c.width, c.height);
    cairo_surface_flush(metal.surface);
    Rng rng{0x57ee1u};
    std::vector<double> streak(c.height);
    for (int y = 0; y < c.height; ++y)
        streak[y] = RandomRange(rng, -0.08, 0.08);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            double n = TiledNoise(x / 40.0, y * 2.0, 64, 5) * 0.12;
            double v = 0.62 + streak[y] + n + 0.04 * (RandomUnit(rng) - 0.5);
            PutPixel(metal, x, y, v, v * 1.01, v * 1.04);
        }
    cairo_surface_mark_dirty(metal.surface);
    double baseline = 56;
    // the reflection: the word upside down under the baseline, fading out
    cairo_save(cr);
    cairo_translate(cr, 0, 2 * baseline + 4);
    cairo_scale(cr, 1, -1);
    TextPathCentred(cr, "alefest", FontSansBold, 58, c.width / 2.0, baseline);
    cairo_restore(cr);
    cairo_set_source_surface(cr, metal.surface, 0, 0);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, baseline + 2, 0, c.height);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(fade, 0.8, 0, 0, 0, 0);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_mask(cr, fade);
    cairo_restore(cr);
    cairo_pattern_destroy(fade);
    // the letters
    TextPathCentred(cr, "alefest", FontSansBold, 58, c.width / 2.0, baseline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.15, 0.16, 0.18);
    cairo_stroke_preserve(cr);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_set_source_surface(cr, metal.surface, 0, 0);
    cairo_paint(cr);
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, 12, 0, baseline);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(shine, 0.45, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(shine, 1, 0, 0, 0, 0.3);
    cairo_set_source(cr, shine);
    cairo_paint(cr);
    cairo_pattern_destroy(shine);
    cairo_restore(cr);
    cairo_new_path(cr);
    DestroyCanvas(metal);
}

// Blackletter drawn with a broad pen: each stroke is a polyline swept by a nib
// held at a fixed angle, which gives the thick stems, hairline diagonals and
// diamond ends of textura. Letters are on an x-height of 1, y pointing up.
struct PenLetter {
    char ch;
    double advance;
    std::vector<std::vector<double>> strokes;
};

static const std::vector<PenLetter>& GothicAlphabet() {
    static const std::vector<PenLetter> letters = {
        {'a',
         0.78,
         {{0.1, 0.82, 0.32, 1.0, 0.56, 0.86, 0.56, 0.12, 0.72, -0.02},
          {0.56, 0.58, 0.12, 0.44, 0.12, 0.12, 0.3, -0.02, 0.56, 0.14}}},
        {'l', 0.46, {{0.0, 1.42, 0.14, 1.58, 0.14, 0.1, 0.32, -0.02}}},
        {'e',
         0.72,
         {{0.58, 0.14, 0.36, -0.02, 0.12, 0.12, 0.12, 0.86, 0.34, 1.0, 0.56, 0.86, 0.56, 0.7, 0.12,
           0.48}}},
        {'f', 0.56, {{0.14, -0.02, 0.14, 1.36, 0.3, 1.58, 0.56, 1.46}, {-0.06, 0.96, 0.42, 0.96}}},
        {'s',
         0.66,
         {{0.52, 0.88, 0.36, 1.0, 0.1, 0.86, 0.1, 0.66, 0.52, 0.36, 0.52, 0.12, 0.32, -0.02, 0.04,
           0.12}}},
        {'t', 0.5, {{0.14, 1.26, 0.14, 0.1, 0.34, -0.02}, {-0.06, 0.96, 0.4, 0.96}}},
    };
    return letters;
}

static void DrawPenText(cairo_t* cr, const char* text, double x, double baseline, double xHeight,
                        double nib) {
    double nx = std::cos(Pi * 40 / 180) * nib / 2, ny = std::sin(Pi * 40 / 180) * nib / 2;
    for (const char* p = text; *p; ++p) {
        for (const PenLetter& letter : GothicAlphabet()) {
            if (letter.ch != *p) continue;
            for (const auto& stroke : letter.strokes) {
                for (size_t i = 0; i + 3 < stroke.size(); i += 2) {
                    double ax = x + stroke[i] * xHeight, ay = baseline - stroke[i + 1] * xHeight;
                    double bx = x + stroke[i + 2] * xHeight,
                           by = baseline - stroke[i + 3] * xHeight;
                    cairo_move_to(cr, ax - nx, ay + ny);
                    cairo_line_to(cr, ax + nx, ay - ny);
                    cairo_line_to(cr, bx + nx, by - ny);
                    cairo_line_to(cr, bx - nx, by + ny);
                    cairo_close_path(cr);
                    // a hairline round each piece closes the faint seams that
                    // antialiasing leaves where two pieces of a stroke meet
                    cairo_fill_preserve(cr);
                    cairo_set_line_width(cr, 0.9);
                    cairo_stroke(cr);
                }
            }
            x += letter.advance * xHeight;
        }
    }
}

static double PenTextWidth(const char* text, double xHeight) {
    double w = 0;
    for (const char* p = text; *p; ++p)
        for (const PenLetter& letter : GothicAlphabet())
            if (letter.ch == *p) w += letter.advance * xHeight;
    return w;
}

void DrawLogoGothic(Canvas& c) {
    cairo_t* cr = c.cr;
    cairo_surface_flush(c.surface);
    Rng rng{0x90711u};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            double v = 0.2 + 0.04 * TiledFractal(x / 24.0, y / 24.0, 16, 3, 9) +
                       0.02 * (RandomUnit(rng) - 0.5);
            PutPixel(c, x, y, v, v, v * 1.02);
        }
    cairo_surface_mark_dirty(c.surface);
    double xh = 36, nib = 8.5;
    double x = (c.width - PenTextWidth("alefest", xh)) / 2 + 2, baseline = 66;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6); // drop shadow
    DrawPenText(cr, "alefest", x + 2, baseline + 2, xh, nib);
    cairo_set_source_rgb(cr, 0.93, 0.9, 0.82);
    DrawPenText(cr, "alefest", x, baseline, xh, nib);
    // a thin rule above and below, as on an old title page
    cairo_set_source_rgb(cr, 0.6, 0.56, 0.48);
    cairo_rectangle(cr, 10, 8, c.width - 20, 2);
    cairo_rectangle(cr, 10, c.height - 10, c.width - 20, 2);
    cairo_fill(cr);
}

static void BoxBlur(Canvas& c, int radius) {
    cairo_surface_flush(c.surface);
    int w = c.width, h = c.height;
    std::vector<double> buf(w * h * 3), tmp(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            GetPixel(c, x, y, buf[3 * (y * w + x)], buf[3 * (y * w + x) + 1],
                     buf[3 * (y * w + x) + 2]);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    double s = 0;
                    int n = 0;
                    for (int d = -radius; d <= radius; ++d) {
                        int xx = pass ? x : x + d, yy = pass ? y + d : y;
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                        s += buf[3 * (yy * w + xx) + k];
                        ++n;
                    }
                    tmp[3 * (y * w + x) + k] = s / n;
                }
        buf.swap(tmp);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            PutPixel(c, x, y, buf[3 * (y * w + x)], buf[3 * (y * w + x) + 1],
                     buf[3 * (y * w + x) + 2]);
    cairo_surface_mark_dirty(c.surface);
}

void DrawLogoGreenCode(Canvas& c) {
    cairo_t* cr = c.cr;
    // character rain: columns of small glyphs, brightest at each column's head
    Rng rng{0x6eeau};
    const char* symbols = "0123456789abcdefghijklmnopqrstuvwxyz<>*+=%@#";
    cairo_set_font_face(cr, GetFont(FontMono));
    cairo_set_font_size(cr, 10);
    for (int col = 0; col * 8 < c.width * 2; ++col) {
        double head = RandomRange(rng, -10, c.height + 40);
        int length = 5 + NextRandom(rng) % 10;
        for (int k = 0; k < length; ++k) {
            double y = head - k * 10;
            if (y < 0 || y > c.height + 10) continue;
            double v = k == 0 ? 0.9 : 0.65 * (1 - (double)k / length);
            cairo_set_source_rgb(cr, k == 0 ? 0.7 : 0.05, v, k == 0 ? 0.7 : 0.1);
            char s[2] = {symbols[NextRandom(rng) % std::strlen(symbols)], 0};
            cairo_move_to(cr, (col % (c.width / 8 + 1)) * 8 + 1, y);
            cairo_show_text(cr, s);
        }
    }
    // the glow: the word drawn into its own picture, blurred and added
    Canvas glow = CreateCanvas(c.width, c.height);
    TextPathCentred(glow.cr, "alefest", FontMonoBold, 56, c.width / 2.0, 56);
    cairo_set_source_rgb(glow.cr, 0.2, 1, 0.3);
    cairo_set_line_width(glow.cr, 5);
    cairo_stroke_preserve(glow.cr);
    cairo_fill(glow.cr);
    BoxBlur(glow, 4);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_set_source_surface(cr, glow.surface, 0, 0);
    cairo_paint(cr);
    cairo_paint_with_alpha(cr, 0.6);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    DestroyCanvas(glow);
    TextPathCentred(cr, "alefest", FontMonoBold, 56, c.width / 2.0, 56);
    cairo_set_source_rgb(cr, 0.75, 1, 0.75);
    cairo_fill(cr);
}

// A ball-pen doodle: paths are flattened and every point nudged a little, so
// the lines wobble as if drawn by hand.
static void StrokeWobbly(cairo_t* cr, Rng& rng, double amount) {
    cairo_path_t* path = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        cairo_path_data_t* d = &path->data[i];
        if (d->header.type == CAIRO_PATH_CLOSE_PATH) {
            cairo_close_path(cr);
            continue;
        }
        double x = d[1].point.x + RandomRange(rng, -amount, amount),
               y = d[1].point.y + RandomRange(rng, -amount, amount);
        if (d->header.type == CAIRO_PATH_MOVE_TO)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_path_destroy(path);
    cairo_stroke(cr);
}

void DrawDoodleBadge(Canvas& c) {
    cairo_t* cr = c.cr;
    Rng rng{0xd00d1eu};
    cairo_set_source_rgb(cr, 0.97, 0.95, 0.86); // paper
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_tolerance(cr, 0.5);
    cairo_set_source_rgb(cr, 0.1, 0.18, 0.6); // blue ball pen
    // a double square frame, drawn twice round as people do
    cairo_set_line_width(cr, 2.2);
    for (int k = 0; k < 2; ++k) {
        double m = 5 + k * 4;
        cairo_move_to(cr, m, m);
        for (int s = 1; s <= 16; ++s)
            cairo_line_to(cr, m + (128 - 2 * m) * s / 16.0, m);
        for (int s = 1; s <= 16; ++s)
            cairo_line_to(cr, 128 - m, m + (128 - 2 * m) * s / 16.0);
        for (int s = 1; s <= 16; ++s)
            cairo_line_to(cr, 128 - m - (128 - 2 * m) * s / 16.0, 128 - m);
        for (int s = 1; s <= 16; ++s)
            cairo_line_to(cr, m, 128 - m - (128 - 2 * m) * s / 16.0);
        StrokeWobbly(cr, rng, 0.9);
    }
    // a beer mug with foam
    cairo_set_line_width(cr, 2.0);
    cairo_rectangle(cr, 40, 34, 34, 42);
    StrokeWobbly(cr, rng, 0.7);
    cairo_arc(cr, 78, 55, 10, -Pi / 2, Pi / 2);
    StrokeWobbly(cr, rng, 0.5);
    for (int k = 0; k < 4; ++k) {
        cairo_arc(cr, 43 + k * 9.5, 32, 6.2, Pi, 2 * Pi);
        StrokeWobbly(cr, rng, 0.4);
    }
    for (int k = 0; k < 3; ++k) { // bubbles
        cairo_arc(cr, 50 + k * 8, 62 - k * 9, 2.2, 0, 2 * Pi);
        StrokeWobbly(cr, rng, 0.3);
    }
    // a little star and a spiral
    cairo_move_to(cr, 100, 20);
    for (int k = 1; k <= 5; ++k) {
        double a = -Pi / 2 + k * 4 * Pi / 5;
        cairo_line_to(cr, 100 + std::cos(a) * 9, 29 + std::sin(a) * 9);
    }
    StrokeWobbly(cr, rng, 0.5);
    for (int k = 0; k <= 60; ++k) {
        double a = k * 0.3, r = 0.3 + k * 0.17;
        if (k == 0)
            cairo_move_to(cr, 24 + std::cos(a) * r, 26 + std::sin(a) * r);
        else
            cairo_line_to(cr, 24 + std::cos(a) * r, 26 + std::sin(a) * r);
    }
    StrokeWobbly(cr, rng, 0.3);
    // the lettering
    cairo_set_line_width(cr, 1.6);
    TextPathCentred(cr, "alefest!", FontSansBold, 25, 64, 108);
    StrokeWobbly(cr, rng, 0.45);
    cairo_set_source_rgb(cr, 0.85, 0.2, 0.15); // and a red underline
    cairo_set_line_width(cr, 2.2);
    cairo_move_to(cr, 20, 114);
    cairo_curve_to(cr, 50, 118, 80, 111, 108, 115);
    StrokeWobbly(cr, rng, 0.4);
}

// ---------------------------------------------------------------- picture font

// The font is a bold monospaced face widened to the tile: the text is printed
// at a pitch of 0.86 of the tile's width, so a glyph's letter body has to fill
// most of the tile, the way a terminal font fills its cells, or every line
// reads letter-spaced. Widening alone would leave the horizontal strokes
// thinner than the vertical ones, so they are thickened by stroking the
// outline with a pen that is a short vertical line.
static const double GlyphWidestBody = 162; // pixels of the 190: w, W and x
static const double GlyphMargin = 6; // black rows kept above the highest mark and below the lowest
static const double GlyphPenHeight = 0.045; // of the font size; more closes the dot of the i

void DrawGlyph(Canvas& c, char character) {
    if (!character) return; // the blank stays black
    cairo_t* cr = c.cr;
    cairo_set_font_face(cr, GetFont(FontMonoBold));
    // Measured on the face at a large size: how far the set reaches up (the
    // dots of i and j) and down (the underscore), and the widest body.
    const double probe = 1000;
    cairo_set_font_size(cr, probe);
    double top = 0, bottom = 0, widest = 0, advance = 0;
    for (const char* s : {"i", "j", "_", "(", "@", "w", "W", "x", "m"}) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, s, &e);
        top = std::fmin(top, e.y_bearing);
        bottom = std::fmax(bottom, e.y_bearing + e.height);
        widest = std::fmax(widest, e.width);
        advance = e.x_advance; // the same for every character
    }
    // font size and widening that fit the set between the margins and make
    // the widest body GlyphWidestBody wide
    double size = (c.height - 2 * GlyphMargin) / ((bottom - top) / probe + GlyphPenHeight);
    double pen = GlyphPenHeight * size;
    double widen = GlyphWidestBody / (widest / probe * size);
    double baseline = GlyphMargin + pen / 2 - top / probe * size;
    double left =
        (c.width - advance / probe * size * widen) / 2; // centred by the advance, as in a terminal

    char text[2] = {character, 0};
    cairo_save(cr);
    cairo_translate(cr, left, baseline);
    cairo_scale(cr, widen, 1);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, text);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, 0.05, 1); // a pen 20 times higher than wide
    cairo_set_line_width(cr, pen);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}
