/*
 * Turns a 32-bit surface into an RGB PNG file, packing its pixels on several threads. WritePng
 * checks and locks the surface, then gives each band of rows to a PackStrip thread, which fills a
 * Strip of its own. Once all threads are joined, the packed bands are laid end to end in row order
 * between one zlib header and one combined checksum. The file is opened only after that, so a
 * packing failure leaves an existing file as it was.
 */
#include "app/sdl/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <zlib.h>

namespace app {

namespace {

// Fixed, so that a picture gives the same file on every machine.
constexpr int kStrips = 4;

// Highest byte first, the order PNG and zlib ask for: 1080 goes out as 0, 0, 4, 56.
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// One strip of rows, filtered and deflated on its own; all strips but the last end on a
// byte boundary with no final block, so that laid end to end they are one stream.
struct Strip {
    std::vector<unsigned char> packed;
    // 1 is the Adler-32 of no bytes.
    uLong adler = 1;
    uLong length = 0;  // bytes before packing
    // Stays false when deflate cannot even start, so WritePng gives up before opening the file.
    bool ok = false;
};

void PackStrip(const SDL_Surface* s, int y0, int y1, bool last, Strip* out) {
    // A filter byte leads each row, then three bytes a pixel: 1080 pixels make 3241 bytes.
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(s->w) * 3;
    std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(y1 - y0));
    unsigned char* o = raw.data();
    for (int y = y0; y < y1; ++y) {
        const auto* px = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(s->pixels) +
                                                               static_cast<std::ptrdiff_t>(y) * s->pitch);
        *o++ = 1;  // the "Sub" filter: each byte less the same byte of the pixel on its left
        std::uint32_t left = 0;
        for (int x = 0; x < s->w; ++x) {
            const std::uint32_t p = px[x];
            // The cast keeps the low eight bits, so differences wrap modulo 256: 10 after 250 is
            // stored as 16. Alpha is dropped.
            o[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
            o[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
            o[2] = static_cast<unsigned char>(p - left);
            o += 3;
            left = p;
        }
    }
    out->length = static_cast<uLong>(raw.size());
    out->adler = adler32(1, raw.data(), static_cast<uInt>(raw.size()));
    z_stream z{};
    // Negative window bits give bare deflate data with no header or checksum, since WritePng
    // writes one of each for the whole stream.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
    out->packed.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out->packed.data();
    z.avail_out = static_cast<uInt>(out->packed.size());
    // A sync flush ends on a byte boundary and leaves the stream open for the next strip; only the
    // last strip may close it.
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    out->ok = last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
    out->packed.resize(out->packed.size() - z.avail_out);
    deflateEnd(&z);
}

// The checksum covers type and data but not the length. After one failed write, `ok` stays false
// and later chunks write nothing.
void Chunk(std::FILE* f, const char* type, const std::vector<unsigned char>& data, bool* ok) {
    std::vector<unsigned char> head;
    Put32(head, static_cast<std::uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    std::vector<unsigned char> tail;
    Put32(tail, static_cast<std::uint32_t>(crc));
    *ok = *ok && std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
          (data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size()) &&
          std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
}

}  // namespace

eng::Result<> WritePng(SDL_Surface* s, const std::string& file) {
    if (!s || (s->format->format != SDL_PIXELFORMAT_ARGB8888 && s->format->format != SDL_PIXELFORMAT_RGB888))
        return eng::Fail("cannot write " + file + ": not a 32-bit picture");
    if (s->w <= 0 || s->h <= 0) return eng::Fail("cannot write " + file + ": the picture is empty");
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return eng::Fail("cannot write " + file + ": " + SDL_GetError());

    // A picture of three rows gets three strips, so none is empty.
    const int strips = std::min(kStrips, s->h);
    std::array<Strip, kStrips> parts;
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < strips; ++i) {
            // Each strip ends where the next begins: ten rows split at 0, 2, 5, 7 and 10.
            const int y0 = s->h * i / strips, y1 = s->h * (i + 1) / strips;
            threads.emplace_back(PackStrip, s, y0, y1, i == strips - 1, &parts[static_cast<std::size_t>(i)]);
        }
        for (std::thread& t : threads) t.join();
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);

    std::vector<unsigned char> data = {0x78, 0x01};  // a zlib stream, fastest level
    uLong adler = 1;
    for (int i = 0; i < strips; ++i) {
        const Strip& p = parts[static_cast<std::size_t>(i)];
        if (!p.ok) return eng::Fail("cannot write " + file + ": the pixels could not be packed");
        data.insert(data.end(), p.packed.begin(), p.packed.end());
        // Combining needs the unpacked length of the strip being appended, and the strips in
        // order.
        adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.length));
    }
    Put32(data, static_cast<std::uint32_t>(adler));

    std::vector<unsigned char> header;
    Put32(header, static_cast<std::uint32_t>(s->w));
    Put32(header, static_cast<std::uint32_t>(s->h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, not interlaced

    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return eng::Fail("cannot write " + file);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool ok = std::fwrite(kSignature, 1, sizeof kSignature, f) == sizeof kSignature;
    Chunk(f, "IHDR", header, &ok);
    Chunk(f, "IDAT", data, &ok);
    Chunk(f, "IEND", {}, &ok);
    // fclose comes first so that the file is closed even after a failed write; buffered bytes may
    // also fail only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return eng::Fail("cannot write " + file + ": the disk did not take it all");
    return eng::Ok();
}

}  // namespace app
