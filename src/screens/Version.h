#pragma once

// The program's version, from the project's version in the build.
namespace ZOZ {
inline constexpr int kProgramVersionMajor = ZOZ_VERSION_MAJOR;
inline constexpr int kProgramVersionMinor = ZOZ_VERSION_MINOR;
}  // namespace ZOZ
