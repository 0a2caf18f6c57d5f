// The fixed numbers of the compound file layout shared by the reader and the
// writer (the published Compound File Binary format).
#pragma once

#include <cstdint>

namespace spreadsheet::CompoundFormat {

inline constexpr std::uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

inline constexpr std::uint32_t HeaderSize = 512;       // used bytes of the header sector
inline constexpr std::uint32_t HeaderDifatCount = 109; // FAT sector ids held by the header
inline constexpr std::uint32_t DirEntrySize = 128;
inline constexpr std::uint32_t MiniSectorSize = 64;
// Streams shorter than this live in the mini stream; the format fixes it.
inline constexpr std::uint32_t MiniStreamCutoff = 4096;
inline constexpr std::uint32_t NameBytes = 64; // 31 UTF-16 units and the terminator

// Reserved sector ids.
inline constexpr std::uint32_t MaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t DifatSector = 0xFFFFFFFC; // FAT mark of a DIFAT sector
inline constexpr std::uint32_t FatSector = 0xFFFFFFFD;   // FAT mark of a FAT sector
inline constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
inline constexpr std::uint32_t NoStream = 0xFFFFFFFF; // no sibling or child

// Header field offsets.
inline constexpr std::uint32_t OffMinorVersion = 24;
inline constexpr std::uint32_t OffMajorVersion = 26;
inline constexpr std::uint32_t OffByteOrder = 28;
inline constexpr std::uint32_t OffSectorShift = 30;
inline constexpr std::uint32_t OffMiniSectorShift = 32;
inline constexpr std::uint32_t OffDirSectorCount = 40;
inline constexpr std::uint32_t OffFatSectorCount = 44;
inline constexpr std::uint32_t OffDirStart = 48;
inline constexpr std::uint32_t OffMiniCutoff = 56;
inline constexpr std::uint32_t OffMiniFatStart = 60;
inline constexpr std::uint32_t OffMiniFatCount = 64;
inline constexpr std::uint32_t OffDifatStart = 68;
inline constexpr std::uint32_t OffDifatCount = 72;
inline constexpr std::uint32_t OffDifat = 76;

// Directory entry field offsets.
inline constexpr std::uint32_t OffNameLength = 64;
inline constexpr std::uint32_t OffType = 66;
inline constexpr std::uint32_t OffColor = 67;
inline constexpr std::uint32_t OffLeft = 68;
inline constexpr std::uint32_t OffRight = 72;
inline constexpr std::uint32_t OffChild = 76;
inline constexpr std::uint32_t OffClassId = 80; // 16 bytes; storages and the root only
inline constexpr std::uint32_t ClassIdSize = 16;
inline constexpr std::uint32_t OffStart = 116;
inline constexpr std::uint32_t OffSize = 120;

} // namespace spreadsheet::CompoundFormat
