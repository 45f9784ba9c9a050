/*
 * Reads and writes uncompressed single-stream RIFF AVI clips, held in memory as top-down
 * 0xAARRGGBB frames. Load reads the whole file, capped in size, and Parse checks the RIFF header
 * before a Reader walks the nested chunks. The main header supplies the frame interval, the first
 * stream format fixes size, depth and palette, and each stream-0 data chunk becomes one frame. The
 * first failure's reason is kept and handed back. Serialize goes the other way, always writing
 * 24-bit bottom-up frames with an index, using Open and Close to back-fill chunk sizes.
 */
#include "AviClip.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ZOZ {
namespace {

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened first, so shifting it by 24 never lands in the sign bit of an int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
bool Is(const uint8_t* p, const char* fourcc) {
    return std::memcmp(p, fourcc, 4) == 0;
}

// Keeps a reference to the caller's bytes, so the buffer must outlive the walk. Its fields collect
// the format until Parse copies them into the clip.
struct Reader {
    explicit Reader(const std::vector<uint8_t>& data) : bytes(data) {}
    const std::vector<uint8_t>& bytes;
    std::string error;
    // From the stream header and format.
    int width = 0, height = 0, bits = 0;
    bool bottomUp = true;
    uint32_t palette[256] = {};
    uint32_t usPerFrame = 0;
    bool haveFormat = false;
    AviClip clip;

    bool Fail(const std::string& why) {
        // Only the first reason is kept, so a nested failure is not overwritten as the calls
        // unwind.
        if (error.empty()) error = why;
        return false;
    }

    // Reads a bitmap info header: width at offset 4, height at 8, depth at 14, compression at 16
    // and colours used at 32.
    bool ReadFormat(const uint8_t* p, size_t size) {
        if (size < 40) return Fail("stream format too short");
        uint32_t headerSize = Le32(p);
        int32_t w = int32_t(Le32(p + 4));
        int32_t h = int32_t(Le32(p + 8));
        bits = Le16(p + 14);
        uint32_t compression = Le32(p + 16);
        uint32_t colours = Le32(p + 32);
        if (compression != 0) return Fail("compressed frames are not supported");
        if (bits != 8 && bits != 24 && bits != 32) return Fail("unsupported pixel depth");
        // A negative height marks top-down rows.
        bottomUp = h > 0;
        if (h < 0) h = -h;
        if (w <= 0 || h <= 0 || w > kAviMaxSide || h > kAviMaxSide)
            return Fail("frame size out of range");
        width = w;
        height = h;
        if (bits == 8) {
            // A count of 0 or over 256 means a full table. Entries past the declared count stay
            // zero, so a pixel indexing them comes out fully transparent.
            if (colours == 0 || colours > 256) colours = 256;
            // The palette starts headerSize bytes in, so a header longer than 40 bytes is skipped
            // over. The room check is a subtraction, so nothing overflows.
            if (headerSize < 40 || headerSize > size || size - headerSize < colours * 4)
                return Fail("palette missing");
            const uint8_t* pal = p + headerSize;
            for (uint32_t i = 0; i < colours; ++i)
                palette[i] = 0xFF000000u | pal[i * 4 + 2] << 16 | pal[i * 4 + 1] << 8 | pal[i * 4];
        }
        haveFormat = true;
        return true;
    }

    bool ReadFrame(const uint8_t* p, size_t size) {
        if (!haveFormat) return Fail("frame before the stream format");
        if (clip.frames.size() >= kAviMaxFrames) return Fail("too many frames");
        // Rows are padded to a multiple of four bytes. Ten pixels at 24 bits take 30 bytes and are
        // stored as 32; at 8 bits, 10 bytes become 12.
        size_t stride = (size_t(width) * bits / 8 + 3) & ~size_t(3);
        // Bytes beyond the last row are ignored.
        if (size < stride * height) return Fail("frame data too short");
        std::vector<uint32_t> frame(size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            // For bottom-up data, output row 0 is read from the last stored row.
            const uint8_t* row = p + stride * (bottomUp ? height - 1 - y : y);
            uint32_t* out = frame.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                if (bits == 8) {
                    out[x] = palette[row[x]];
                } else {
                    const uint8_t* px = row + x * (bits / 8);
                    // The fourth byte of a 32-bit pixel is ignored, so this pixel is always
                    // opaque.
                    out[x] = 0xFF000000u | px[2] << 16 | px[1] << 8 | px[0];
                }
            }
        }
        clip.frames.push_back(std::move(frame));
        return true;
    }

    // Walks the chunks in [begin, end); lists are entered, frames collected.
    bool Walk(size_t begin, size_t end, int depth) {
        // Bounds the recursion for files that nest lists inside lists.
        if (depth > 8) return Fail("lists nested too deeply");
        size_t pos = begin;
        while (pos + 8 <= end) {
            const uint8_t* id = bytes.data() + pos;
            uint32_t size = Le32(id + 4);
            size_t body = pos + 8;
            // Compared against the room left rather than added to pos, so a huge size cannot wrap
            // around.
            if (size > end - body) return Fail("chunk runs past the end of the file");
            if (Is(id, "LIST")) {
                if (size < 4) return Fail("empty list");
                // A list body begins with a four-byte type, which is skipped.
                if (!Walk(body + 4, body + size, depth + 1)) return false;
            } else if (Is(id, "avih")) {
                // The main header's first field is the frame interval in microseconds.
                if (size >= 4) usPerFrame = Le32(bytes.data() + body);
            } else if (Is(id, "strf")) {
                // Only the first stream format is used; later ones are passed over.
                if (!haveFormat && !ReadFormat(bytes.data() + body, size)) return false;
            } else if ((id[2] == 'd' && (id[3] == 'b' || id[3] == 'c')) && id[0] == '0' &&
                       id[1] == '0') {
                if (!ReadFrame(bytes.data() + body, size)) return false;
            }
            // Bodies are padded to an even length. A 5-byte body is followed by one pad byte, so
            // the next chunk starts 14 bytes after this one.
            pos = body + size + (size & 1);
        }
        return true;
    }
};

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutId(std::vector<uint8_t>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

// Starts a chunk and returns where its size goes.
size_t Open(std::vector<uint8_t>& out, const char* id, const char* listType = nullptr) {
    PutId(out, id);
    size_t at = out.size();
    Put32(out, 0);
    if (listType) PutId(out, listType);
    return at;
}
void Close(std::vector<uint8_t>& out, size_t at) {
    // The size counts the bytes after the size field, including a list's type, but not the pad
    // byte added next.
    uint32_t size = uint32_t(out.size() - at - 4);
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(size >> (8 * i));
    // Closing inner chunks before outer ones puts each pad byte inside its parent's size.
    if (size & 1) out.push_back(0);
}

}  // namespace

