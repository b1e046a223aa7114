/*
 * Builds the list of lines from directory entries, links and sysfs attributes, without opening a
 * tty. ListSerialLines runs one pass per kind of line, and each appends its entries to the same
 * vector. The by-id pass must come first, because it fills the set of kernel names by which the
 * two later USB passes skip devices already listed. Built-in ports are judged by their sysfs type
 * and clock, with DescribeRateMismatch supplying the warning. Folders that are missing or cannot
 * be read shorten the list or leave a description general; they are not reported.
 */
#include "platform/serial/SerialLines.h"

#include "platform/serial/SerialDiagnosis.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// How far up from a tty's device folder the USB device with its product
// strings lies (port -> interface -> device, with room for a hub level).
constexpr int USB_PRODUCT_SEARCH_DEPTH = 4;

// UART types as the serial core numbers them (sysfs "type"); others are
// shown by number.
struct UartTypeName {
    int type;
    const char* name;
};
// AddUarts searches this by number: type 4 is shown as "16550A", while a type without a row, such
// as 14, is shown as "type 14".
constexpr UartTypeName UART_TYPE_NAMES[] = {
    {1, "8250"},   {2, "16450"},   {3, "16550"}, {4, "16550A"},   {5, "Cirrus"},
    {6, "16650"},  {7, "16650V2"}, {8, "16750"}, {9, "Startech"}, {10, "16C950"},
    {11, "16654"}, {12, "16850"},  {13, "RSA"},
};

