// Measures what the texture library makes of every embedded picture, and
// compares two such measurements. Built once per texture library, so the
// two libraries can be held side by side:
//
//   texture_table_<library> measure TABLE.tsv LEVELS.bin [FLAGS]
//       makes each picture into a texture (with the demo's flags unless told)
//       as the only texture of a GL context and writes
//       one row per texture (sizes, level count, formats, the stored size of
//       every level, filters, wraps, what was left bound) and every level's
//       texels as read back from the driver;
//   texture_table_<library> compare A.tsv A.bin B.tsv B.bin
//       exits 0 only when the tables are equal row by row and every texture's
//       texels, all levels together, are within LeastPsnr of the other's.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "platform/gl.h"
#include "platform/texture_image.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr unsigned int DemoFlags =
    TextureImageMipmaps | TextureImageInvertY | TextureImageCompressToDxt;
// Both make the same texels before compression (58 dB or more apart, the
// rest the decoders' rounding); SOIL's DXT1 blocks can be followed only as
// far as they show (nine blocks in ten get the same end colours), while a
// missing flip, other scaling or another encoder's blocks fall far below.
constexpr double LeastPsnr = 40.0;

std::string Hex(GLint value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", (unsigned)value);
    return text;
}

struct Level {
    int width, height;
    std::vector<unsigned char> rgba;
};

// One texture's row of the table, and its levels read back as RGBA.
std::string Measure(const std::string& picture, const unsigned char* bytes, unsigned int length,
                    unsigned int flags, std::vector<Level>* levels) {
    GLint boundBefore = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
    unsigned int made = CreateTextureImage(bytes, length, 0, flags);
    GLint bound = 0, unpackAlignment = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    GLenum error = glGetError();
    std::ostringstream row;
    row << picture << '\t' << made;
    if (made == 0) {
        row << "\tbound " << (bound == boundBefore ? "unchanged" : std::to_string(bound))
            << "\terror " << Hex(error) << "\tunpack " << unpackAlignment;
        return row.str();
    }
    GLint width = 0, height = 0, format = 0, compressed = 0, minFilter = 0, magFilter = 0,
          wrapS = 0, wrapT = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    std::ostringstream sizes;
    int count = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
        GLint w = 0, h = 0, levelFormat = 0, size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        if (w == 0 || level > 16) break;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &levelFormat);
        if (compressed)
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        sizes << (level ? "," : "") << w << 'x' << h;
        if (compressed) sizes << ':' << size;
        if (levelFormat != format) sizes << ':' << Hex(levelFormat);
        Level read{w, h, std::vector<unsigned char>((size_t)w * h * 4)};
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, read.rgba.data());
        levels->push_back(std::move(read));
        ++count;
    }
    row << '\t' << width << '\t' << height << '\t' << count << '\t' << Hex(format) << '\t'
        << (compressed ? "compressed" : "plain") << '\t' << sizes.str() << '\t' << Hex(minFilter)
        << '\t' << Hex(magFilter) << '\t' << Hex(wrapS) << '\t' << Hex(wrapT) << "\tbound "
        << (bound == (GLint)made ? "made" : std::to_string(bound)) << "\terror " << Hex(error)
        << "\tunpack " << unpackAlignment;
    return row.str();
}

