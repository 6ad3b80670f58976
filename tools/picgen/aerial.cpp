// The aerial pictures: one made-up town on a river, with its railway station,
// seen from above at four scales. The town is a function of the ground
// position in metres (east x, south y, the station at 0, 0) that gives the
// colour and the height of what stands there; each picture samples it over
// its own square of ground, several times per pixel, and casts the shadows of
// buildings and trees where its pixels are small enough to show them. So the
// river, the railway and the streets are the same in every picture.
//
// The show stretches each picture over a square, so a picture covers a square
// of ground: its pixels are taller than wide on the ground, and the picture
// looks squashed until it is shown.
#include "picgen.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

const double Pi = 3.14159265358979323846;

double Clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
double SmoothStep(double a, double b, double v) {
    double t = Clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}
double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// ---------------------------------------------------------------- hashing, noise

uint32_t Hash(int64_t i, int64_t j, uint32_t seed) {
    uint32_t h = seed * 0x9e3779b1u ^ (uint32_t)i * 0x85ebca6bu ^ (uint32_t)j * 0xc2b2ae35u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}
double Unit(int64_t i, int64_t j, uint32_t seed) {
    return (Hash(i, j, seed) >> 8) / 16777216.0;
}

double Noise(double x, double y, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int64_t x0 = (int64_t)fx, y0 = (int64_t)fy;
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = Unit(x0, y0, seed), b = Unit(x0 + 1, y0, seed), c = Unit(x0, y0 + 1, seed),
           d = Unit(x0 + 1, y0 + 1, seed);
    return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}

double Fractal(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x, y, seed + o * 131);
        weight += amp;
        amp *= 0.5;
        x = x * 2.03 + 17.1;
        y = y * 2.03 - 9.7;
    }
    return sum / weight;
}