std::optional<AviClip> AviClip::Parse(const std::vector<uint8_t>& bytes, std::string* error) {
    Reader reader{bytes};
    auto fail = [&](const std::string& why) -> std::optional<AviClip> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.size() < 12 || !Is(bytes.data(), "RIFF") || !Is(bytes.data() + 8, "AVI "))
        return fail("not an AVI file");
    // The RIFF size covers everything after the first 8 bytes. Clamping it to the buffer means a
    // short file is walked only as far as its bytes go.
    size_t end = std::min<size_t>(bytes.size(), size_t(Le32(bytes.data() + 4)) + 8);
    if (!reader.Walk(12, end, 0)) return fail(reader.error);
    // A file without data chunks is refused, so a parsed clip always has at least one frame.
    if (reader.clip.frames.empty()) return fail("the clip holds no frames");
    reader.clip.width = reader.width;
    reader.clip.height = reader.height;
    reader.clip.microSecPerFrame = reader.usPerFrame;
    return std::move(reader.clip);
}

std::optional<AviClip> AviClip::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the negative check catches.
    std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > kAviMaxFileBytes) {
        if (error) *error = "file too large";
        return std::nullopt;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return Parse(bytes, error);
}

std::vector<uint8_t> AviClip::Serialize() const {
    // The output is always 24-bit whatever the source depth, so alpha is dropped; a 10-pixel row
    // becomes 32 bytes.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t frameBytes = stride * uint32_t(height);
    // With this rate and the interval as scale, frames per second come out as rate divided by
    // scale: an interval of 40000 gives 25.
    const uint32_t rate = 1000000;
    std::vector<uint8_t> out;
    size_t riff = Open(out, "RIFF", "AVI ");
    size_t hdrl = Open(out, "LIST", "hdrl");
    size_t avih = Open(out, "avih");
    Put32(out, microSecPerFrame);
    Put32(out, 0);     // max bytes per second
    Put32(out, 0);     // padding granularity
    Put32(out, 0x10);  // has index
    Put32(out, uint32_t(frames.size()));
    Put32(out, 0);  // initial frames
    Put32(out, 1);  // streams
    Put32(out, frameBytes);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    Close(out, avih);
    size_t strl = Open(out, "LIST", "strl");
    size_t strh = Open(out, "strh");
    PutId(out, "vids");
    PutId(out, "DIB ");
    Put32(out, 0);                                        // flags
    Put16(out, 0);                                        // priority
    Put16(out, 0);                                        // language
    Put32(out, 0);                                        // initial frames
    // A zero interval would give readers a zero divisor, so 1 is written instead.
    Put32(out, microSecPerFrame ? microSecPerFrame : 1);  // scale
    Put32(out, rate);
    Put32(out, 0);  // start
    Put32(out, uint32_t(frames.size()));
    Put32(out, frameBytes);
    Put32(out, 0xFFFFFFFFu);  // quality
    Put32(out, 0);            // sample size
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint16_t(width));
    Put16(out, uint16_t(height));
    Close(out, strh);
    size_t strf = Open(out, "strf");
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));  // bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // uncompressed
    Put32(out, frameBytes);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    Close(out, strf);
    Close(out, strl);
    Close(out, hdrl);
    size_t movi = Open(out, "LIST", "movi");
    std::vector<uint32_t> offsets;
    for (const auto& frame : frames) {
        // Index offsets are measured from the movi list's type field, so the first frame, sitting
        // right after that four-byte type, gets offset 4.
        offsets.push_back(uint32_t(out.size() - movi - 4));
        size_t chunk = Open(out, "00db");
        // Rows go out bottom-up to match the positive height in the format. Each frame must hold
        // width times height pixels.
        for (int y = height - 1; y >= 0; --y) {
            const uint32_t* row = frame.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                // Pixel bytes are written blue, green, red.
                out.push_back(uint8_t(row[x]));
                out.push_back(uint8_t(row[x] >> 8));
                out.push_back(uint8_t(row[x] >> 16));
            }
            for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad)
                out.push_back(0);
        }
        Close(out, chunk);
    }
    Close(out, movi);
    size_t idx = Open(out, "idx1");
    for (uint32_t offset : offsets) {
        PutId(out, "00db");
        Put32(out, 0x10);  // key frame
        Put32(out, offset);
        Put32(out, frameBytes);
    }
    Close(out, idx);
    // The RIFF chunk is closed last, so its size covers every chunk written before it.
    Close(out, riff);
    return out;
}

bool AviClip::Save(const std::string& path) const {
    std::vector<uint8_t> bytes = Serialize();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // If the stream failed to open, the write fails too, and this returns false then as well.
    return bool(out.flush());
}

}  // namespace ZOZ
