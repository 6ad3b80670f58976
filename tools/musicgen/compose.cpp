// The demo's tune, pattern by pattern.
//
// A minor, 16 rows to the bar. The show follows the order index and row, so
// each pattern is written for the scenes of the orders that play it:
//
//   order  pattern  scene                        music
//   0-3    0-3      title cards over the stars   space wind, pad, echoing plucks
//   4      4        sphere swarm                 the beat comes in
//   5      5        tile curtain                 the lead hook
//   6, 7   10, 10   curtain; rickshaw rows 31-44 drive fill, a break on row 45
//   8, 9   11, 11   globe; smoke, dive from 14   a puff on row 6, a falling sweep from row 14
//   10, 11 6, 7     "join us"                    half-time, pad, soft lead, a chime per line
//   12-14  8, 8, 8  tunnel, glow from row 57     a build that lands on row 57
//   15-20  9, 12, 13, 12, 14, 15  invitation     the theme (pattern 12 slows to speed 7)
//   21     16       credits end                  the last chord, held
//   22-25  17 (none in the file)  END tumbles    the coda: the theme on bells
//   26     17       the error console            the cadence lands on A major
//   27, 28 17       (the demo has closed)        silence
//
// Orders 22 on play the empty pattern 17, so the coda is not in the cells:
// it is the rest of the pad's sample, which the last pad note of pattern 16
// plays to its end (coda.cpp).
//
// Channel 0 carries the drums, 1 the bass, 2 the pad or the arpeggio (and
// the wind effects), 3 the lead (or the pad while the arpeggio plays).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/effect_numbers.h"
#include "tools/musicgen/music.h"

namespace {

constexpr uint8_t KeyOff = KeyOffNote;
constexpr int BarRows = 16;

enum : int { DrumChannel = 0, BassChannel = 1, HarmonyChannel = 2, LeadChannel = 3 };

// The player's effect numbers, under the names the composition uses.
enum : uint8_t {
    ArpeggioEffect = EffectArpeggio,
    SlideUpEffect = EffectPortamentoUp,
    SlideDownEffect = EffectPortamentoDown,
    TonePortamentoEffect = EffectTonePortamento,
    PanningEffect = EffectSetPanning,
    VolumeSlideEffect = EffectVolumeSlide,
    SpeedEffect = EffectSpeed,
};

MusicCell& GetCell(MusicPattern& p, int row, int channel) {
    if (row < 0 || row >= p.rows) {
        std::fprintf(stderr, "musicgen: row %d outside a pattern of %d rows\n", row, p.rows);
        std::exit(1);
    }
    return p.cells[row * SongChannels + channel];
}

// Note number from a tracker name such as "A-4" or "C#5" (C-4 = 49).
uint8_t ParseNote(const char* name) {
    static const char letters[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(letters + 2 * i, name, 2) == 0) {
            int octave = name[2] - '0';
            return uint8_t(octave * 12 + i + 1);
        }
    }
    std::fprintf(stderr, "musicgen: bad note name %s\n", name);
    std::exit(1);
}

uint8_t EncodeVolume(int volume) {
    return uint8_t(0x10 + volume);
}

void PutNote(MusicPattern& p, int row, int channel, uint8_t note, uint8_t instrument,
             int volume = -1, uint8_t effect = 0, uint8_t param = 0) {
    MusicCell& c = GetCell(p, row, channel);
    c.note = note;
    c.instrument = instrument;
    if (volume >= 0) c.volume = EncodeVolume(volume);
    c.effect = effect;
    c.param = param;
}

void PutEffect(MusicPattern& p, int row, int channel, uint8_t effect, uint8_t param) {
    MusicCell& c = GetCell(p, row, channel);
    c.effect = effect;
    c.param = param;
}

// Volume set on every row from row0 to row1, moving linearly from v0 to v1;
// rows that already set a volume keep theirs.
void RampVolume(MusicPattern& p, int channel, int row0, int row1, int v0, int v1) {
    for (int r = row0; r <= row1; ++r) {
        MusicCell& cell = GetCell(p, r, channel);
        if (cell.volume) continue;
        int v = row1 == row0 ? v1 : v0 + (v1 - v0) * (r - row0) / (row1 - row0);
        cell.volume = EncodeVolume(v);
    }
}

// The same effect on every row of a range (slides need it on each row).
void RepeatEffect(MusicPattern& p, int channel, int row0, int row1, uint8_t effect, uint8_t param) {
    for (int r = row0; r <= row1; ++r)
        PutEffect(p, r, channel, effect, param);
}