// A file that cannot be opened gives the same empty string as an empty one. Trailing white space
// is cut; the cast is needed because isspace is undefined for negative char values.
std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// Base 0 lets strtoll accept "0x" hexadecimal and leading-zero octal besides decimal. The whole
// text must be a number: "4x" returns false although `value` has already become 4, so callers must
// test the result before using it.
bool ReadNumber(const fs::path& file, long long& value) {
    const std::string text = ReadFirstLine(file);
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// "ttyUSB10" < "ttyUSB2" as text; by number they go 2, 10.
bool KernelNameLess(const std::string& a, const std::string& b) {
    // Splits "ttyUSB10" into ("ttyUSB", 10). A name without final digits gets -1 and so sorts
    // before the same name with 0.
    const auto split = [](const std::string& name) {
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        const long number = digits < name.size() ? std::stol(name.substr(digits)) : -1;
        return std::make_pair(name.substr(0, digits), number);
    };
    // Pairs compare by prefix first and by number only when the prefixes are equal.
    return split(a) < split(b);
}

fs::path TtyClassFolder(const SerialLineRoots& roots, const std::string& kernelName) {
    return roots.sys / "class" / "tty" / kernelName;
}

// Maker, product and serial number of the USB device behind a tty.
std::string UsbDescription(const SerialLineRoots& roots, const std::string& kernelName) {
    std::error_code error;
    // "device" is a link; its real path is needed because the parents of the link itself lead up
    // the class folder, not to the USB device. A tty without it has no description here, and the
    // callers put in their own.
    fs::path folder = fs::canonical(TtyClassFolder(roots, kernelName) / "device", error);
    if (error)
        return {};
    // Looks at the starting folder and up to four above it. From ".../1-2/1-2:1.0/ttyUSB0" the
    // strings are found two levels up, in "1-2".
    for (int level = 0; level <= USB_PRODUCT_SEARCH_DEPTH && !folder.empty(); ++level) {
        // The nearest folder with a product wins, so a hub higher up does not lend its name to the
        // adapter.
        if (fs::exists(folder / "product", error)) {
            std::string text = ReadFirstLine(folder / "manufacturer");
            const std::string product = ReadFirstLine(folder / "product");
            if (!product.empty())
                text += (text.empty() ? "" : " ") + product;
            const std::string serial = ReadFirstLine(folder / "serial");
            // Separators are added only after text that exists: "FTDI", "FT232R" and "A50285BI"
            // give "FTDI FT232R, serial A50285BI", and a serial number alone stands without the
            // comma.
            if (!serial.empty())
                text += (text.empty() ? "" : ", serial ") + serial;
            return text;
        }
        // The root folder is its own parent, so going on would look at it again.
        if (folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    return {};
}

// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI FT232R USB UART A50285BI".
std::string DescriptionFromById(std::string name) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (name.rfind("usb-", 0) == 0)
        name.erase(0, 4);
    // The last "-if" is taken, as a product name may itself contain one.
    if (const size_t interface = name.rfind("-if"); interface != std::string::npos)
        name.erase(interface);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::vector<std::string> DeviceNames(const SerialLineRoots& roots, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    // The error-code forms do not throw: a folder that cannot be read ends the loop, and the names
    // found so far are kept.
    for (fs::directory_iterator it(roots.dev, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the prefix, because all_of is true for an empty rest and
        // would let a bare "ttyS" through. "ttyS0" passes, "ttySAC0" does not.
        if (name.size() > prefix.size() && name.rfind(prefix, 0) == 0 &&
            std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            names.push_back(name);
    }
    // Directory entries come in no particular order.
    std::sort(names.begin(), names.end(), KernelNameLess);
    return names;
}

// Collects into a vector of its own, so that the sort touches this group and not what `lines`
// already holds.
void AddUsbById(const SerialLineRoots& roots, std::vector<SerialLineEntry>& lines,
                std::set<std::string>& covered) {
    std::vector<SerialLineEntry> found;
    std::error_code error;
    for (fs::directory_iterator it(roots.dev / "serial" / "by-id", error), end; !error && it != end;
         it.increment(error)) {
        // A separate error code, since a dangling link must skip one entry; stored in `error` it
        // would end the loop.
        std::error_code resolveError;
        const fs::path target = fs::canonical(it->path(), resolveError);
        if (resolveError)
            continue; // a link whose device has gone
        SerialLineEntry entry;
        // The path stays the link, which keeps its name when the adapter gets another ttyUSB
        // number; the kernel name comes from the link's target.
        entry.path = it->path().string();
        entry.kernelName = target.filename().string();
        entry.kind = SerialLineKind::UsbById;
        entry.description = UsbDescription(roots, entry.kernelName);
        if (entry.description.empty())
            entry.description = DescriptionFromById(it->path().filename().string());
        // Must come before the entry is moved from. Two links to one device are both listed, while
        // the set holds its name once.
        covered.insert(entry.kernelName);
        found.push_back(std::move(entry));
    }
    std::sort(found.begin(), found.end(),
              [](const SerialLineEntry& a, const SerialLineEntry& b) { return a.path < b.path; });
    lines.insert(lines.end(), found.begin(), found.end());
}

void AddUsb(const SerialLineRoots& roots, const std::string& prefix, SerialLineKind kind,
            std::vector<SerialLineEntry>& lines, const std::set<std::string>& covered) {
    for (const std::string& name : DeviceNames(roots, prefix)) {
        // Already listed under its by-id link; a second entry would offer the same device twice.
        if (covered.count(name) != 0)
            continue;
        SerialLineEntry entry;
        entry.path = (roots.dev / name).string();
        entry.kernelName = name;
        entry.kind = kind;
        entry.description = UsbDescription(roots, name);
        if (entry.description.empty())
            entry.description = kind == SerialLineKind::UsbModem ? "USB modem-class serial line"
                                                                 : "USB serial adapter";
        lines.push_back(std::move(entry));
    }
}

// Built-in ports: the kernel makes ttyS nodes for every possible port; only
// those whose sysfs "type" is not 0 (unknown) have a UART behind them.
void AddUarts(const SerialLineRoots& roots, uint32_t baudRate,
              std::vector<SerialLineEntry>& lines) {
    for (const std::string& name : DeviceNames(roots, "ttyS")) {
        const fs::path folder = TtyClassFolder(roots, name);
        long long type = 0;
        // A missing or unreadable type is treated like type 0: no evidence of a UART, so no entry.
        if (!ReadNumber(folder / "type", type) || type == 0)
            continue;
        SerialLineEntry entry;
        entry.path = (roots.dev / name).string();
        entry.kernelName = name;
        entry.kind = SerialLineKind::Uart;
        std::string typeName = "type " + std::to_string(type);
        for (const UartTypeName& known : UART_TYPE_NAMES)
            if (known.type == type)
                typeName = known.name;
        entry.description = "built-in serial port, UART " + typeName;
        long long clock = 0;
        // Without a usable clock the port is still listed, just without a warning. A clock of
        // 1843200 gives baud_base 115200, which for a `baudRate` of 250000 leads to a warning.
        if (ReadNumber(folder / "uartclk", clock) && clock > 0) {
            // The UART divides its clock by 16 to make baud_base.
            const uint32_t baudBase = static_cast<uint32_t>(clock / 16);
            if (auto warning = DescribeRateMismatch(entry.path, baudRate, baudBase))
                entry.warning = *warning;
        }
        lines.push_back(std::move(entry));
    }
}

} // namespace

// Reads for example "ttyUSB0: USB serial adapter". The warning is cut to a short phrase here; its
// full text stays in `warning`.
std::string SerialLineEntry::label() const {
    std::string text = kernelName;
    if (!description.empty())
        text += ": " + description;
    if (kind == SerialLineKind::UsbById)
        text += " (by-id)";
    if (!warning.empty())
        text += " - cannot make the machine's rate";
    return text;
}

std::vector<SerialLineEntry> ListSerialLines(uint32_t baudRate, const SerialLineRoots& roots) {
    std::vector<SerialLineEntry> lines;
    std::set<std::string> covered;
    // Fills `covered`, which the next two calls read.
    AddUsbById(roots, lines, covered);
    AddUsb(roots, "ttyUSB", SerialLineKind::UsbSerial, lines, covered);
    AddUsb(roots, "ttyACM", SerialLineKind::UsbModem, lines, covered);
    AddUarts(roots, baudRate, lines);
    return lines;
}

} // namespace platform
