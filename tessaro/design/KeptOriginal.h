// The stitch file a first load compiles in place is kept, byte for byte, in
// the folder tessaro-originals beside it, under its own name, so other
// embroidery programs can still open it. A file in such a folder is a kept
// original: tessaro never compiles it in place nor keeps it again.
#pragma once

#include "design/DesignResult.h"

#include <string>

inline constexpr const char* KEPT_ORIGINALS_FOLDER = "tessaro-originals";

// `path` lies in a folder named tessaro-originals.
bool IsKeptOriginal(const std::string& path);
// The design a kept original was kept from: the same name one folder up.
std::string DesignOfKeptOriginal(const std::string& keptPath);

// What the operator is told when a stitch file has been compiled in place:
// the first time in a folder a box names the folder and where its originals
// go; afterwards the status bar names the kept file.
std::string KeptOriginalFolderNotice(const std::string& folder);
std::string KeptOriginalStatusText(const std::string& stitchPath, const std::string& keptPath);

// Keeps the bytes of `sourceFd`, the stitch file `designPath`, as
// tessaro-originals/<name> beside it (created when missing). When that name
// holds the same bytes already, nothing is written; when it holds other
// bytes, the next free "<stem> (2).<ext>", "(3)" ... is used. The kept file
// has the stitch file's permissions and times. `keptPath` says where.
DesignResult KeepOriginal(int sourceFd, const std::string& designPath, std::string& keptPath);