// A melodic line, one whitespace-separated token per row from row0 on:
// "." nothing, "^" key-off, a note name ("A-4"), optionally with a volume
// (":40"), or followed by ">" for a glide into it from the note before.
// "|" only marks bars for the reader.
void WriteLine(MusicPattern& p, int channel, uint8_t instrument, int row0, const char* text) {
    int row = row0;
    const char* s = text;
    while (*s) {
        while (*s == ' ' || *s == '\n' || *s == '|')
            ++s;
        if (!*s) break;
        const char* start = s;
        while (*s && *s != ' ' && *s != '\n' && *s != '|')
            ++s;
        std::string token(start, s);
        if (token == "^") {
            PutNote(p, row, channel, KeyOff, 0);
        } else if (token.back() == '>') {
            // Glide from the sounding note into this one within the row.
            PutNote(p, row, channel, ParseNote(token.c_str()), 0, -1, TonePortamentoEffect, 0x18);
        } else if (token != ".") {
            int volume = -1;
            size_t colon = token.find(':');
            if (colon != std::string::npos) volume = std::atoi(token.c_str() + colon + 1);
            PutNote(p, row, channel, ParseNote(token.c_str()), instrument, volume);
        }
        ++row;
    }
}

// A note with its echoes three rows apart, each at half the volume and
// thrown to the other side, on rows that are still free.
void WriteEcho(MusicPattern& p, int channel, uint8_t instrument, int row, const char* note,
               int volume, int repeats) {
    for (int i = 0; i <= repeats; ++i, row += 3, volume /= 2) {
        if (row >= p.rows || volume < 4) break;
        MusicCell& c = GetCell(p, row, channel);
        if (c.note) break;
        if (i == 0)
            PutNote(p, row, channel, ParseNote(note), instrument, volume);
        else
            PutNote(p, row, channel, ParseNote(note), instrument, volume, PanningEffect,
                    i & 1 ? 0x40 : 0xC0);
    }
}

// Drum bar: one symbol per row, repeated from row0 to row1.
//   K kick  k soft kick  S snare  s soft snare  g ghost snare
//   h hi-hat  H accented hi-hat  B low boom (kick an octave down)
void WriteDrums(MusicPattern& p, int row0, int row1, const char* bar) {
    int len = int(std::strlen(bar));
    for (int r = row0; r <= row1; ++r) {
        char c = bar[(r - row0) % len];
        switch (c) {
        case 'K':
            PutNote(p, r, DrumChannel, ParseNote("C-4"), Kick, 64);
            break;
        case 'k':
            PutNote(p, r, DrumChannel, ParseNote("C-4"), Kick, 44);
            break;
        case 'B':
            PutNote(p, r, DrumChannel, ParseNote("C-3"), Kick, 56);
            break;
        case 'S':
            PutNote(p, r, DrumChannel, ParseNote("C-4"), Snare, 50);
            break;
        case 's':
            PutNote(p, r, DrumChannel, ParseNote("C-4"), Snare, 34);
            break;
        case 'g':
            PutNote(p, r, DrumChannel, ParseNote("C-4"), Snare, 18);
            break;
        case 'h':
            PutNote(p, r, DrumChannel, ParseNote("C-4"), HiHat, 22);
            break;
        case 'H':
            PutNote(p, r, DrumChannel, ParseNote("C-4"), HiHat, 34);
            break;
        default:
            break;
        }
    }
}

// A snare roll from row0 to row1 every `every` rows, growing from v0 to v1.
void WriteSnareRoll(MusicPattern& p, int row0, int row1, int every, int v0, int v1) {
    for (int r = row0; r <= row1; r += every) {
        int v = row1 == row0 ? v1 : v0 + (v1 - v0) * (r - row0) / (row1 - row0);
        PutNote(p, r, DrumChannel, ParseNote("C-4"), Snare, v);
    }
}

// A chord of the tune: its root name (without octave) and its quality as an
// arpeggio parameter (0x37 minor, 0x47 major).
struct Chord {
    const char* root;
    uint8_t arpeggio;
};

constexpr Chord Am{"A-", 0x37}, Bb{"A#", 0x47}, C{"C-", 0x47}, Dm{"D-", 0x37}, E{"E-", 0x47},
    Em{"E-", 0x37}, F{"F-", 0x47}, G{"G-", 0x47};

// The chord root in an octave band: bass from E-1, pad from E-3, arpeggio
// from E-4.
uint8_t PickRoot(const Chord& chord, int lowOctave) {
    char name[4] = {chord.root[0], chord.root[1], char('0' + lowOctave), 0};
    uint8_t n = ParseNote(name);
    if (n < ParseNote(lowOctave == 1 ? "E-1" : lowOctave == 3 ? "E-3" : "E-4")) n += 12;
    return n;
}