struct Colour {
    double r, g, b;
};
Colour operator*(Colour c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}
Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Colour Blend(Colour a, Colour b, double t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

// What the ground shows at one point: the colour as the sun lights it, and
// how high the thing standing there is (0 for the ground itself).
struct Surface {
    Colour colour;
    double height;
};

// The sun stands in the upper left of the pictures (north-west), so shadows
// fall to the lower right, the way the eye expects light in a picture.
const double SunX = -0.72, SunY = -0.69; // along the ground, towards the sun
const double SunRise = 0.9;              // height gained per metre towards the sun

// Light on a plane whose slope points along (nx, ny) on the ground (the
// horizontal part of its normal, 0 for flat).
double PlaneLight(double nx, double ny) {
    return 1 + 0.4 * (nx * SunX + ny * SunY);
}

// ---------------------------------------------------------------- the town's plan

const double OldTownX = -480, OldTownY = -420; // the market square, north-west of the station

// The river runs west to east north of the station, in wide bends.
double RiverY(double x) {
    return -980 + 420 * std::sin(x / 2600 + 0.7) + 170 * std::sin(x / 950 + 2.1) +
           50 * std::sin(x / 330 + 0.4);
}
double RiverHalfWidth(double x) {
    return 68 + 16 * std::sin(x / 1700 + 1.3) + 6 * std::sin(x / 430);
}
double RiverDistance(double x, double y) {
    double slope = (RiverY(x + 5) - RiverY(x - 5)) / 10;
    return (y - RiverY(x)) / std::sqrt(1 + slope * slope); // signed: negative north of the middle
}

// The railway: straight through the town at a slant, curving away outside it.
const double RailAngle = 0.3;
void RailFrame(double x, double y, double& u, double& v) {
    double c = std::cos(RailAngle), s = std::sin(RailAngle);
    u = x * c - y * s; // along the line, growing to the east-north-east
    v = x * s + y * c; // across it, growing to the south-south-east
    double bend = std::fabs(u) > 2600 ? (std::fabs(u) - 2600) : 0;
    v -= (u > 0 ? 1 : -1) * bend * bend * 0.00012;
}
// Tracks side by side at a place along the line: many at the station.
int RailTracks(double u) {
    double a = std::fabs(u);
    return a < 330 ? 10 : a < 700 ? 6 : a < 1400 ? 4 : 2;
}
const double TrackPitch = 4.6;

double CityDistance(double x, double y) {
    // distance from the old town, stretched along the river and the railway
    double dx = x - OldTownX, dy = y - OldTownY;
    double d = std::hypot(dx / 1.25, dy);
    double a = std::atan2(dy, dx);
    return d * (1 + 0.22 * std::sin(3 * a + 0.8) + 0.12 * std::sin(5 * a + 2.0)) +
           500 * (Fractal(x / 1400, y / 1400, 3, 11) - 0.5);
}
const double CityEdge = 3300; // where the houses give way to fields

// Main roads out of town: spokes from the old town, wandering a little.
const int SpokeCount = 7;
double SpokeAngle(int k) {
    return k * 2 * Pi / SpokeCount + 0.35 + 0.25 * std::sin(k * 2.7);
}
// Signed distance to the nearest spoke, and that spoke's direction.
double SpokeDistance(double x, double y, double& dirX, double& dirY) {
    double dx = x - OldTownX, dy = y - OldTownY, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    double best = 1e9;
    dirX = 1, dirY = 0;
    if (r < 250) return best;
    for (int k = 0; k < SpokeCount; ++k) {
        double ak = SpokeAngle(k) + 0.05 * std::sin(r / 900 + k) + 0.03 * std::sin(r / 310 + 2 * k);
        double da = std::remainder(a - ak, 2 * Pi);
        double d = da * r;
        if (std::fabs(d) < std::fabs(best)) {
            best = d;
            dirX = std::cos(ak);
            dirY = std::sin(ak);
        }
    }
    return best;
}
// The ring road round the town.
double RingDistance(double x, double y) {
    double dx = x - OldTownX, dy = y - OldTownY, a = std::atan2(dy, dx);
    double radius = 2900 + 260 * std::sin(2 * a + 1.1) + 120 * std::sin(5 * a);
    return std::hypot(dx / 1.2, dy) - radius;
}

// ---------------------------------------------------------------- colours

const Colour Asphalt{0.34, 0.34, 0.35};
const Colour Pavement{0.6, 0.58, 0.55};
const Colour Lawn{0.35, 0.41, 0.24};
const Colour Soil{0.45, 0.38, 0.3};
const Colour Water{0.1, 0.17, 0.2};

Colour RoofColour(uint32_t h, bool oldTown) {
    double k = (h & 0xffff) / 65536.0, v = 0.82 + 0.3 * ((h >> 16) & 0xff) / 256.0;
    double fade = ((h >> 24) & 0xff) / 256.0;
    Colour c;
    if (oldTown ? k < 0.42 : k < 0.3)
        c = {0.56, 0.35, 0.28}; // red tiles
    else if (oldTown ? k < 0.62 : k < 0.45)
        c = {0.43, 0.3, 0.25}; // old brown tiles
    else if (k < 0.72)
        c = {0.36, 0.36, 0.38}; // slate
    else if (k < 0.88)
        c = {0.5, 0.48, 0.46}; // concrete tiles
    else
        c = {0.28, 0.27, 0.28}; // dark roofing
    // weathered towards grey, each roof by its own amount
    return Blend(c, Colour{0.5, 0.48, 0.46}, fade * 0.35) * v;
}

// Grid lines every `pitch` metres, each moved by up to a sixth of it, so no
// two blocks are quite the same size: the cell that holds a, where in it a
// lies, and the cell's size.
void JitteredCell(double a, double pitch, uint32_t seed, int64_t& index, double& local,
                  double& size) {
    auto line = [&](int64_t i) { return i * pitch + pitch * 0.34 * (Unit(i, 0, seed) - 0.5); };
    int64_t i = (int64_t)std::floor(a / pitch);
    if (a < line(i))
        --i;
    else if (a >= line(i + 1))
        ++i;
    index = i;
    local = a - line(i);
    size = line(i + 1) - line(i);
}

Colour CarColour(uint32_t h) {
    static const Colour cars[] = {{0.85, 0.85, 0.86}, {0.1, 0.1, 0.11},  {0.55, 0.56, 0.58},
                                  {0.62, 0.1, 0.09},  {0.12, 0.2, 0.45}, {0.8, 0.8, 0.78},
                                  {0.3, 0.31, 0.33},  {0.2, 0.22, 0.25}};
    return cars[h % 8];
}

// Off while only heights are asked for (the shadow tests), to save the noise.
thread_local bool ColourWanted = true;

// Grass, lit ground and such: a base colour with a patchy and a fine grain.
Colour Textured(Colour base, double x, double y, double patch, double fine, uint32_t seed) {
    if (!ColourWanted) return base;
    double n = (Fractal(x / 23, y / 23, 3, seed) - 0.5) * patch +
               (Noise(x / 1.7, y / 1.7, seed + 7) - 0.5) * fine;
    return base * (1 + n);
}

// ---------------------------------------------------------------- trees

// A tree crown in local coordinates (dx, dy from its trunk, radius r): lit on
// the sun's side, darker round the rim, leafy inside.
bool TreeCrown(double dx, double dy, double r, uint32_t h, double x, double y, Surface& s) {
    double q = (dx * dx + dy * dy) / (r * r);
    // lumpy outline
    double lump = 1 + 0.18 * (Noise(std::atan2(dy, dx) * 2 + 10, h % 97, h) - 0.5);
    if (q > lump * lump) return false;
    double z = std::sqrt(std::fmax(0, 1 - q / (lump * lump)));
    double light = 0.5 + 0.7 * std::fmax(0, (dx * SunX + dy * SunY) / r * 0.8 + z * 0.45);
    double leaf = ColourWanted ? 0.8 + 0.4 * Noise(x / 0.9, y / 0.9, h & 0xfff) : 1;
    double hue = ((h >> 12) & 0xff) / 256.0;
    Colour green = Blend(Colour{0.17, 0.27, 0.1}, Colour{0.26, 0.32, 0.14}, hue);
    s.colour = green * (light * leaf);
    double top = 7 + 7 * ((h >> 20) & 0xff) / 256.0;
    s.height = top * (0.6 + 0.4 * z);
    return true;
}

// Trees scattered over an area on a jittered grid of `cell` metres, with the
// given chance per cell; coordinates are those of the area (a, b) and the
// ground position (x, y) for the leaf texture.
bool ScatteredTree(double a, double b, double cell, double chance, double size, uint32_t seed,
                   double x, double y, Surface& s) {
    int64_t i0 = (int64_t)std::floor(a / cell), j0 = (int64_t)std::floor(b / cell);
    bool found = false;
    double bestTop = -1;
    for (int64_t i = i0 - 1; i <= i0 + 1; ++i)
        for (int64_t j = j0 - 1; j <= j0 + 1; ++j) {
            uint32_t h = Hash(i, j, seed);
            if ((h >> 8) / 16777216.0 >= chance) continue;
            double tx = (i + 0.2 + 0.6 * Unit(i, j, seed + 1)) * cell,
                   ty = (j + 0.2 + 0.6 * Unit(i, j, seed + 2)) * cell;
            double r = size * (0.6 + 0.5 * Unit(i, j, seed + 3));
            Surface t;
            if (TreeCrown(a - tx, b - ty, r, Hash(i, j, seed + 4), x, y, t) && t.height > bestTop) {
                bestTop = t.height;
                s = t;
                found = true;
            }
        }
    return found;
}

// ---------------------------------------------------------------- blocks of the town

enum DistrictKind { OldTown, Terraces, Flats, Houses, Works, Park };

struct District {
    int64_t id;
    DistrictKind kind;
    double angle, cx, cy;
    double blockA, blockB; // block pitch along and across
    double edge;           // distance to the next district, for the street along the border
};

const double DistrictCell = 760;

DistrictKind KindOf(int64_t i, int64_t j, double cx, double cy) {
    double d = CityDistance(cx, cy), k = Unit(i, j, 21);
    double u, v;
    RailFrame(cx, cy, u, v);
    bool byRail = std::fabs(v) < 420 && std::fabs(u) > 650;
    if (std::hypot(cx, cy) < 650) return k < 0.7 ? Terraces : Flats;
    if (d < 850) return OldTown;
    if (d < 1900) {
        if (byRail && k < 0.45) return Works;
        return k < 0.45 ? Terraces : k < 0.85 ? Flats : Park;
    }
    if (byRail && k < 0.3) return Works;
    return k < 0.68 ? Houses : k < 0.84 ? Flats : k < 0.92 ? Works : Park;
}

District FindDistrict(double x, double y) {
    int64_t gi = (int64_t)std::floor(x / DistrictCell), gj = (int64_t)std::floor(y / DistrictCell);
    double best = 1e18, second = 1e18;
    District d{};
    double bx = 0, by = 0, sx = 0, sy = 0;
    for (int64_t i = gi - 1; i <= gi + 1; ++i)
        for (int64_t j = gj - 1; j <= gj + 1; ++j) {
            double cx = (i + 0.15 + 0.7 * Unit(i, j, 31)) * DistrictCell,
                   cy = (j + 0.15 + 0.7 * Unit(i, j, 32)) * DistrictCell;
            double q = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (q < best) {
                second = best;
                sx = bx, sy = by;
                best = q;
                bx = cx, by = cy;
                d.id = i * 100003 + j;
                d.cx = cx, d.cy = cy;
            } else if (q < second) {
                second = q;
                sx = cx, sy = cy;
            }
        }
    int64_t i = (int64_t)std::floor(d.cx / DistrictCell),
            j = (int64_t)std::floor(d.cy / DistrictCell);
    d.kind = KindOf(i, j, d.cx, d.cy);
    // streets run along the railway or across the town's spokes, give or take
    double turn = Unit(i, j, 33);
    d.angle = turn < 0.4 ? -RailAngle + (turn - 0.2) * 0.3 : turn < 0.7 ? 0.05 : 0.9 + turn * 0.6;
    switch (d.kind) {
    case OldTown:
        d.blockA = 78, d.blockB = 58;
        break;
    case Terraces:
        d.blockA = 110, d.blockB = 72;
        break;
    case Flats:
        d.blockA = 150, d.blockB = 110;
        break;
    case Houses:
        d.blockA = 96, d.blockB = 58;
        break;
    case Works:
        d.blockA = 190, d.blockB = 130;
        break;
    case Park:
        d.blockA = 160, d.blockB = 120;
        break;
    }
    double gap = std::hypot(sx - bx, sy - by);
    d.edge = gap > 0 ? (second - best) / (2 * gap) : 1e9;
    return d;
}

// Cars parked along a street edge or driving in its lanes: slot by slot
// along the street, a car or a gap.
bool CarAt(double along, double across, double laneOffset, uint32_t seed, int64_t street,
           double chance, Surface& s) {
    const double slot = 6.5;
    int64_t k = (int64_t)std::floor(along / slot);
    uint32_t h = Hash(street, k, seed);
    if ((h >> 8) / 16777216.0 >= chance) return false;
    double pos = along - (k + 0.5) * slot, side = across - laneOffset;
    double length = 4.3 + 0.5 * ((h >> 4) & 3) * 0.3, width = 1.8;
    if (std::fabs(pos) > length / 2 || std::fabs(side) > width / 2) return false;
    Colour c = CarColour(h >> 11);
    // windscreen and rear window darker, roof lit on the sun's side
    double rel = pos / (length / 2);
    if (std::fabs(rel) > 0.25 && std::fabs(rel) < 0.55) c = c * 0.35 + Colour{0.05, 0.06, 0.07};
    s.colour = c * (1 + 0.12 * (side > 0 ? -1 : 1));
    s.height = 1.5;
    return true;
}

// A street: asphalt with patches, kerbs, a centre line on the wide ones,
// parked cars along both edges and some driving.
Surface Street(double along, double across, double width, int64_t street, double x, double y,
               bool cars = true) {
    Surface s{Textured(Asphalt, x, y, 0.12, 0.16, 41), 0};
    double half = width / 2;
    if (std::fabs(across) > half - 0.4) s.colour = Colour{0.55, 0.54, 0.52}; // kerb
    bool avenue = width > 16;
    if (avenue && std::fabs(across) < 1.4)
        s.colour = Textured(Lawn, x, y, 0.2, 0.2, 42); // the middle strip
    if (!avenue && width > 9 && std::fabs(across) < 0.1 && std::fmod(along + 1000, 8) < 4)
        s.colour = Colour{0.82, 0.81, 0.77};
    if (!cars) return s;
    Surface car;
    if (CarAt(along, across, half - 1.5, 51, street, 0.5, car) ||
        CarAt(along + 3, across, -(half - 1.5), 52, street, 0.5, car) ||
        (avenue && (CarAt(along, across, 3.4, 53, street, 0.22, car) ||
                    CarAt(along + 2, across, -3.4, 54, street, 0.22, car))))
        s = car;
    // plane trees down the middle of the avenues
    Surface t;
    if (avenue && ScatteredTree(along, across + 4.5, 9, 0.8, 3.6, (uint32_t)street, x, y, t) &&
        std::fabs(across) < 5.5)
        s = t;
    return s;
}

// A pitched roof over [0, depth] across, ridge in the middle: the side
// sloping toward nx, ny (the outward normal of the near eave) and the other.
Surface PitchedRoof(double across, double depth, double nx, double ny, Colour base, double wall,
                    double x, double y, uint32_t h) {
    bool near = across < depth / 2;
    double light = near ? PlaneLight(nx, ny) : PlaneLight(-nx, -ny);
    double rise = near ? across : depth - across;
    Colour c = base * light;
    // rows of tiles and weathering
    c = c *
        (0.92 + 0.08 * std::sin(rise * 9.0) * 0.5 + 0.16 * (Noise(x / 3, y / 3, h & 0xffff) - 0.5));
    if (std::fabs(across - depth / 2) < 0.25) c = c * 1.12; // ridge tiles
    return {c, wall + rise * 0.6};
}

Surface FlatRoof(double a, double b, double w, double d, Colour base, double height, double x,
                 double y, uint32_t h) {
    Colour c = Textured(base, x, y, 0.08, 0.1, h & 0xffff);
    double rim = std::fmin(std::fmin(a, w - a), std::fmin(b, d - b));
    if (rim < 0.6)
        c = c * 1.15; // parapet
    else if (rim < 1.2)
        c = c * 0.85;
    // plant on the roof: a few boxes on the large ones
    int boxes = w * d > 2000 ? 3 : w * d > 400 ? 1 : 0;
    for (int k = 0; k < boxes; ++k) {
        double px = w * (0.2 + 0.6 * Unit(h, k, 61)), py = d * (0.25 + 0.5 * Unit(h, k, 62));
        double sx = 1.5 + 2.5 * Unit(h, k, 63), sy = 1.2 + 2 * Unit(h, k, 64);
        if (std::fabs(a - px) < sx && std::fabs(b - py) < sy)
            return {Colour{0.62, 0.62, 0.62} * PlaneLight(0, 0), height + 2};
    }
    return {c, height};
}

// Inside one block of `kind`: (a, b) from the block's corner along its edges,
// block size w by d, the block's own hash; (ax, ay) the unit vector of a on
// the ground (b's is at right angles to it), for the light on roofs.
Surface Block(DistrictKind kind, double a, double b, double w, double d, uint32_t h, double ax,
              double ay, double x, double y) {
    const double walk = 2.6; // pavement round the block
    double edgeDist = std::fmin(std::fmin(a, w - a), std::fmin(b, d - b));
    if (edgeDist < walk) {
        return {Textured(Pavement, x, y, 0.1, 0.14, 71), 0};
    }
    a -= walk, b -= walk, w -= 2 * walk, d -= 2 * walk;
    edgeDist -= walk;
    double bx = -ay, by = ax; // b's direction on the ground
    // which edge is nearest, and its outward normal on the ground
    double nx, ny, along;
    if (edgeDist == a)
        nx = -ax, ny = -ay, along = b;
    else if (edgeDist == w - a)
        nx = ax, ny = ay, along = b;
    else if (edgeDist == b)
        nx = -bx, ny = -by, along = a;
    else
        nx = bx, ny = by, along = a;
    int edgeIndex = edgeDist == a ? 0 : edgeDist == w - a ? 1 : edgeDist == b ? 2 : 3;
    switch (kind) {
    case OldTown:
    case Terraces: {
        // houses round the block's edge, courtyards inside
        double depth =
            kind == OldTown ? 12 + 3 * Unit(h, edgeIndex, 81) : 10 + 2 * Unit(h, edgeIndex, 81);
        if (edgeDist < depth) {
            double plot =
                kind == OldTown ? 7 + 7 * Unit(h, edgeIndex, 82) : 6 + 2 * Unit(h, edgeIndex, 82);
            int64_t k = (int64_t)std::floor(along / plot);
            uint32_t ph = Hash(h, k * 4 + edgeIndex, 83);
            double wall = (kind == OldTown ? 9 : 7) + 8 * ((ph >> 3) & 0xff) / 256.0;
            double ownDepth = depth * (0.75 + 0.45 * ((ph >> 11) & 0xff) / 256.0);
            if (edgeDist > ownDepth)
                return {Textured(Colour{0.46, 0.44, 0.41}, x, y, 0.2, 0.2, 87), 0};
            if (((ph >> 19) & 7) < (kind == OldTown ? 1u : 3u)) {
                Colour flat = ((ph >> 22) & 1) ? Colour{0.58, 0.57, 0.55} : Colour{0.3, 0.3, 0.31};
                Surface r = FlatRoof(std::fmod(along, plot), edgeDist, plot, ownDepth, flat,
                                     wall + 2, x, y, ph);
                if (std::fmod(along, plot) < 0.35) r.colour = r.colour * 0.75;
                return r;
            }
            Surface r = PitchedRoof(edgeDist, ownDepth, nx, ny, RoofColour(ph, kind == OldTown),
                                    wall, x, y, ph);
            if (std::fmod(along, plot) < 0.35) r.colour = r.colour * 0.75; // party walls
            // a chimney or a skylight now and then
            double ca = std::fmod(along, plot) - plot * 0.5;
            if ((ph & 7) == 0 && std::fabs(ca) < 0.6 && std::fabs(edgeDist - depth * 0.3) < 0.6)
                r = {Colour{0.25, 0.2, 0.18}, r.height + 1.2};
            return r;
        }
        // the courtyard: sheds, gravel, lawns and a tree or two
        double ca = a, cb = b;
        uint32_t ch = Hash(h, 7, 84);
        if ((ch & 3) != 3) {
            double sx = w * (0.25 + 0.45 * Unit(ch, 1, 85)),
                   sy = d * (0.2 + 0.45 * Unit(ch, 2, 85));
            if (std::fabs(ca - w / 2) < sx / 2 && std::fabs(cb - d / 2) < sy / 2)
                return FlatRoof(ca - w / 2 + sx / 2, cb - d / 2 + sy / 2, sx, sy,
                                Unit(ch, 3, 85) < 0.5 ? Colour{0.5, 0.48, 0.46}
                                                      : Colour{0.34, 0.33, 0.33},
                                4 + 4 * Unit(ch, 4, 85), x, y, ch);
        }
        Surface t;
        if (ScatteredTree(ca, cb, 11, 0.3, 4, ch, x, y, t)) return t;
        return {Textured(((ch >> 4) & 1) ? Lawn : Colour{0.5, 0.47, 0.42}, x, y, 0.2, 0.2, 86), 0};
    }
    case Flats: {
        // slabs of flats standing in lawns, car parks between them; in some
        // blocks they stand the other way, in some towers instead
        if ((h >> 3) & 1) {
            std::swap(a, b);
            std::swap(w, d);
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        if (((h >> 4) & 3) == 0) {
            double pitch = 45, ta = std::fmod(a, pitch), tb = std::fmod(b, pitch);
            uint32_t th = Hash(h, (int64_t)(a / pitch) * 16 + (int64_t)(b / pitch), 98);
            if (std::fabs(ta - pitch / 2) < 10 && std::fabs(tb - pitch / 2) < 10 && (th & 3) != 0)
                return FlatRoof(ta - pitch / 2 + 10, tb - pitch / 2 + 10, 20, 20,
                                Colour{0.55, 0.54, 0.53}, 24 + 10 * Unit(th, 0, 99), x, y, th);
            Surface t;
            if (ScatteredTree(a, b, 11, 0.3, 4.5, h, x, y, t)) return t;
            return {Textured(Lawn, x, y, 0.25, 0.2, 97), 0};
        }
        int slabs = 2 + (h & 1);
        double pitch = d / slabs, off = b - std::floor(b / pitch) * pitch;
        int k = (int)std::floor(b / pitch);
        uint32_t sh = Hash(h, k, 91);
        double slabDepth = 12 + 4 * Unit(sh, 3, 92),
               slabStart = (pitch - slabDepth) * (0.3 + 0.4 * Unit(sh, 4, 92)),
               inset = 6 + 25 * Unit(sh, 0, 92);
        if (off > slabStart && off < slabStart + slabDepth && a > inset && a < w - inset) {
            double height = 15 + 18 * Unit(sh, 1, 93);
            Colour base =
                Unit(sh, 2, 94) < 0.6 ? Colour{0.62, 0.61, 0.6} : Colour{0.45, 0.45, 0.47};
            return FlatRoof(a - inset, off - slabStart, w - 2 * inset, slabDepth, base, height, x,
                            y, sh);
        }
        if (off < slabStart - 3 && off > 2 && (sh & 1)) {
            Surface car;
            double row = off < slabStart / 2 ? 3.2 : slabStart - 5.5;
            if (CarAt(a, off - row, 0, 95, h * 8 + k, 0.7, car)) return car;
            return {Textured(Asphalt * 1.1, x, y, 0.1, 0.2, 96), 0};
        }
        Surface t;
        if (ScatteredTree(a, b, 13, 0.35, 4.5, h, x, y, t)) return t;
        return {Textured(Lawn, x, y, 0.25, 0.2, 97), 0};
    }
    case Houses: {
        // two rows of plots back to back, a house on each with its garden
        bool back = b > d / 2;
        double pb = back ? d - b : b; // from the street
        double plotW = 17 + 7 * Unit(h, 0, 101);
        int64_t k = (int64_t)std::floor(a / plotW);
        double pa = a - k * plotW;
        uint32_t ph = Hash(h, k * 2 + back, 102);
        double hw = 8.5 + 3 * Unit(ph, 0, 103), hd = 8 + 3 * Unit(ph, 1, 103),
               set = 4 + 3 * Unit(ph, 2, 103);
        double ha = pa - (plotW - hw) / 2, hb = pb - set;
        double fx = back ? -bx : bx, fy = back ? -by : by; // from the street into the plot
        if (ha > 0 && ha < hw && hb > 0 && hb < hd) {
            bool ridgeAlong = (ph >> 5) & 1;
            if (ridgeAlong)
                return PitchedRoof(hb, hd, -fx, -fy, RoofColour(ph, false), 5, x, y, ph);
            return PitchedRoof(ha, hw, -ax, -ay, RoofColour(ph, false), 5, x, y, ph);
        }
        if (std::fabs(pa - plotW / 2 + hw / 2 + 1.8) < 1.5 && hb < 0)
            return {Textured(Pavement * 0.9, x, y, 0.1, 0.1, 104), 0};
        if (pa < 0.4) return {Colour{0.22, 0.28, 0.15}, 1.5}; // hedge between the gardens
        if (((ph >> 9) & 15) == 0 && std::fabs(ha - hw / 2) < 2.5 && std::fabs(hb - hd - 6) < 1.5)
            return {Colour{0.25, 0.62, 0.68}, 0}; // a pool
        Surface t;
        if (ScatteredTree(a, b, 8, 0.45, 4.2, h, x, y, t)) return t;
        return {Textured(Lawn * 1.05, x, y, 0.3, 0.2, 105), 0};
    }
    case Works: {
        // the block split into lots, each a hall with skylights, a yard with
        // lorries and containers, or tanks
        int lots = 1 + (h & 3) % 3;
        double lotW = w / lots;
        int lot = std::min(lots - 1, (int)(a / lotW));
        uint32_t lh = Hash(h, lot, 110);
        a -= lot * lotW;
        w = lotW;
        double inset = 5 + 10 * Unit(lh, 0, 111);
        double ha = a - inset, hb = b - inset, hw = w - 2 * inset,
               hd = d - 2 * inset - 25 * Unit(lh, 1, 111);
        int use = (lh >> 3) % 6;
        if (use < 4 && ha > 0 && ha < hw && hb > 0 && hb < hd) {
            static const Colour roofs[] = {
                {0.6, 0.6, 0.58}, {0.46, 0.46, 0.47}, {0.34, 0.34, 0.35}, {0.52, 0.5, 0.46}};
            Surface r =
                FlatRoof(ha, hb, hw, hd, roofs[(lh >> 6) & 3], 8 + 7 * Unit(lh, 3, 113), x, y, lh);
            double bay = 8 + 8 * Unit(lh, 4, 113);
            if (std::fmod(ha, bay) < 1.8 && hb > 3 && hb < hd - 3)
                r.colour = r.colour * 0.7 + Colour{0.05, 0.06, 0.08};
            return r;
        }
        if (use == 4 && ha > 0 && hb > 0 && ha < hw && hb < hd) { // tanks
            double ta = std::fmod(ha, 22) - 11, tb = std::fmod(hb, 22) - 11, r = std::hypot(ta, tb);
            if (r < 8.5)
                return {Colour{0.7, 0.7, 0.68} * (1 + 0.3 * (-ta * SunX - tb * SunY) / 8.5 * -1),
                        10};
        }
        if (use == 5 && ha > 0 && hb > 0 && ha < hw && hb < hd) { // containers stacked in rows
            double ca = std::fmod(ha, 13), cb = std::fmod(hb, 3.2);
            if (ca < 12.2 && cb < 2.6) {
                static const Colour boxes[] = {{0.55, 0.2, 0.15},
                                               {0.2, 0.3, 0.5},
                                               {0.6, 0.6, 0.6},
                                               {0.3, 0.45, 0.3},
                                               {0.6, 0.45, 0.2}};
                return {boxes[Hash((int64_t)(ha / 13), (int64_t)(hb / 3.2), lh) % 5],
                        2.6 * (1 + (lh & 1))};
            }
        }
        Surface car;
        if (b < inset - 1 && CarAt(a, b - inset / 2, 0, 114, h, 0.35, car)) {
            car.colour = car.colour * 0.8 + Colour{0.1, 0.1, 0.1};
            return car;
        }
        // the yard: asphalt, worn to gravel and weeds towards the fences
        if (std::fmin(std::fmin(a, w - a), std::fmin(b, d - b)) < 4) {
            Surface t;
            if (ScatteredTree(a + b, std::fmin(a, b), 7, 0.5, 3, lh, x, y, t)) return t;
            return {Textured(Colour{0.42, 0.43, 0.32}, x, y, 0.3, 0.3, 116), 0};
        }
        return {Textured(Colour{0.38, 0.37, 0.35}, x, y, 0.15, 0.2, 115), 0};
    }
    case Park: {
        // lawns crossed by paths, trees in clumps, a pond in some
        double path = std::fabs(Fractal(x / 60, y / 60, 2, h & 0xfff) - 0.5);
        if (path < 0.018) return {Textured(Colour{0.66, 0.62, 0.54}, x, y, 0.1, 0.1, 121), 0};
        if ((h & 3) == 0 &&
            std::hypot((a - w / 2) / w, (b - d / 2) / d) < 0.18 + 0.04 * Noise(x / 9, y / 9, 122))
            return {Textured(Water * 1.3, x, y, 0.1, 0.1, 123), 0};
        double clump = Fractal(x / 40, y / 40, 3, 124);
        Surface t;
        if (ScatteredTree(a, b, 8, clump > 0.5 ? 0.85 : 0.1, 4.5, h, x, y, t)) return t;
        return {Textured(Lawn * 1.08, x, y, 0.35, 0.25, 125), 0};
    }
    }
    return {Lawn, 0};
}

// ---------------------------------------------------------------- the railway

// The railway at (u, v) of its frame, or false where it is not.
bool Railway(double u, double v, double x, double y, Surface& s) {
    int tracks = RailTracks(u);
    double half = tracks * TrackPitch / 2 + 5;
    if (std::fabs(v) > half + 14) return false;
    if (std::fabs(v) > half) { // embankment: weeds and bushes along the line
        Surface t;
        if (ScatteredTree(u, v, 7, 0.35, 3, 131, x, y, t))
            s = t;
        else
            s = {Textured(Colour{0.42, 0.43, 0.3}, x, y, 0.3, 0.3, 132), 0};
        return true;
    }
    bool station = std::fabs(u) < 330;
    double pos = v + tracks * TrackPitch / 2; // from the north edge of the tracks
    int k = (int)std::floor(pos / TrackPitch);
    double in = pos - (k + 0.5) * TrackPitch;
    // platforms between pairs of tracks at the station, most of their length
    // under canopies
    if (station && k % 3 == 1 && std::fabs(u) < 300) {
        if (std::fabs(in) < 1.6 && std::fabs(u) < 230) {
            double stripe = std::fmod(std::fabs(u), 6) < 0.4 ? 0.8 : 1.0;
            s = {Colour{0.6, 0.62, 0.64} * (PlaneLight(0, in > 0 ? 0.35 : -0.35) * stripe), 5};
        } else {
            s = {Textured(Colour{0.62, 0.6, 0.57}, x, y, 0.05, 0.1, 136), 1};
            if (std::fabs(in) > TrackPitch / 2 - 0.3)
                s.colour = Colour{0.85, 0.82, 0.6}; // the edge line
        }
        return true;
    }
    Colour ballast = Textured(Colour{0.4, 0.37, 0.33}, x, y, 0.15, 0.35, 133);
    s = {ballast, 0};
    if (std::fabs(in) < 1.3 && std::fmod(u + 100000, 0.65) < 0.3)
        s.colour = Colour{0.3, 0.26, 0.22};                                         // sleepers
    if (std::fabs(std::fabs(in) - 0.72) < 0.09) s.colour = Colour{0.7, 0.68, 0.66}; // rails
    // trains standing at some platforms and out on the line
    uint32_t th = Hash(k, 7, 134);
    double trainStart = -250 + 200 * Unit(k, 1, 135),
           trainLength = station ? 160 + 120 * Unit(k, 2, 135) : 0;
    if ((th & 3) != 0 && std::fabs(in) < 1.45 && u > trainStart && u < trainStart + trainLength) {
        double car = std::fmod(u - trainStart, 26.4);
        if (car > 0.6) {
            Colour body = (th >> 4) & 1 ? Colour{0.72, 0.72, 0.74} : Colour{0.62, 0.16, 0.12};
            s = {body * PlaneLight(0, in < 0 ? -0.3 : 0.3), 4};
        }
    }
    return true;
}

// The station building on the south side of the tracks at the middle, with
// its square in front.
bool StationAndSquare(double u, double v, double x, double y, Surface& s) {
    double south = RailTracks(0) * TrackPitch / 2 + 5;
    double hall = v - south;
    if (std::fabs(u) < 70 && hall > 0 && hall < 26) {
        // a long roof with a glazed hall in the middle
        if (std::fabs(u) < 18) {
            double light = PlaneLight(0, hall < 13 ? -0.5 : 0.5);
            Colour glass = std::fmod(std::fabs(u), 3) < 0.3 ? Colour{0.3, 0.32, 0.34}
                                                            : Colour{0.5, 0.58, 0.62};
            s = {glass * light, 18};
        } else {
            s = PitchedRoof(hall, 26, -std::sin(RailAngle), -std::cos(RailAngle),
                            Colour{0.36, 0.38, 0.42}, 13, x, y, 141);
        }
        return true;
    }
    if (std::fabs(u) < 95 && hall >= 26 && hall < 100) {
        double sq = hall - 26;
        Surface t;
        if (std::hypot(u, sq - 40) < 9) { // a fountain
            double r = std::hypot(u, sq - 40);
            s = {r < 7 ? Textured(Colour{0.3, 0.45, 0.5}, x, y, 0.2, 0.3, 142)
                       : Colour{0.75, 0.73, 0.7},
                 0};
            return true;
        }
        if (std::fabs(std::fabs(u) - 70) < 10 && ScatteredTree(u, sq, 9, 0.9, 3.5, 143, x, y, t)) {
            s = t;
            return true;
        }
        // taxis waiting in a row, buses at the kerb
        if (sq < 10) {
            Surface car;
            if (CarAt(u + 200, sq - 4, 0, 144, 1, 0.8, car)) {
                car.colour = Colour{0.88, 0.75, 0.2};
                s = car;
                return true;
            }
        }
        // a bus station along the east side: shelters and buses
        if (u > 45 && u < 90 && sq > 12 && sq < 70) {
            double lane = std::fmod(sq - 12, 14);
            if (lane < 2.2) {
                s = {Colour{0.55, 0.6, 0.62} * PlaneLight(0, lane < 1.1 ? -0.3 : 0.3), 3};
                return true;
            }
            if (lane > 4 && lane < 6.6 && std::fmod(u + 2, 15) < 12) {
                Colour bus = (Hash((int64_t)((u + 2) / 15), (int64_t)(sq / 14), 146) & 1)
                                 ? Colour{0.8, 0.78, 0.72}
                                 : Colour{0.72, 0.3, 0.2};
                s = {bus, 3.2};
                return true;
            }
            s = {Textured(Asphalt, x, y, 0.1, 0.15, 147), 0};
            return true;
        }
        // paving in large slabs, darker bands crossing the square, lamp posts
        double tile = (std::fmod(std::fabs(u), 8) < 0.2 || std::fmod(sq, 8) < 0.2) ? 0.92 : 1.0;
        double band = std::fabs(std::remainder(u * 0.7 + sq, 26)) < 2 ||
                              std::fabs(std::remainder(u * 0.7 - sq, 26)) < 2
                          ? 0.85
                          : 1.0;
        s = {Textured(Colour{0.64, 0.61, 0.56}, x, y, 0.12, 0.14, 145) * (tile * band), 0};
        if (std::hypot(std::remainder(u, 24), std::remainder(sq - 4, 24)) < 0.5)
            s = {Colour{0.2, 0.2, 0.2}, 7};
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the countryside

Surface Countryside(double x, double y) {
    // woods
    double wood = Fractal(x / 1500, y / 1500, 5, 151);
    if (wood > 0.6) {
        Surface t;
        // crowns, and over them the patches of older and younger stands,
        // of pines and of broad-leaved trees
        double stand = Fractal(x / 70, y / 70, 4, 153);
        double kind = Noise(x / 400, y / 400, 154);
        Colour tint = Blend(Colour{1.0, 1.0, 1.0}, Colour{0.8, 0.95, 1.05}, kind);
        if (ScatteredTree(x, y, 5.5, 0.95, 4.5, 152, x, y, t)) {
            t.colour = Colour{t.colour.r * tint.r, t.colour.g * tint.g, t.colour.b * tint.b} *
                       (0.4 + 1.1 * stand);
            t.height += 8;
            return t;
        }
        return {Colour{0.1, 0.14, 0.07} * (0.5 + 1.0 * stand), 4};
    }
    // farms: parcels laid out on a grid turned per farm, each with one crop
    const double farmCell = 1100;
    int64_t fi = (int64_t)std::floor(x / farmCell), fj = (int64_t)std::floor(y / farmCell);
    double best = 1e18;
    int64_t bi = 0, bj = 0;
    for (int64_t i = fi - 1; i <= fi + 1; ++i)
        for (int64_t j = fj - 1; j <= fj + 1; ++j) {
            double cx = (i + Unit(i, j, 161)) * farmCell, cy = (j + Unit(i, j, 162)) * farmCell;
            double q = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (q < best) best = q, bi = i, bj = j;
        }
    double angle = (Unit(bi, bj, 163) - 0.5) * 1.2;
    double ca = std::cos(angle), sa = std::sin(angle);
    double a = x * ca + y * sa, b = -x * sa + y * ca;
    double pa = 110 + 170 * Unit(bi, bj, 164), pb = 220 + 330 * Unit(bi, bj, 165);
    int64_t i = (int64_t)std::floor(a / pa), j = (int64_t)std::floor(b / pb);
    double la = a - i * pa, lb = b - j * pb;
    uint32_t h = Hash(i + bi * 7919, j + bj * 104729, 166);
    double edge = std::fmin(std::fmin(la, pa - la), std::fmin(lb, pb - lb));
    if (edge < 2.5) {
        if ((h & 3) == 0) { // a hedge along this field
            Surface t;
            if (ScatteredTree(a, b, 4.5, 0.8, 3, 167, x, y, t)) return t;
        }
        if (edge < 1.2 && ((h >> 2) & 3) == 0)
            return {Textured(Colour{0.6, 0.55, 0.44}, x, y, 0.1, 0.2, 168), 0}; // farm track
    }
    double k = Unit(i + bi * 7919, j + bj * 104729, 169);
    Colour crop;
    double stripes = 0;
    if (k < 0.2)
        crop = {0.6, 0.55, 0.4}, stripes = 0.05; // ripe corn
    else if (k < 0.34)
        crop = {0.66, 0.61, 0.5}, stripes = 0.08; // stubble
    else if (k < 0.54)
        crop = {0.32, 0.39, 0.21}, stripes = 0.04; // green crops
    else if (k < 0.65)
        crop = {0.42, 0.46, 0.3}, stripes = 0.06; // young crops
    else if (k < 0.8)
        crop = {0.43, 0.36, 0.29}, stripes = 0.12; // ploughed
    else if (k < 0.97)
        crop = {0.36, 0.42, 0.26}, stripes = 0.0; // meadow
    else
        crop = {0.64, 0.6, 0.36}, stripes = 0.03; // rape in flower
    double period = 3 + 9 * Unit(h, 1, 170);
    double across = ((h >> 5) & 1) ? la : lb;
    double lines = 1 + stripes * std::sin(across / period * 2 * Pi);
    double moist = 1 + 0.22 * (Fractal(x / 140, y / 140, 4, 171) - 0.5) +
                   0.08 * (Noise(x / 3, y / 3, 172) - 0.5);
    // tramlines: two darker tyre tracks every 24 metres
    if (stripes > 0 && std::fmod(across + 3, 24) < 0.9) lines *= 0.88;
    return {crop * (lines * moist * (0.92 + 0.16 * Unit(h, 2, 173))), 0};
}

// Small villages out in the fields, each a cluster of houses along its road.
bool Village(double x, double y, Surface& s) {
    const double cell = 2300;
    int64_t vi = (int64_t)std::floor(x / cell), vj = (int64_t)std::floor(y / cell);
    for (int64_t i = vi - 1; i <= vi + 1; ++i)
        for (int64_t j = vj - 1; j <= vj + 1; ++j) {
            if (Unit(i, j, 181) > 0.55) continue;
            double cx = (i + 0.2 + 0.6 * Unit(i, j, 182)) * cell,
                   cy = (j + 0.2 + 0.6 * Unit(i, j, 183)) * cell;
            if (CityDistance(cx, cy) < CityEdge + 900) continue;
            double r = 170 + 200 * Unit(i, j, 184);
            double angle = Unit(i, j, 186) * Pi;
            double ca = std::cos(angle), sa = std::sin(angle);
            double along = (x - cx) * ca + (y - cy) * sa, across = -(x - cx) * sa + (y - cy) * ca;
            double d =
                std::hypot(along / 1.8, across) + 160 * (Fractal(x / 140, y / 140, 3, 185) - 0.5);
            if (d > r) continue;
            // the last houses stand among the fields
            if (d > r * 0.6 &&
                Unit((int64_t)std::floor(along / 40), (int64_t)std::floor(across / 30), 188) <
                    SmoothStep(r * 0.6, r, d))
                continue;
            double a = (x - cx) * ca + (y - cy) * sa + 2000,
                   b = -(x - cx) * sa + (y - cy) * ca + 2000;
            double pa = 96, pb = 64;
            int64_t bi = (int64_t)std::floor(a / pa), bj = (int64_t)std::floor(b / pb);
            double la = a - bi * pa, lb = b - bj * pb;
            if (la < 7 || lb < 7) {
                s = Street(la < 7 ? b : a, (la < 7 ? la : lb) - 3.5, 7, bi * 31 + bj, x, y);
                return true;
            }
            s = Block(Houses, la - 7, lb - 7, pa - 7, pb - 7, Hash(bi, bj + i * 977 + j * 31, 187),
                      ca, sa, x, y);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- the whole ground

Surface Ground(double x, double y) {
    // the river, with quays in town and bushes outside, bridges where main roads cross
    double rd = RiverDistance(x, y), half = RiverHalfWidth(x);
    double city = CityDistance(x, y);
    double spokeX, spokeY;
    double spoke = SpokeDistance(x, y, spokeX, spokeY);
    double ring = RingDistance(x, y);
    double u, v;
    RailFrame(x, y, u, v);
    if (std::fabs(rd) < half + 14) {
        // bridges
        if (std::fabs(spoke) < 11) return {Textured(Asphalt * 1.1, x, y, 0.08, 0.1, 191), 8};
        if (std::fabs(ring) < 12) return {Textured(Asphalt * 1.15, x, y, 0.08, 0.1, 192), 9};
        if (std::fabs(v) < RailTracks(u) * TrackPitch / 2 + 3) return {Colour{0.36, 0.34, 0.32}, 7};
        if (std::fabs(rd) < half) {
            double ripple = 1 + 0.1 * (Fractal(x / 4, y / 9, 3, 193) - 0.5) +
                            0.15 * (Fractal(x / 300, y / 300, 3, 194) - 0.5);
            double shallow = SmoothStep(half - 10, half, std::fabs(rd));
            return {Blend(Water * ripple, Colour{0.22, 0.27, 0.25}, shallow * 0.6), 0};
        }
        if (city < CityEdge - 400)
            return {Textured(Colour{0.58, 0.56, 0.52}, x, y, 0.1, 0.2, 195), 0}; // stone quay
        Surface t;
        if (ScatteredTree(x, y, 6, 0.6, 3.5, 196, x, y, t)) return t;
        return {Textured(Colour{0.36, 0.42, 0.25}, x, y, 0.3, 0.3, 197), 0};
    }
    // a lake in the east
    double lake =
        std::hypot((x - 5200) / 1.5, y + 2500) + 120 * (Fractal(x / 300, y / 300, 3, 198) - 0.5);
    if (lake < 480) return {Water * (1 + 0.1 * (Fractal(x / 30, y / 30, 3, 199) - 0.5)), 0};

    Surface s;
    if (StationAndSquare(u, v, x, y, s)) return s;
    if (Railway(u, v, x, y, s)) return s;
    // the motorway ring and the main roads
    if (std::fabs(ring) < 16) {
        if (std::fabs(ring) < 1.2) return {Colour{0.4, 0.42, 0.3}, 0.8}; // central reservation
        return Street(std::atan2(y - OldTownY, x - OldTownX) * 3000, std::fabs(ring) - 8.6, 14.8,
                      ring > 0 ? 3 : 4, x, y);
    }
    if (std::fabs(spoke) < 11) {
        double along = (x - OldTownX) * spokeX + (y - OldTownY) * spokeY;
        Surface st = Street(along, spoke, 22, (int64_t)(spokeX * 1000), x, y);
        if (city > CityEdge) st.colour = st.colour * 1.2; // fresh concrete out in the fields
        return st;
    }
    if (city < CityEdge) {
        District d = FindDistrict(x, y);
        double ca = std::cos(d.angle), sa = std::sin(d.angle);
        double a = (x - d.cx) * ca + (y - d.cy) * sa, b = -(x - d.cx) * sa + (y - d.cy) * ca;
        if (d.kind == OldTown) { // the old streets wander
            a += 22 * (Fractal(x / 260, y / 260, 2, 201) - 0.5);
            b += 22 * (Fractal(x / 260, y / 260, 2, 202) - 0.5);
        }
        a += 50000, b += 50000;
        int64_t i, j;
        double la, lb, sizeA, sizeB;
        JitteredCell(a, d.blockA, (uint32_t)d.id * 2 + 1, i, la, sizeA);
        JitteredCell(b, d.blockB, (uint32_t)d.id * 2 + 2, j, lb, sizeB);
        double wi = Hash(d.id, i, 203) % 4 == 0 ? 20 : 11,
               wj = Hash(d.id, j, 204) % 4 == 0 ? 20 : 11;
        if (d.kind == OldTown || d.kind == Houses) wi *= 0.75, wj *= 0.75;
        if (d.edge < 7)
            return Street(0, d.edge - 3.5, 14, d.id, x, y,
                          false); // street along the district's border
        if (la < wi && lb < wj) return {Textured(Asphalt, x, y, 0.12, 0.16, 41), 0}; // the crossing
        // zebra crossings just outside the crossings, no cars parked on them
        bool nearCrossingA = lb >= wj && lb < wj + 4.5, nearCrossingB = la >= wi && la < wi + 4.5;
        if (la < wi) {
            if (nearCrossingA || lb > sizeB - 6) {
                Surface z{Textured(Asphalt, x, y, 0.12, 0.16, 41), 0};
                bool zebra = (nearCrossingA && lb > wj + 1) || (lb > sizeB - 4.5 && lb < sizeB - 1);
                if (zebra && std::fmod(la, 1.1) < 0.55 && la > 0.6 && la < wi - 0.6)
                    z.colour = Colour{0.8, 0.79, 0.76};
                return z;
            }
            return Street(b, la - wi / 2, wi, d.id * 1000 + i, x, y);
        }
        if (lb < wj) {
            if (nearCrossingB || la > sizeA - 6) {
                Surface z{Textured(Asphalt, x, y, 0.12, 0.16, 41), 0};
                bool zebra = (nearCrossingB && la > wi + 1) || (la > sizeA - 4.5 && la < sizeA - 1);
                if (zebra && std::fmod(lb, 1.1) < 0.55 && lb > 0.6 && lb < wj - 0.6)
                    z.colour = Colour{0.8, 0.79, 0.76};
                return z;
            }
            return Street(a, lb - wj / 2, wj, d.id * 1000 + 500 + j, x, y);
        }
        uint32_t bh = Hash(d.id * 977 + i, j, 205);
        DistrictKind kind = d.kind;
        // a market square in the old town, parks scattered through the rest
        if (kind == OldTown && std::hypot(x - OldTownX, y - OldTownY) < 60)
            return {Textured(Colour{0.66, 0.62, 0.56}, x, y, 0.05, 0.1, 206), 0};
        if (kind != Park && kind != Works && (bh & 31) == 0) kind = Park;
        // thinning out towards the fields
        if (city > CityEdge - 500 &&
            Unit(i, j + d.id, 207) < SmoothStep(CityEdge - 500, CityEdge, city))
            return Countryside(x, y);
        return Block(kind, la - wi, lb - wj, sizeA - wi, sizeB - wj, bh, ca, sa, x, y);
    }
    if (Village(x, y, s)) return s;
    return Countryside(x, y);
}

// ---------------------------------------------------------------- pictures

struct View {
    double centreX, centreY; // ground position of the picture's middle, metres
    double extent;           // the square of ground the picture covers, metres a side
    int samples;             // per pixel and axis
    bool shadows;
    double haze; // how much of the air between camera and ground shows
};

// Shadow factor at a point whose own height is h0: 0 in full shadow.
const double Tallest = 36; // the highest flats, with what stands on their roofs
double SunLight(double x, double y, double h0, double step) {
    ColourWanted = false;
    double lit = 1;
    for (double s = step * 0.5; h0 + s * SunRise < Tallest; s += step) {
        if (Ground(x + SunX * s, y + SunY * s).height > h0 + s * SunRise) {
            lit = 0;
            break;
        }
    }
    ColourWanted = true;
    return lit;
}

void RenderAerial(Canvas& c, const View& view) {
    const int w = c.width, h = c.height;
    const double mx = view.extent / w, my = view.extent / h; // metres per pixel
    std::vector<Colour> image((size_t)w * h);
    auto rows = [&](int first, int step) {
        for (int py = first; py < h; py += step)
            for (int px = 0; px < w; ++px) {
                Colour sum{0, 0, 0};
                int n = view.samples;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) {
                        // jittered inside each sub-cell, so the street grids leave no moire
                        double jx = (sx + Unit(px * 8 + sx, py * 8 + sy, 211)) / n;
                        double jy = (sy + Unit(px * 8 + sx, py * 8 + sy, 212)) / n;
                        double x = view.centreX + (px + jx - w / 2.0) * mx,
                               y = view.centreY + (py + jy - h / 2.0) * my;
                        Surface s = Ground(x, y);
                        Colour col = s.colour;
                        if (view.shadows && SunLight(x, y, s.height, std::fmax(2.0, mx * 1.3)) == 0)
                            col = Colour{col.r * 0.42, col.g * 0.46, col.b * 0.56};
                        sum = sum + col;
                    }
                image[(size_t)py * w + px] = sum * (1.0 / (n * n));
            }
    };
    // rows are independent of each other, so the result does not depend on
    // how many threads share them
    int threads = (int)std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(rows, t, threads);
    for (std::thread& t : pool)
        t.join();
    // A lens and a sensor: a slight softness, colours a little less pure than
    // the paint, the air's pale blue veil growing towards the edges, grain.
    cairo_surface_flush(c.surface);
    auto at = [&](int x, int y) {
        return image[(size_t)std::min(h - 1, std::max(0, y)) * w + std::min(w - 1, std::max(0, x))];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour col =
                at(x, y) * 0.6 + (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) * 0.1;
            double grey = 0.3 * col.r + 0.59 * col.g + 0.11 * col.b;
            col = Blend(Colour{grey, grey, grey}, col, 0.85);
            double ex = (x - w / 2.0) / (w / 2.0), ey = (y - h / 2.0) / (h / 2.0);
            double veil = view.haze * (0.8 + 0.35 * (ex * ex + ey * ey));
            col = Blend(col, Colour{0.62, 0.68, 0.74}, Clamp01(veil));
            double grain = (Unit(x, y, 213) - 0.5) * 0.025;
            PutPixel(c, x, y, col.r * 1.03 + grain, col.g + grain, col.b * 0.98 + grain);
        }
    cairo_surface_mark_dirty(c.surface);
}

} // namespace

// The zoom ends on the middle of the region and district pictures and, since
// the streets picture is drawn lower, on a point above the middle of that one
// (0.425 of its height from the top): each is centred on the station there.
void DrawAerialRegion(Canvas& c) {
    RenderAerial(c, {0, 200, 14000, 4, false, 0.1});
}
void DrawAerialCity(Canvas& c) {
    RenderAerial(c, {-150, 0, 6000, 3, false, 0.06});
}
void DrawAerialDistrict(Canvas& c) {
    RenderAerial(c, {0, 0, 2400, 2, true, 0.03});
}
void DrawAerialStreets(Canvas& c) {
    RenderAerial(c, {0, 60 + 0.075 * 800, 800, 2, true, 0.0});
}
