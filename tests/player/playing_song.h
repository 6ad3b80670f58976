// Helpers shared by the envelope, effects, sequencer and offline tests:
// modules built with the XM writer, loaded onto the player's heap, and
// stepped tick by tick or rendered block by block.
#pragma once

#include <cstdint>
#include <vector>

#include "player/channel.h"
#include "player/interface.h"
#include "player/module.h"
#include "player/offline.h"
#include "player/playback.h"
#include "player/sequencer.h"
#include "tools/xmwriter/xmwriter.h"

// An 8-bit square wave of the given length, without loop.
inline XmSample SquareSample(uint32_t length = 1000, uint8_t volume = 64) {
    XmSample s;
    for (uint32_t i = 0; i < length; ++i)
        s.data.push_back(int16_t((i / 8) % 2 ? 100 : -100));
    s.volume = volume;
    return s;
}

// A module of one pattern (rows x channels) and one instrument playing a
// square wave on every note.
inline XmModule ToneModule(uint16_t channels, uint16_t rows, uint16_t speed = 6) {
    XmModule m = MakeXmModule(channels, rows);
    m.tempo = speed;
    m.instruments.push_back(MakeXmInstrument(SquareSample()));
    return m;
}

// Loads the module from memory with the given extra flags. The image is kept
// alive for the test.
inline bool LoadSong(const XmModule& module, uint32_t flags = 0) {
    static std::vector<uint8_t> image;
    image = WriteXm(module);
    return LoadOfflineModule(image.data(), image.size(), SourceMemory | flags);
}

inline ChannelState& Channel(uint32_t i) {
    return DefaultPlayer.song.channels[i];
}

// Position of a tick just begun: the row being played and the tick within it
// (0 is the row tick).
struct TickPosition {
    int32_t order;
    int32_t row;
    int32_t tick;
    bool operator==(const TickPosition&) const = default;
};

// Begins one tick and tells where it was: BeginTick counts the tick on, so
// the tick just run is the one before (the last tick of a row wraps to 0).
inline TickPosition StepTick() {
    int32_t tick = DefaultPlayer.song.tick;
    EXPECT_TRUE(BeginTick(DefaultPlayer.song));
    return {DefaultPlayer.song.order, DefaultPlayer.song.row, tick};
}

// The rows played over the given number of row ticks: (order, row) of each.
inline std::vector<std::pair<int32_t, int32_t>> RowsPlayed(int rowCount, int tickLimit = 100000) {
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (int i = 0; i < tickLimit && int(rows.size()) < rowCount; ++i) {
        TickPosition p = StepTick();
        if (p.tick == 0) rows.push_back({p.order, p.row});
    }
    return rows;
}

// Runs ticks and collects one value of channel 0 after each.
template <typename F> std::vector<int32_t> Collect(int ticks, F value) {
    std::vector<int32_t> values;
    for (int i = 0; i < ticks; ++i) {
        StepTick();
        values.push_back(value(Channel(0)));
    }
    return values;
}

using V = std::vector<int32_t>;