// Bass bar: R root, r soft root, o octave up, f fifth, ^ key-off.
void WriteBassBar(MusicPattern& p, int row0, int row1, const Chord& chord, const char* rhythm) {
    int len = int(std::strlen(rhythm));
    uint8_t root = PickRoot(chord, 1);
    for (int r = row0; r <= row1; ++r) {
        switch (rhythm[(r - row0) % len]) {
        case 'R':
            PutNote(p, r, BassChannel, root, Bass, 44);
            break;
        case 'r':
            PutNote(p, r, BassChannel, root, Bass, 32);
            break;
        case 'o':
            PutNote(p, r, BassChannel, uint8_t(root + 12), Bass, 38);
            break;
        case 'f':
            PutNote(p, r, BassChannel, uint8_t(root + 7), Bass, 38);
            break;
        case '^':
            PutNote(p, r, BassChannel, KeyOff, 0);
            break;
        default:
            break;
        }
    }
}

// Bass over consecutive bars, one chord per bar.
void WriteBassline(MusicPattern& p, int bar0, std::initializer_list<Chord> chords,
                   const char* rhythm) {
    int bar = bar0;
    for (const Chord& c : chords) {
        WriteBassBar(p, bar * BarRows, std::min(p.rows, (bar + 1) * BarRows) - 1, c, rhythm);
        ++bar;
    }
}

// Arpeggio bars: the pluck struck on the rows the rhythm marks with N, the
// chord's arpeggio running on every row.
void WriteArpeggio(MusicPattern& p, int channel, int bar0, std::initializer_list<Chord> chords,
                   const char* rhythm, int volume) {
    int bar = bar0;
    int len = int(std::strlen(rhythm));
    for (const Chord& c : chords) {
        uint8_t root = PickRoot(c, 4);
        for (int r = bar * BarRows; r < (bar + 1) * BarRows && r < p.rows; ++r) {
            if (rhythm[(r - bar * BarRows) % len] == 'N')
                PutNote(p, r, channel, root, Pluck, volume, ArpeggioEffect, c.arpeggio);
            else
                PutEffect(p, r, channel, ArpeggioEffect, c.arpeggio);
        }
        ++bar;
    }
}

// Pad chords, one per bar (a null root holds the previous chord).
void WritePadChords(MusicPattern& p, int channel, int bar0, std::initializer_list<Chord> chords,
                    int volume) {
    int bar = bar0;
    for (const Chord& c : chords) {
        if (c.root) PutNote(p, bar * BarRows, channel, PickRoot(c, 3), Pad, volume);
        ++bar;
    }
}

constexpr Chord Hold{nullptr, 0};

MusicPattern MakePattern(int rows) {
    MusicPattern p;
    p.rows = rows;
    p.cells.assign(rows * SongChannels, MusicCell{});
    return p;
}

// Speed command on a row, on the first channel (from the last) whose effect
// column is free there.
void SetSpeed(MusicPattern& p, int row, int speed) {
    for (int ch = SongChannels - 1; ch >= 0; --ch) {
        MusicCell& c = GetCell(p, row, ch);
        if (c.effect == 0 && c.param == 0) {
            c.effect = SpeedEffect;
            c.param = uint8_t(speed);
            return;
        }
    }
    std::fprintf(stderr, "musicgen: no free effect column for the speed on row %d\n", row);
    std::exit(1);
}

// ---------------------------------------------------------------- intro ---

// Space wind: a low noise swelling and sliding slowly up, then back.
void WriteSpaceWind(MusicPattern& p, bool start, int v0, int vMid, int v1) {
    if (start) PutNote(p, 0, DrumChannel, ParseNote("C-3"), Wind, v0);
    RampVolume(p, DrumChannel, 0, 31, v0, vMid);
    RampVolume(p, DrumChannel, 32, p.rows - 1, vMid, v1);
    RepeatEffect(p, DrumChannel, 0, 31, SlideUpEffect, 0x01);
    RepeatEffect(p, DrumChannel, 32, p.rows - 1, SlideDownEffect, 0x01);
}

MusicPattern ComposeIntro0() {
    MusicPattern p = MakePattern(64);
    WriteSpaceWind(p, true, 0, 30, 16);
    PutNote(p, 0, HarmonyChannel, PickRoot(Am, 3), Pad, 0);
    RampVolume(p, HarmonyChannel, 1, 24, 2, 44);
    PutNote(p, 32, HarmonyChannel, PickRoot(F, 3), Pad, 44);
    PutNote(p, 0, BassChannel, PickRoot(Am, 1), Bass, 0);
    RampVolume(p, BassChannel, 1, 24, 2, 40);
    PutNote(p, 32, BassChannel, PickRoot(F, 1), Bass, 40);
    WriteEcho(p, LeadChannel, Pluck, 8, "E-5", 40, 3);
    WriteEcho(p, LeadChannel, Pluck, 24, "A-5", 36, 3);
    WriteEcho(p, LeadChannel, Pluck, 40, "C-6", 40, 3);
    WriteEcho(p, LeadChannel, Pluck, 52, "B-5", 32, 3);
    return p;
}