int MeasureAll(const char* tablePath, const char* levelsPath, unsigned int flags) {
    if (!OpenTestGlContext(64, 64)) {
        std::fprintf(stderr, "no GL context: %s\n", TestGlContextError().c_str());
        return 2;
    }
    std::ofstream table(tablePath), dump(levelsPath, std::ios::binary);
    table << "picture\tname\twidth\theight\tlevels\tformat\tstorage\tlevel sizes (w x h : stored "
             "bytes)\t"
             "min filter\tmag filter\twrap s\twrap t\tleft bound\tGL error\tunpack alignment\n";
    auto write = [&](const std::string& picture, const unsigned char* bytes, unsigned int length) {
        std::vector<Level> levels;
        table << Measure(picture, bytes, length, flags, &levels) << '\n';
        // each picture made as the first texture of the context, name 1
        GLuint made = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, (GLint*)&made);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &made);
        uint32_t count = (uint32_t)levels.size();
        dump.write(reinterpret_cast<const char*>(&count), 4);
        for (const Level& l : levels) {
            dump.write(reinterpret_cast<const char*>(&l.width), 4);
            dump.write(reinterpret_cast<const char*>(&l.height), 4);
            dump.write(reinterpret_cast<const char*>(l.rgba.data()),
                       (std::streamsize)l.rgba.size());
        }
    };
    int pictures = 0;
    for (uint32_t i = 0; i < EmbeddedBlobCount; ++i) {
        std::string name = EmbeddedBlobs[i].name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jpg") != 0) continue;
        write(name, static_cast<const unsigned char*>(EmbeddedBlobs[i].data),
              EmbeddedBlobs[i].size);
        ++pictures;
    }
    // and what becomes of bytes that are no picture
    std::vector<unsigned char> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (unsigned char)(i * 37 + 11);
    const ResourceEntry* ball = FindEmbeddedBlob("GlowBall.jpg");
    write("(no picture format)", garbage.data(), (unsigned int)garbage.size());
    write("(no bytes)", garbage.data(), 0);
    write("(JPEG cut off in its header)", static_cast<const unsigned char*>(ball->data), 20);
    write("(JPEG cut off in its data)", static_cast<const unsigned char*>(ball->data),
          ball->size / 2);
    std::printf("%d pictures measured\n", pictures);
    return table && dump ? 0 : 2;
}

std::vector<std::string> ReadLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool ReadLevels(std::ifstream& in, std::vector<Level>* levels) {
    uint32_t count = 0;
    if (!in.read(reinterpret_cast<char*>(&count), 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        Level l{};
        in.read(reinterpret_cast<char*>(&l.width), 4);
        in.read(reinterpret_cast<char*>(&l.height), 4);
        l.rgba.resize((size_t)l.width * l.height * 4);
        if (!in.read(reinterpret_cast<char*>(l.rgba.data()), (std::streamsize)l.rgba.size()))
            return false;
        levels->push_back(std::move(l));
    }
    return true;
}

int CompareAll(char** paths) {
    std::vector<std::string> a = ReadLines(paths[0]), b = ReadLines(paths[2]);
    std::ifstream levelsA(paths[1], std::ios::binary), levelsB(paths[3], std::ios::binary);
    if (a.size() < 2 || a.size() != b.size()) {
        std::printf("the tables have %zu and %zu rows\n", a.size(), b.size());
        return 1;
    }
    int faults = 0;
    double lowest = INFINITY;
    std::string lowestName;
    for (size_t row = 1; row < a.size(); ++row) {
        std::string name = a[row].substr(0, a[row].find('\t'));
        if (a[row] != b[row]) {
            std::printf("differs:\n  %s\n  %s\n", a[row].c_str(), b[row].c_str());
            ++faults;
        }
        std::vector<Level> la, lb;
        if (!ReadLevels(levelsA, &la) || !ReadLevels(levelsB, &lb)) {
            std::printf("%s: texels cut short\n", name.c_str());
            return 1;
        }
        if (la.size() != lb.size()) continue; // already reported with the row
        double squares = 0;
        size_t samples = 0;
        for (size_t i = 0; i < la.size(); ++i) {
            if (la[i].rgba.size() != lb[i].rgba.size()) continue;
            // red, green and blue: both libraries store opaque pictures
            for (size_t k = 0; k < la[i].rgba.size(); ++k) {
                if (k % 4 == 3) continue;
                double d = (double)la[i].rgba[k] - lb[i].rgba[k];
                squares += d * d;
            }
            samples += la[i].rgba.size() / 4 * 3;
        }
        if (samples == 0) continue;
        double mse = squares / (double)samples;
        double psnr = mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
        std::printf("%-34s PSNR %6.2f dB\n", name.c_str(), psnr);
        if (psnr < lowest) {
            lowest = psnr;
            lowestName = name;
        }
        if (psnr < LeastPsnr) ++faults;
    }
    std::printf("lowest PSNR %.2f dB (%s); %d faults\n", lowest, lowestName.c_str(), faults);
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "measure") == 0)
        return MeasureAll(argv[2], argv[3],
                          argc == 5 ? (unsigned int)std::strtoul(argv[4], nullptr, 0) : DemoFlags);
    if (argc == 6 && std::strcmp(argv[1], "compare") == 0) return CompareAll(argv + 2);
    std::fprintf(
        stderr,
        "usage: %s measure TABLE.tsv LEVELS.bin [FLAGS] | compare A.tsv A.bin B.tsv B.bin\n",
        argv[0]);
    return 2;
}
