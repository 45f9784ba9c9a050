#pragma once

// The animation clip of the download window: an uncompressed RIFF AVI
// (one video stream of 8-, 24- or 32-bit frames). Plain C++, so the
// build-time generator writes with the same code the window reads with.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZOZ {

struct AviClip {
    int width = 0;
    int height = 0;
    uint32_t microSecPerFrame = 0;
    // Top-down rows of 0xAARRGGBB pixels, one vector per frame.
    std::vector<std::vector<uint32_t>> frames;

    // Reads `path`; nothing (with the reason in `error`) when the file is
    // missing, truncated or not a clip of the kind above.
    static std::optional<AviClip> Load(const std::string& path, std::string* error = nullptr);
    static std::optional<AviClip> Parse(const std::vector<uint8_t>& bytes,
                                        std::string* error = nullptr);

    // The file bytes of this clip as 24-bit frames.
    std::vector<uint8_t> Serialize() const;
    bool Save(const std::string& path) const;
};

// Limits that keep a damaged or hostile file from taking the program down.
inline constexpr int kAviMaxSide = 2048;
inline constexpr size_t kAviMaxFrames = 1000;
inline constexpr size_t kAviMaxFileBytes = 64u << 20;

}  // namespace ZOZ