MusicPattern ComposeIntro1() {
    MusicPattern p = MakePattern(64);
    WriteSpaceWind(p, false, 16, 30, 18);
    WritePadChords(p, HarmonyChannel, 0, {C, Hold, G, Hold}, 46);
    PutNote(p, 0, BassChannel, PickRoot(C, 1), Bass, 40);
    PutNote(p, 32, BassChannel, PickRoot(G, 1), Bass, 40);
    WriteEcho(p, LeadChannel, Pluck, 0, "G-5", 40, 3);
    WriteEcho(p, LeadChannel, Pluck, 12, "E-5", 32, 3);
    WriteEcho(p, LeadChannel, Pluck, 24, "C-6", 40, 3);
    WriteEcho(p, LeadChannel, Pluck, 40, "D-6", 40, 3);
    WriteEcho(p, LeadChannel, Pluck, 52, "B-5", 36, 3);
    return p;
}

// The title word arrives in three pieces on rows 0, 12 and 24 and whole on
// row 36: a deep boom and a pluck on each.
MusicPattern ComposeIntro2() {
    MusicPattern p = MakePattern(64);
    const int words[4] = {0, 12, 24, 36};
    const char* notes[4] = {"A-5", "E-5", "C-5", "A-5"};
    for (int i = 0; i < 4; ++i) {
        PutNote(p, words[i], DrumChannel, ParseNote("C-3"), Kick, i == 3 ? 60 : 50);
        WriteEcho(p, LeadChannel, Pluck, words[i], notes[i], 44, 3);
    }
    WriteEcho(p, LeadChannel, Pluck, 48, "E-5", 32, 3);
    WriteEcho(p, LeadChannel, Pluck, 56, "G-5", 28, 2);
    WriteDrums(p, 48, 63, "....h.......h.h.");
    WritePadChords(p, HarmonyChannel, 0, {Am, Hold, F, Hold}, 48);
    PutNote(p, 0, BassChannel, PickRoot(Am, 1), Bass, 44);
    PutNote(p, 32, BassChannel, PickRoot(F, 1), Bass, 44);
    return p;
}

// Three and a half bars of build-up into the beat: hi-hats growing, a riser
// from row 24, the kick from row 32 and a snare roll to the end.
MusicPattern ComposeIntro3() {
    MusicPattern p = MakePattern(56);
    WriteDrums(p, 0, 31, "..h...h...h...h.");
    RampVolume(p, DrumChannel, 0, 31, 12, 30);
    WriteDrums(p, 32, 39, "K...K...");
    WriteSnareRoll(p, 40, 47, 2, 24, 36);
    WriteSnareRoll(p, 48, 55, 1, 36, 56);
    WritePadChords(p, HarmonyChannel, 0, {Dm, F, E}, 46);
    WriteBassBar(p, 0, 15, Dm, "R...............");
    WriteBassBar(p, 16, 31, F, "R.......R.......");
    WriteBassBar(p, 32, 47, E, "R.r.R.r.R.r.R.r.");
    WriteBassBar(p, 48, 55, E, "RrRrRrRr");
    WriteEcho(p, LeadChannel, Pluck, 0, "D-5", 40, 3);
    WriteEcho(p, LeadChannel, Pluck, 12, "F-5", 34, 3);
    PutNote(p, 24, LeadChannel, ParseNote("C-3"), Wind, 6);
    RepeatEffect(p, LeadChannel, 25, 55, SlideUpEffect, 0x03);
    RampVolume(p, LeadChannel, 25, 55, 6, 46);
    return p;
}

// ----------------------------------------------------------------- beat ---

const char* const GrooveA = "K.h.S.h.K.KhS.hh";
const char* const GrooveB = "K.hhS.hKK.hhS.hH";
const char* const Pump = "R.o.R.o.R.o.R.o.";
const char* const Drive = "R.RoR.RoR.RoR.Ro";
const char* const ArpBeats = "N...N...N...N.N.";

MusicPattern ComposeBeat4() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 55, GrooveA);
    WriteDrums(p, 56, 63, "K.S.SSSS");
    WriteBassline(p, 0, {Am, F, C, G}, Pump);
    WriteArpeggio(p, HarmonyChannel, 0, {Am, F, C, G}, ArpBeats, 48);
    WritePadChords(p, LeadChannel, 0, {Am, F, C, G}, 34);
    return p;
}

