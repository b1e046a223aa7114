// Whole-file compression of the configuration: one zlib stream (RFC 1950)
// at zlib's default level. Paths are the program's own (Unix) file paths.
//
// The source is read and converted completely before the destination is
// touched; the destination is then written to a temporary file beside it
// and renamed over it, so a failure never leaves a damaged or empty
// destination. Errors throw ECleanError naming the file and the cause.
#pragma once

#include "platform/CleanError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

//
// With aKeptAs, a destination that exists is first kept as its name with
// ".bak" (replacing an older one); aKeptAs receives that name, or nothing
// when no file was replaced. Without a backup nothing is overwritten.
void CompressFile(const std::wstring& aSource, const std::wstring& aDest,
                  std::optional<std::wstring>* aKeptAs = nullptr);
void DecompressFile(const std::wstring& aSource, const std::wstring& aDest,
                    std::optional<std::wstring>* aKeptAs = nullptr);
// What DecompressFile would write, with the same errors, and nothing written.
std::vector<std::uint8_t> DecompressFileToMemory(const std::wstring& aSource);

// The conversions themselves; `where` names the data in error messages.
std::vector<std::uint8_t> CompressBytes(std::string_view aData);
// Exactly one zlib stream, nothing after it; output at most ZIP_MAX_INFLATED.
std::vector<std::uint8_t> DecompressBytes(std::string_view aData, const std::wstring& aWhere);
inline constexpr std::size_t ZIP_MAX_INFLATED = std::size_t{256} << 20;
