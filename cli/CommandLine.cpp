#include "cli/CommandLine.h"

#include <string_view>

const char kUsageText[] =
    "usage: korvex-cli [-p|--pictures] [-s|--sound] [-o DIR|--output DIR] [-q|--quiet] MOVIE...\n"
    "       korvex-cli -h|--help\n"
    "       korvex-cli --version\n";

const char kHelpText[] =
    "usage: korvex-cli [-p|--pictures] [-s|--sound] [-o DIR|--output DIR] [-q|--quiet] MOVIE...\n"
    "       korvex-cli -h|--help\n"
    "       korvex-cli --version\n"
    "\n"
    "Takes apart the QuickTime movies (.mov) of the OLYMPUS FE-150 camera: every\n"
    "JPEG frame becomes a picture file, and the 8-bit sound between the frames is\n"
    "collected into one raw sound file per movie. Outputs go beside each movie\n"
    "under the first free names (clip.jpg, clip_1.jpg, ... and clip.raw, or\n"
    "clip_1.raw when that is taken); no existing file is ever touched.\n"
    "\n"
    "  -p, --pictures    extract the pictures\n"
    "  -s, --sound       extract the sound (with neither -p nor -s: both)\n"
    "  -o, --output DIR  write into DIR, which must exist, for every movie\n"
    "  -q, --quiet       no progress line on a terminal\n"
    "  -h, --help        show this help\n"
    "      --version     show the version\n"
    "\n"
    "After each movie, one line on standard output, its fields split by tabs:\n"
    "  clip.mov <TAB> 12 pictures <TAB> clip.raw <TAB> 48000 bytes\n"
    "  clip.mov <TAB> 12 pictures <TAB> no sound asked\n"
    "Errors go to standard error, each after the movie's path; the next movie\n"
    "is still done.\n"
    "\n"
    "Exit status: 0 when every movie was done, 1 when any was refused or failed\n"
    "or an output could not be created, 2 for a usage error.\n";

namespace {

CommandLine UsageError(std::string problem) {
    CommandLine line;
    line.Do = CommandLine::Action::UsageError;
    line.Problem = std::move(problem);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool pictures = false;
    bool sound = false;
    bool outputGiven = false;
    bool optionsEnded = false;

    // Takes DIR for -o; false when it was given before or is empty.
    auto setOutput = [&](const std::string& folder, std::string& problem) {
        if (outputGiven) {
            problem = "-o/--output given more than once";
            return false;
        }
        if (folder.empty()) {
            problem = "-o/--output needs a folder";
            return false;
        }
        outputGiven = true;
        line.OutputFolder = folder;
        return true;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string problem;
        if (argument.empty()) {
            // Most likely an unset variable in a script; no file has that name.
            return UsageError("empty movie name");
        }
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.Movies.push_back(argument); // "-" alone is a file name too
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.rfind("--", 0) == 0) {
            const auto equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            const bool hasValue = equals != std::string::npos;
            if (name == "--output") {
                if (!hasValue && i + 1 >= arguments.size()) {
                    return UsageError("--output needs a folder");
                }
                const std::string folder = hasValue ? argument.substr(equals + 1) : arguments[++i];
                if (!setOutput(folder, problem)) {
                    return UsageError(problem);
                }
                continue;
            }
            if (name != "--pictures" && name != "--sound" && name != "--quiet" &&
                name != "--help" && name != "--version") {
                return UsageError("unknown option " + name);
            }
            if (hasValue) {
                return UsageError(name + " takes no value");
            }
            if (name == "--help") {
                line.Do = CommandLine::Action::Help;
                return line;
            }
            if (name == "--version") {
                line.Do = CommandLine::Action::Version;
                return line;
            }
            pictures |= name == "--pictures";
            sound |= name == "--sound";
            line.Quiet |= name == "--quiet";
        } else {
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const char letter = argument[k];
                if (letter == 'o') {
                    // The rest of the bundle is DIR, or else the next argument.
                    std::string folder;
                    if (k + 1 < argument.size()) {
                        folder = argument.substr(k + 1);
                    } else if (i + 1 < arguments.size()) {
                        folder = arguments[++i];
                    } else {
                        return UsageError("-o needs a folder");
                    }
                    if (!setOutput(folder, problem)) {
                        return UsageError(problem);
                    }
                    break;
                }
                switch (letter) {
                case 'p':
                    pictures = true;
                    break;
                case 's':
                    sound = true;
                    break;
                case 'q':
                    line.Quiet = true;
                    break;
                case 'h':
                    line.Do = CommandLine::Action::Help;
                    return line;
                default:
                    return UsageError(std::string("unknown option -") + letter);
                }
            }
        }
    }

    if (line.Movies.empty()) {
        return UsageError("no movie given");
    }
    const bool both = !pictures && !sound;
    line.Options.GetPictures = pictures || both ? 1 : 0;
    line.Options.GetSound = sound || both ? 1 : 0;
    return line;
}