// The hook: a 3-3-2 figure over the chords.
const char* const Hook = "A-4 . . C-5 . . E-5 . D-5 . C-5 . A-4 . . . |"
                         "A-4 . . C-5 . . F-5 . E-5 . . . C-5 . . . |"
                         "G-4 . . C-5 . . E-5 . G-5 . . . E-5 . . . |"
                         "D-5 . . . . . B-4> . G-4 . . . B-4 . D-5 .";

MusicPattern ComposeBeat5() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 63, GrooveA);
    WriteBassline(p, 0, {Am, F, C, G}, Pump);
    WriteArpeggio(p, HarmonyChannel, 0, {Am, F, C, G}, ArpBeats, 44);
    WriteLine(p, LeadChannel, Lead, 0, Hook);
    WriteDrums(p, 60, 63, "S.ss");
    return p;
}

// Played twice (orders 6 and 7): on rows 31-44 the rickshaw drives off under
// a rising whoosh and a snare roll, row 45 is a one-row break, and the groove
// lands again on row 46.
MusicPattern ComposeDrive10() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 30, GrooveB);
    WriteSnareRoll(p, 31, 39, 2, 28, 40);
    WriteSnareRoll(p, 40, 44, 1, 40, 56);
    WriteDrums(p, 46, 63, "K.hhS.hKK.hhS.hH");
    WriteBassline(p, 0, {Dm, Am}, Drive);
    WriteBassBar(p, 32, 44, F, "R.R.R.R.R.R.R.R.");
    PutNote(p, 45, BassChannel, KeyOff, 0);
    WriteBassBar(p, 46, 63, E, "R.o.R.o.R.o.R.o.");
    WriteArpeggio(p, HarmonyChannel, 0, {Dm, Am}, ArpBeats, 46);
    for (int r = 46; r < 64; ++r)
        PutEffect(p, r, HarmonyChannel, ArpeggioEffect, E.arpeggio);
    for (int r = 46; r < 64; r += 4)
        PutNote(p, r, HarmonyChannel, PickRoot(E, 4), Pluck, 46, ArpeggioEffect, E.arpeggio);
    PutNote(p, 31, HarmonyChannel, ParseNote("C-4"), Wind, 10);
    RepeatEffect(p, HarmonyChannel, 32, 44, SlideUpEffect, 0x05);
    RampVolume(p, HarmonyChannel, 32, 44, 12, 50);
    GetCell(p, 45, HarmonyChannel).volume = EncodeVolume(0);
    WriteLine(p, LeadChannel, Lead, 0,
              "F-5 . . . E-5 . D-5 . A-4 . . . . . . . |"
              "C-5 . . . B-4 . A-4 . E-4 . . . A-4 . . ^");
    WriteLine(p, LeadChannel, Lead, 46, "G#4 . E-5 . . . D-5 . C-5 . B-4 . . . . . . ^");
    return p;
}

// Played twice (orders 8 and 9): the globe, then the dive from row 14 under
// a falling sweep, then the flight over the city.
MusicPattern ComposeGlobe11() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 13, GrooveA);
    WriteDrums(p, 14, 31, "K...h...k...h...");
    WriteDrums(p, 32, 63, GrooveB);
    WriteDrums(p, 60, 63, "S.ss");
    WriteBassBar(p, 0, 13, F, Pump);
    WriteBassBar(p, 14, 15, F, "R.");
    WriteBassBar(p, 16, 31, G, "R.......R...R...");
    WriteBassline(p, 2, {Am, E}, Drive);
    WriteArpeggio(p, HarmonyChannel, 0, {F}, ArpBeats, 46);
    // The smoke puffs of rows 6 to 8: a breath of wind between two strokes.
    PutNote(p, 6, HarmonyChannel, ParseNote("C-5"), Wind, 30);
    PutEffect(p, 7, HarmonyChannel, VolumeSlideEffect, 0x04);
    PutNote(p, 14, HarmonyChannel, ParseNote("C-6"), Wind, 44);
    RepeatEffect(p, HarmonyChannel, 14, 31, SlideDownEffect, 0x06);
    RampVolume(p, HarmonyChannel, 15, 31, 44, 8);
    WriteArpeggio(p, HarmonyChannel, 2, {Am, E}, ArpBeats, 46);
    WriteLine(p, LeadChannel, Lead, 0, "C-5 . . . A-4 . . . C-5 . F-5 . . . ^");
    WritePadChords(p, LeadChannel, 1, {G}, 36);
    WriteLine(p, LeadChannel, Lead, 32,
              "E-5 . . . . . D-5 . C-5 . . . B-4 . . . |"
              "B-4 . . . G#4 . . . E-4 . . . B-4 . . .");
    return p;
}

