// The XM writer is what every player test builds its modules with, so its
// byte layout is checked here against the format, field by field.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/xmwriter/xmwriter.h"

namespace {

uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

TEST(XmWriter, HeaderFieldsSitAtTheirOffsets) {
    XmModule m = MakeXmModule(4, 2);
    m.name = "song";
    m.orders = {0, 0, 3};
    m.restartPosition = 1;
    m.tempo = 7;
    m.bpm = 130;
    m.flags = 0;
    std::vector<uint8_t> b = WriteXm(m);
    EXPECT_EQ(0, std::memcmp(b.data(), "Extended Module: song", 21));
    EXPECT_EQ(0x1A, b[37]);
    EXPECT_EQ(0x104u, U16(b, 58));
    EXPECT_EQ(276u, U32(b, 60));
    EXPECT_EQ(3u, U16(b, 64)); // song length
    EXPECT_EQ(1u, U16(b, 66)); // restart
    EXPECT_EQ(4u, U16(b, 68)); // channels
    EXPECT_EQ(1u, U16(b, 70)); // patterns
    EXPECT_EQ(0u, U16(b, 72)); // instruments
    EXPECT_EQ(0u, U16(b, 74)); // flags
    EXPECT_EQ(7u, U16(b, 76));
    EXPECT_EQ(130u, U16(b, 78));
    EXPECT_EQ(3, b[82]);
    // First pattern header right after the 336-byte header: empty cells pack
    // to one flag byte each.
    EXPECT_EQ(9u, U32(b, 336));
    EXPECT_EQ(2u, U16(b, 341));
    EXPECT_EQ(8u, U16(b, 343));
    EXPECT_EQ(336u + 9 + 8, b.size());
}

TEST(XmWriter, CellsPackToTheShortestForm) {
    XmModule m = MakeXmModule(2, 1);
    XmCellAt(m, 0, 0, 0) = {49, 1, 0x40, 0xC, 0x20}; // all present: five plain bytes
    XmCellAt(m, 0, 0, 1) = {0, 2, 0, 0xF, 0};        // instrument and effect only
    std::vector<uint8_t> b = WriteXm(m);
    const std::vector<uint8_t> packed(b.begin() + 345, b.end());
    EXPECT_EQ((std::vector<uint8_t>{49, 1, 0x40, 0xC, 0x20, 0x80 | 2 | 8, 2, 0xF}), packed);

    m.patterns[0].packing = XmPacking::FlagsAlways;
    b = WriteXm(m);
    EXPECT_EQ(0x9F, b[345]);
}

TEST(XmWriter, SamplesAreDeltaEncodedAfterTheirHeaders) {
    XmSample s8;
    s8.data = {16, 32, 16};
    XmSample s16;
    s16.is16Bit = true;
    s16.data = {1000, -1000};
    s16.loopStart = 1;
    s16.loopLength = 1;
    s16.loopType = 2;
    XmInstrument ins;
    ins.samples = {s8, s16};
    XmModule m = MakeXmModule(1, 1);
    m.instruments.push_back(ins);
    std::vector<uint8_t> b = WriteXm(m);
    size_t at = 336 + 9 + 1; // one empty cell
    EXPECT_EQ(263u, U32(b, at));
    EXPECT_EQ(2u, U16(b, at + 27));
    EXPECT_EQ(40u, U32(b, at + 29));
    size_t sample = at + 263;
    EXPECT_EQ(3u, U32(b, sample));
    EXPECT_EQ(4u, U32(b, sample + 40));   // 16-bit length in bytes
    EXPECT_EQ(2u, U32(b, sample + 44));   // loop start in bytes
    EXPECT_EQ(0x12, b[sample + 40 + 14]); // 16-bit flag and ping-pong
    size_t data = sample + 80;
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x10, 0xF0, 0xE8, 0x03, 0x30, 0xF8}),
              std::vector<uint8_t>(b.begin() + data, b.end()));
}

TEST(XmWriter, FourBitCompressionCodesNearestDeltas) {
    XmSample s;
    s.compress4Bit = true;
    s.data = {1, 3, 3}; // deltas 1, 2, 0: table entries 1, 2, 0
    XmModule m = MakeXmModule(1, 1);
    m.instruments.push_back(MakeXmInstrument(s));
    std::vector<uint8_t> b = WriteXm(m);
    size_t sample = 336 + 10 + 263;
    EXPECT_EQ(3u, U32(b, sample));
    EXPECT_EQ(0xAD, b[sample + 17]);
    std::vector<uint8_t> tail(b.end() - 18, b.end());
    EXPECT_EQ(0, tail[0]); // table starts 0, 1, 2...
    EXPECT_EQ(0x21, tail[16]);
    EXPECT_EQ(0x00, tail[17]);
}

TEST(XmWriter, OverriddenSizesCutAndPadHeaders) {
    XmModule m = MakeXmModule(1, 1);
    m.headerSize = 20; // the first pattern starts inside the order table
    XmInstrument empty;
    m.instruments.push_back(empty); // sample-less: 29 bytes
    XmInstrument big = MakeXmInstrument(XmSample{});
    big.headerSize = 300;
    big.sampleHeaderSize = 30;
    m.instruments.push_back(big);
    std::vector<uint8_t> b = WriteXm(m);
    EXPECT_EQ(20u, U32(b, 60));
    EXPECT_EQ(9u, U32(b, 80)); // pattern header at 60 + 20
    size_t ins = 80 + 9 + 1;
    EXPECT_EQ(29u, U32(b, ins));
    EXPECT_EQ(300u, U32(b, ins + 29));
    EXPECT_EQ(ins + 29 + 300 + 30, b.size());
}

} // namespace
