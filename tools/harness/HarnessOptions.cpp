/*
 * Turns the argument list into a HarnessOptions, whose action tells the caller to run, print help
 * or the version, or report a refusal. Arguments are read left to right. Rules that span several
 * arguments, such as the required folder and pictures that need a design, are checked after the
 * loop. The table of known pictures drives the name check, the default set, the final order and
 * the usage text.
 */
#include "harness/HarnessOptions.h"

#include <algorithm>

namespace {

// Starts from fresh options, so nothing parsed before the error reaches the caller.
HarnessOptions Refuse(std::string error) {
    HarnessOptions options;
    options.action = HarnessOptions::Action::Refused;
    options.error = std::move(error);
    return options;
}

// "--name VALUE" or "--name=VALUE"; false when `argument` is another option.
// An empty or missing value leaves `error` set.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
               std::string& value, std::string& error) {
    const std::string& argument = arguments[i];
    const std::string option = "--" + name;
    if (argument == option) {
        // Still returns true, because the option was recognised. False would make the caller go on
        // and call it unknown.
        if (i + 1 == arguments.size()) {
            error = "option '" + option + "' requires a value";
            return true;
        }
        // Advances the caller's index past the value, so the loop does not read it again as a
        // picture name.
        value = arguments[++i];
    } else if (argument.starts_with(option + "=")) {
        // Skips the option and its equals sign: "--folder=out" has an option of 8 characters, so
        // the value starts at 9.
        value = argument.substr(option.size() + 1);
    } else {
        return false;
    }
    if (value.empty())
        error = "option '" + option + "' requires a value";
    return true;
}

// The result points into `known` and is valid as long as that vector is unchanged. Its address
// also gives the picture's place in the table, which the sort below uses.
const PictureName* Find(const std::vector<PictureName>& known, const std::string& name) {
    const auto found = std::find_if(known.begin(), known.end(), [&](const PictureName& picture) {
        return picture.name == name;
    });
    return found == known.end() ? nullptr : &*found;
}

} // namespace

HarnessOptions ParseHarnessOptions(const std::vector<std::string>& arguments,
                                   const std::vector<PictureName>& known) {
    HarnessOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string error;
        // Returns at once, so help needs no --folder and later arguments go unread, but an error
        // further left has already been refused.
        if (argument == "--help" || argument == "-h") {
            options.action = HarnessOptions::Action::Help;
            return options;
        }
        if (argument == "--version") {
            options.action = HarnessOptions::Action::Version;
            return options;
        }
        // The chain stops at the first option that matches. A repeated option overwrites its
        // earlier value.
        if (TakeValue(arguments, i, "folder", options.folder, error) ||
            TakeValue(arguments, i, "design", options.design, error) ||
            TakeValue(arguments, i, "port", options.portDevice, error)) {
            if (!error.empty())
                return Refuse(error);
            continue;
        }
        // A lone "-" is not treated as an option and is looked up as a picture name.
        if (argument.size() > 1 && argument[0] == '-')
            return Refuse("unknown option '" + argument + "'");
        const PictureName* picture = Find(known, argument);
        if (picture == nullptr)
            return Refuse("no picture is called '" + argument + "'");
        // A picture named twice is taken once.
        if (std::find(options.pictures.begin(), options.pictures.end(), argument) ==
            options.pictures.end())
            options.pictures.push_back(argument);
    }
    if (options.folder.empty())
        return Refuse("--folder DIR is required: the folder the pictures go to");
    // Find cannot return null here, since every name in the list was looked up when it was read.
    for (const std::string& name : options.pictures)
        if (Find(known, name)->needsDesign && options.design.empty())
            return Refuse("the picture '" + name + "' needs --design FILE");
    if (options.pictures.empty()) {
        // Without --design, the default set quietly leaves out the pictures that need one, while
        // naming such a picture is refused above.
        for (const PictureName& picture : known)
            if (picture.inDefaultSet && (!picture.needsDesign || !options.design.empty()))
                options.pictures.push_back(picture.name);
    }
    // The table's order, whatever the command line's: the start-up pictures
    // must come before a design is drawn into the view.
    std::stable_sort(options.pictures.begin(), options.pictures.end(),
                     [&](const std::string& a, const std::string& b) {
                         // Both pointers lie in the same vector, so the lower address is the
                         // earlier table entry.
                         return Find(known, a) < Find(known, b);
                     });
    return options;
}

std::string HarnessUsageText(const std::vector<PictureName>& known) {
    std::string text =
        "usage: tessaro-harness --folder DIR [--design FILE] [--port DEVICE] [PICTURE...]\n"
        "       tessaro-harness --help | --version\n"
        "Starts the operator program, drives it through its own commands and dialogs\n"
        "and saves pictures of it as DIR/PICTURE.png, then closes it. It keeps its\n"
        "settings in a folder of its own and loads a copy of the design, so no file\n"
        "of the user changes. Run it on a display (xvfb-run -a).\n"
        "  --folder DIR   where the pictures go (made when missing)\n"
        "  --design FILE  the design the scripted session loads, previews and sends\n"
        "  --port DEVICE  the machine's serial line (the emulator's pseudo-terminal)\n"
        "Pictures, always taken in this order (with none named: all but those marked *;\n"
        "those marked + need --design):\n";
    for (const PictureName& picture : known) {
        std::string name = picture.name;
        if (!picture.inDefaultSet)
            name += " *";
        else if (picture.needsDesign)
            name += " +";
        // Pads the name to 29 columns, and a name of 29 or more still gets one space before its
        // description.
        name.resize(std::max<std::size_t>(name.size() + 1, 29), ' ');
        text += "  " + name + picture.description + "\n";
    }
    text += "Exit status: 0 when every picture was taken, 1 when one was not, 2 for a\n"
            "command line it cannot take.\n";
    return text;
}