// ----------------------------------------------------------------- calm ---

const char* const HalfTime = "K.h...h.s.h...h.";
const char* const BassCalm = "R.....f.R...o...";

// The address lines appear one after the other on rows 0, 15, 30 and 45: a
// chime on the drum channel greets each of the last three.
void WriteAddressChimes(MusicPattern& p, const char* a, const char* b, const char* c) {
    PutNote(p, 15, DrumChannel, ParseNote(a), Pluck, 30);
    PutNote(p, 30, DrumChannel, ParseNote(b), Pluck, 30);
    PutNote(p, 45, DrumChannel, ParseNote(c), Pluck, 30);
}

MusicPattern ComposeCalm6() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 63, HalfTime);
    WriteBassline(p, 0, {F, G, Em, Am}, BassCalm);
    WriteAddressChimes(p, "C-6", "D-6", "B-5");
    WritePadChords(p, HarmonyChannel, 0, {F, G, Em, Am}, 50);
    WriteLine(p, LeadChannel, Lead, 0,
              "A-4 . . . . . . . C-5 . . . . . . . |"
              "B-4 . . . . . . . . . . . D-5 . . . |"
              "G-4 . . . . . . . B-4 . . . . . . . |"
              "A-4 . . . . . . . . . . . ^ . . .");
    WriteEcho(p, LeadChannel, Pluck, 61, "E-5", 24, 0);
    return p;
}

MusicPattern ComposeCalm7() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 63, HalfTime);
    WriteBassline(p, 0, {Dm, G, C, E}, BassCalm);
    WriteAddressChimes(p, "A-5", "B-5", "E-6");
    WriteSnareRoll(p, 56, 63, 1, 14, 40);
    WritePadChords(p, HarmonyChannel, 0, {Dm, G, C, E}, 50);
    WriteLine(p, LeadChannel, Lead, 0,
              "F-4 . . . . . . . A-4 . . . . . . . |"
              "G-4 . . . . . . . B-4 . . . . . . . |"
              "E-5 . . . . . . . C-5 . . . . . . . |"
              "B-4 . . . . . . . G#4 . . . . . . .");
    return p;
}

// ---------------------------------------------------------------- tunnel ---

// Played three times (orders 12 to 14): the tension rises to the glow on row
// 57, where everything lands on A minor with a crash.
MusicPattern ComposeTunnel8() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 31, "K.hhS.h.K.hhS.h.");
    WriteDrums(p, 32, 47, "K.S.K.S.K.S.K.S.");
    WriteSnareRoll(p, 48, 56, 1, 30, 60);
    WriteDrums(p, 57, 63, "K...h.k");
    WriteBassBar(p, 0, 15, F, "R.rrR.rrR.rrR.rr");
    WriteBassBar(p, 16, 31, G, "R.rrR.rrR.rrR.rr");
    WriteBassBar(p, 32, 47, E, "R.rrR.rrR.rrR.rr");
    WriteBassBar(p, 48, 56, E, "RrRrRrRrR");
    PutNote(p, 57, BassChannel, PickRoot(Am, 1), Bass, 56);
    WriteArpeggio(p, HarmonyChannel, 0, {F, G}, "N.N.N.N.N.N.N.N.", 42);
    PutNote(p, 32, HarmonyChannel, ParseNote("C-3"), Wind, 8);
    RepeatEffect(p, HarmonyChannel, 33, 56, SlideUpEffect, 0x04);
    RampVolume(p, HarmonyChannel, 33, 56, 10, 50);
    PutNote(p, 57, HarmonyChannel, ParseNote("C-6"), Wind, 56, VolumeSlideEffect, 0x02);
    RepeatEffect(p, HarmonyChannel, 58, 63, VolumeSlideEffect, 0x02);
    WriteLine(p, LeadChannel, Lead, 0,
              "A-4 . . . . . . . C-5 . . . . . . . |"
              "B-4 . . . . . . . D-5 . . . . . . . |"
              "B-4 . . . . . . . E-5 . . . . . . . |"
              "G#5 . . . . . . . . . . . . . . . .");
    PutNote(p, 57, LeadChannel, ParseNote("A-5"), Lead, 48);
    return p;
}

// --------------------------------------------------------------- theme ---

#define THEME_A_OPENING                                                                            \
    "E-5 . . . . . D-5 . C-5 . . . D-5 . E-5 . |"                                                  \
    "D-5 . . . . . . . B-4 . . . G-4 . . . |"                                                      \
    "C-5 . . . . . B-4 . A-4 . . . E-5 . . . |"
