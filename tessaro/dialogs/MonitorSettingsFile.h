// The monitor settings file: 512 zero bytes, then the monitor type as a
// signed 32-bit little-endian value written eight times (544 bytes). Only the
// first copy, at offset 512, is read. The caller chooses where the file lives.
#pragma once

#include <cstdint>
#include <filesystem>

inline constexpr std::size_t MONITOR_FILE_VALUE_OFFSET = 512;
inline constexpr std::size_t MONITOR_FILE_COPIES = 8;
inline constexpr std::size_t MONITOR_FILE_SIZE =
    MONITOR_FILE_VALUE_OFFSET + 4 * MONITOR_FILE_COPIES;

// Creates the file anew (old contents discarded) with the layout above.
// Returns false when it cannot be created or fully written.
bool WriteMonitorSettingsFile(const std::filesystem::path& path, std::int32_t monitorType);

// Opens the file for reading, creating it empty when it is missing (never
// truncating it), and reads up to 4 bytes at offset 512 into a value that
// starts at 0 (bytes not present stay 0). `monitorType` gets that value when
// it is below 3 (negative values included), else 0. Returns false when the
// file cannot be opened or created; `monitorType` is then 0.
bool ReadMonitorSettingsFile(const std::filesystem::path& path, std::int32_t& monitorType);