const char* const ThemeA = THEME_A_OPENING "F-5 . . . . . . . E-5 . . . D-5 . . .";
// The first time, the theme's last bar is cut to half a bar.
const char* const ThemeAShort = THEME_A_OPENING "F-5 . . . E-5 . D-5 .";

MusicPattern ComposeTheme9() {
    MusicPattern p = MakePattern(56);
    WriteDrums(p, 0, 47, GrooveA);
    WriteDrums(p, 48, 55, "K.S.SSSS");
    WriteBassline(p, 0, {C, G, Am, F}, Pump);
    WritePadChords(p, HarmonyChannel, 0, {C, G, Am, F}, 44);
    WriteLine(p, LeadChannel, Lead, 0, ThemeAShort);
    return p;
}

MusicPattern ComposeTheme12() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 63, GrooveA);
    WriteBassline(p, 0, {C, G, Am, F}, Pump);
    WriteArpeggio(p, HarmonyChannel, 0, {C, G, Am, F}, ArpBeats, 46);
    WriteLine(p, LeadChannel, Lead, 0, ThemeA);
    WriteDrums(p, 60, 63, "S.ss");
    SetSpeed(p, 1, 7);
    return p;
}

MusicPattern ComposeTheme13() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 63, GrooveA);
    WriteBassline(p, 0, {F, G, Em, Am}, "R..oR.f.R..oR.f.");
    WriteDrums(p, 60, 63, "SsSS");
    WritePadChords(p, HarmonyChannel, 0, {F, G, Em, Am}, 46);
    WriteLine(p, LeadChannel, Lead, 0,
              "A-5 . . . . . G-5 . F-5 . . . E-5 . . . |"
              "D-5 . . . . . E-5 . F-5 . . . G-5 . . . |"
              "E-5 . . . . . . . B-4 . . . E-5 . G-5 . |"
              "A-5> . . . . . . . . . . . G-5 . E-5 .");
    return p;
}

MusicPattern ComposeTheme14() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 63, GrooveA);
    WriteBassline(p, 0, {Dm, G, C, Am}, "R.o.R.o.R.RoR.o.");
    WriteDrums(p, 60, 63, "S.ss");
    WriteArpeggio(p, HarmonyChannel, 0, {Dm, G, C, Am}, ArpBeats, 46);
    WriteLine(p, LeadChannel, Lead, 0,
              "F-5 . . . E-5 . D-5 . A-4 . . . D-5 . . . |"
              "B-4 . . . . . C-5 . D-5 . . . . . . . |"
              "E-5 . . . G-5 . . . C-6 . . . . . . . |"
              "B-5 . . . A-5 . . . E-5 . . . . . . .");
    return p;
}

MusicPattern ComposeTheme15() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 55, GrooveB);
    WriteDrums(p, 56, 63, "K.S.SSSS");
    WriteBassline(p, 0, {F, G, Am, Am}, Drive);
    WriteArpeggio(p, HarmonyChannel, 0, {F, G, Am, Am}, "N.N.N.N.N.N.N.N.", 42);
    WriteLine(p, LeadChannel, Lead, 0,
              "C-6 . . . . . A-5 . F-5 . . . A-5 . . . |"
              "B-5 . . . . . G-5 . D-5 . . . G-5 . . . |"
              "A-5 . . . . . . . E-5 . . . C-6 . . . |"
              "B-5 . . . A-5> . . . . . . . . . . .");
    return p;
}

// The end: two more bars of the beat, then A minor held over the wind.
// Every other sound is let go or dies by itself, and the wind's key-off on
// the last row starts its long fadeout; the pad's A minor on row 32 is
// never let go: it opens into the coda in the empty orders that follow.
MusicPattern ComposeOutro16() {
    MusicPattern p = MakePattern(64);
    WriteDrums(p, 0, 27, GrooveA);
    WriteDrums(p, 28, 31, "S.SS");
    PutNote(p, 32, DrumChannel, ParseNote("C-3"), Kick, 60);
    // The space wind of the intro comes back under the last chord.
    PutNote(p, 36, DrumChannel, ParseNote("C-3"), Wind, 0);
    RampVolume(p, DrumChannel, 37, 60, 2, 26);
    RepeatEffect(p, DrumChannel, 37, 62, SlideUpEffect, 0x01);
    PutNote(p, 63, DrumChannel, KeyOff, 0);
    WriteBassline(p, 0, {F, G}, Pump);
    PutNote(p, 32, BassChannel, PickRoot(Am, 1), Bass, 48);
    PutNote(p, 60, BassChannel, KeyOff, 0);
    WritePadChords(p, HarmonyChannel, 0, {F, G, Hold}, 50);
    PutNote(p, CodaPadRow, HarmonyChannel, PickRoot(Am, 3), Pad, 64);
    WriteLine(p, LeadChannel, Lead, 0,
              "A-5 . . . . . . . G-5 . . . . . . . |"
              "F-5 . . . . . . . D-5 . . . . . . . |"
              "E-5 . . . . . . . . . . . . . . ^");
    WriteEcho(p, LeadChannel, Pluck, 48, "A-5", 40, 4);
    return p;
}

// Every pad note but the song's last must end within the held chord at the
// start of the pad's sample, or it would play into the coda. A note lasts
// until the next note on its channel (a key-off only starts the fadeout);
// a higher note runs through the sample faster.
void CheckPadNotes(const MusicSong& song) {
    struct Sounding {
        bool pad = false;
        double sampleSeconds = 0;
        int order = 0, row = 0;
        double speedUp = 1;
    };
    Sounding channels[SongChannels];
    int speed = song.speed;
    const uint8_t a3 = ParseNote("A-3");
    auto end = [](const Sounding& s) {
        if (s.pad && s.sampleSeconds > PadChordSeconds) {
            std::fprintf(stderr,
                         "musicgen: the pad note of order %d row %d plays %.2f s of its sample, "
                         "into the coda at %.2f s\n",
                         s.order, s.row, s.sampleSeconds, PadChordSeconds);
            std::exit(1);
        }
    };
    for (size_t order = 0; order < song.orders.size(); ++order) {
        if (song.orders[order] >= song.patterns.size()) continue;
        const MusicPattern& p = song.patterns[song.orders[order]];
        for (int row = 0; row < p.rows; ++row) {
            for (int ch = 0; ch < SongChannels; ++ch) {
                const MusicCell& c = p.cells[row * SongChannels + ch];
                if (c.effect == SpeedEffect && c.param < 32) speed = c.param;
            }
            for (int ch = 0; ch < SongChannels; ++ch) {
                const MusicCell& c = p.cells[row * SongChannels + ch];
                if (c.note == 0 || c.note >= KeyOff || c.effect == TonePortamentoEffect) continue;
                end(channels[ch]);
                Sounding& s = channels[ch];
                bool pad = c.instrument == Pad || (c.instrument == 0 && s.pad);
                s = Sounding{pad, 0, int(order), row, std::pow(2.0, (c.note - a3) / 12.0)};
            }
            for (Sounding& s : channels)
                s.sampleSeconds += speed * 0.02 * s.speedUp;
        }
    }
    // The song's last pad note is the one that plays the coda.
    const Sounding& last = channels[HarmonyChannel];
    if (!last.pad || last.row != CodaPadRow ||
        song.orders[last.order] != song.patterns.size() - 1) {
        std::fprintf(stderr, "musicgen: the coda's pad note is not the song's last note\n");
        std::exit(1);
    }
    for (int ch = 0; ch < SongChannels; ++ch)
        if (ch != HarmonyChannel) end(channels[ch]);
}

} // namespace

void ComposeSong(MusicSong& song) {
    song.speed = 7;
    song.bpm = 125;
    song.restart = 0;
    song.orders = {0, 1,  2,  3,  4,  5,  10, 10, 11, 11, 6,  7,  8,  8, 8,
                   9, 12, 13, 12, 14, 15, 16, 17, 17, 17, 17, 17, 17, 17};
    song.patterns.clear();
    song.patterns.push_back(ComposeIntro0());
    song.patterns.push_back(ComposeIntro1());
    song.patterns.push_back(ComposeIntro2());
    song.patterns.push_back(ComposeIntro3());
    song.patterns.push_back(ComposeBeat4());
    song.patterns.push_back(ComposeBeat5());
    song.patterns.push_back(ComposeCalm6());
    song.patterns.push_back(ComposeCalm7());
    song.patterns.push_back(ComposeTunnel8());
    song.patterns.push_back(ComposeTheme9());
    song.patterns.push_back(ComposeDrive10());
    song.patterns.push_back(ComposeGlobe11());
    song.patterns.push_back(ComposeTheme12());
    song.patterns.push_back(ComposeTheme13());
    song.patterns.push_back(ComposeTheme14());
    song.patterns.push_back(ComposeTheme15());
    song.patterns.push_back(ComposeOutro16());
    // The header's default is 7, but the song starts at 6 ticks a row; the
    // invitation slows it to 7 again from row 1 of pattern 12.
    SetSpeed(song.patterns[0], 0, 6);
    CheckPadNotes(song);
}
