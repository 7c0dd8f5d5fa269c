/*
 * Turns the program's arguments into one CommandLine, or into a request for help, the version or a
 * usage error with its reason. The arguments pass through stages, and the first stage to find a
 * problem ends the work: a look at the raw arguments for what the parser would misread, the CLI11
 * parse, the sorting of leftovers into movies, and the check of options against each other. Only
 * then are the defaults filled in. The option objects belong to the parser, so the later stages
 * run while it is still alive. The usage and help texts stand here too, sharing one synopsis.
 */
#include "cli/CommandLine.h"

#include "engine/WavRate.h"
#include "jobs/RateBounds.h"

#include <CLI/CLI.hpp>

#include <algorithm>

// A macro and not a constant, because only string literals join at compile time, and the help text
// is the synopsis with more literals behind it.
#define KORVEX_CLI_SYNOPSIS                                                                        \
    "usage: korvex-cli [-p|--pictures] [-s|--sound] [-w|--wav] [--rate HZ]\n"                      \
    "                  [-r|--recursive] [-o DIR|--output DIR] [-q|--quiet] MOVIE...\n"             \
    "       korvex-cli --repair [--like GOOD.mov] [--fps N] [--rate HZ]\n"                         \
    "                  [-r|--recursive] [-o DIR|--output DIR] [-q|--quiet] MOVIE...\n"             \
    "       korvex-cli -h|--help\n"                                                                \
    "       korvex-cli --version\n"

const char kUsageText[] = KORVEX_CLI_SYNOPSIS;

// The limits here are plain text (1 to 1000000 for --rate, 65535 with --repair, 1 to 1000 for
// --fps), so a change to the constants or checks behind them has to be repeated in these lines.
const char kHelpText[] = KORVEX_CLI_SYNOPSIS
    "\n"
    "Takes apart the QuickTime movies (.mov) of the OLYMPUS FE-150 camera: every\n"
    "JPEG frame becomes a picture file, and the 8-bit sound between the frames is\n"
    "collected into one sound file per movie: raw samples, or with -w a WAV file\n"
    "that any player plays. Outputs go beside each movie under the first free\n"
    "names (clip.jpg, clip_1.jpg, ... and clip.raw or clip.wav, or clip_1.raw\n"
    "when that is taken); no existing file is ever touched.\n"
    "\n"
    "A MOVIE that is a folder stands for every file in it whose name ends in\n"
    ".mov, in any case, in name order; with -r also for those in all its\n"
    "subfolders, depth first in name order (links to folders, folders whose\n"
    "names begin with a dot, $RECYCLE.BIN, System Volume Information and, on\n"
    "Windows, hidden and system folders are not entered; files whose names\n"
    "begin with ._ are passed over; a subfolder that cannot be read is\n"
    "reported). With -r and -o DIR the outputs of card/DCIM/100OLYMP/clip.mov\n"
    "go into DIR/DCIM/100OLYMP/; movies of one name that would share a folder\n"
    "go into subfolders named after their own folders. On\n"
    "Windows, * and ? in the last part of a MOVIE are expanded as Windows tools\n"
    "do (files only, in name order), unless a file has that very name.\n"
    "\n"
    "  -p, --pictures    extract the pictures\n"
    "  -s, --sound       extract the sound (with neither -p nor -s: both)\n"
    "  -w, --wav         write the sound as a WAV file (8-bit unsigned mono PCM)\n"
    "                    at the rate in the movie's own description\n"
    "      --rate HZ     the WAV file's rate instead, 1 to 1000000, for a movie\n"
    "                    whose description is lost or damaged; implies -w\n"
    "      --repair      write a playable copy of each movie instead (see below)\n"
    "      --like GOOD.mov  with --repair: take the rates of this healthy movie,\n"
    "                    before the movie's own description; its frames must be\n"
    "                    of the movie's size, else the repair is refused\n"
    "      --fps N       with --repair: N frames a second, 1 to 1000\n"
    "  -r, --recursive   a folder stands for the movies in its subfolders too\n"
    "  -o, --output DIR  write into DIR (made when missing) for every movie\n"
    "  -q, --quiet       no progress line on a terminal\n"
    "  -h, --help        show this help (on Windows /? too)\n"
    "      --version     show the program's name and version\n"
    "\n"
    "With -w, a movie whose description gives no usable rate (none, or sound\n"
    "that is not 8-bit unsigned mono) still has its sound written, raw as\n"
    "without -w; standard error says why, and --rate HZ makes it a WAV file.\n"
    "\n"
    "On a terminal, a line on standard error follows the movie being taken\n"
    "apart: which of how many, its name, the percent and the frames found, and\n"
    "in a batch the batch's percent and the time left.\n"
    "After each movie, one line on standard output, its fields split by tabs:\n"
    "  clip.mov <TAB> 12 pictures <TAB> clip.raw <TAB> 48000 bytes\n"
    "  clip.mov <TAB> 12 pictures <TAB> no sound asked\n"
    "The bytes are the sound's samples; a WAV file's header is not counted.\n"
    "Errors and warnings go to standard error, each after the path it concerns;\n"
    "the next movie is still done. A warning tells of a movie cut short, or of\n"
    "frames found that differ in number from those the movie's own description\n"
    "lists; the outputs stay as they were made.\n"
    "\n"
    "--repair gives back a movie that players and ffmpeg refuse (\"moov atom not\n"
    "found\") because the camera stopped while recording or its index is\n"
    "damaged, under any name (FILE0001.CHK from a disk check, clip.mov.part):\n"
    "clip.mov becomes clip_repaired.mov (or clip_repaired_1.mov, ..., never\n"
    "overwriting; the name up to its last dot, then _repaired.mov) with every\n"
    "whole JPEG frame and the sound between and behind them, and a fresh index;\n"
    "the bytes in front of the frames are kept when their atoms fill them (an\n"
    "old index as a \"free\" atom, which players pass over), else made anew.\n"
    "Bytes in the sound that only look like a frame's start stay sound; a frame\n"
    "cut off by the end of the file is left out. Where the camera's layout does\n"
    "not lead to the media data, it is found by its first whole frame; a disk\n"
    "check's padding of a file's last 32 KiB (another movie's bytes, which\n"
    "break the movie's rhythm of frames and sound) is left out. The new movie\n"
    "is read back as players read it before it is written: one that would not\n"
    "play is not written. A movie whose own index reads whole, and one whose\n"
    "name is a repaired one's, is left as it is (\"nothing to repair\", exit 0).\n"
    "The movie itself is never changed. With -r, the files a disk check saved\n"
    "(.CHK, .REC) are taken too. Each rate (frames, sound) comes from the first\n"
    "source that has it: --fps N and --rate HZ (at most 65535 here); --like\n"
    "GOOD.mov; the movie's own description, unless it lists fewer frames than\n"
    "were found; the nearest .mov or .CHK file in the same folder, by name,\n"
    "whose first frame has the same size. Standard error names a source other\n"
    "than the movie's own and the options, and says when --like, --fps or\n"
    "--rate differ from the movie's own description. When a rate is missing,\n"
    "nothing is written and standard error says what to give. For example:\n"
    "  korvex-cli --repair clip.mov\n"
    "  clip.mov <TAB> clip_repaired.mov <TAB> 120 frames <TAB> 15 fps <TAB> 8000 Hz\n"
    "  korvex-cli --repair -r /media/card\n"
    "  P1010001.MOV <TAB> nothing to repair <TAB> its index reads whole\n"
    "\n"
    "Ctrl-C (or Ctrl-Break; SIGINT or SIGTERM) stops the movie in hand at once:\n"
    "the pictures written stay, the one being written is removed, the sound file\n"
    "keeps what it holds (a WAV file with its sizes right), the movie's line\n"
    "ends with a last field \"interrupted\" and no further movie is started:\n"
    "  clip.mov <TAB> 5 pictures <TAB> clip.wav <TAB> 20000 bytes <TAB> interrupted\n"
    "With --repair, the stop is seen inside the search for frames too, and\n"
    "removes the repaired movie being written.\n"
    "A second one ends the program at once.\n"
    "\n"
    "Exit status: 0 when every movie was done, warnings or not; 1 when any was\n"
    "refused or failed, an output could not be created, a folder held no .mov\n"
    "file, a subfolder could not be read, a pattern matched nothing, -w found\n"
    "no rate, a movie could not be repaired or standard output could not be\n"
    "written; 2 for a usage error; 130 when interrupted.\n";

namespace {

// Starts from a fresh CommandLine, so a caller that gets help, the version or a usage error sees
// none of the options parsed before it.
CommandLine WithAction(CommandLine::Action action, std::string problem = {}) {
    CommandLine line;
    line.Do = action;
    line.Problem = std::move(problem);
    return line;
}

// The option that an argument left over by the parser names: a long one up
// to its "=", a short one by its first letter.
std::string OptionName(const std::string& argument) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (argument.rfind("--", 0) == 0) {
        // Without a "=" find gives npos and substr keeps the whole argument: "--foo=3" and "--foo"
        // both give "--foo".
        return argument.substr(0, argument.find('='));
    }
    // "-xyz" gives "-x".
    return argument.substr(0, 2);
}

// The options as the parser holds them, bound to the line's members.
struct ParsedOptions {
    // Kept apart from the line because "neither given" means both, which ParseCommandLine can work
    // out only after the whole parse.
    bool Pictures = false;
    bool Sound = false;
    // These point to objects that the CLI::App owns and are valid only as long as it lives. They
    // are kept for count(), which tells an option that was not given from one given with an empty
    // value, and shows repeats.
    CLI::Option* Rate = nullptr;
    CLI::Option* Like = nullptr;
    CLI::Option* Fps = nullptr;
    CLI::Option* Output = nullptr;
};

// The parser takes an empty value after "=" as none and the next argument
// as the value: "--output= card a.mov" would write into card. The problem
// of the first such argument before optionsEnd; empty when none.
std::string EmptyValueProblem(const std::vector<std::string>& arguments,
                              std::vector<std::string>::const_iterator optionsEnd) {
    // Holds the long options that take a value; a new one needs a row here, or its empty form
    // would swallow the next argument.
    const struct {
        const char* argument;
        const char* problem;
    } emptyValues[] = {
        {"--output=", "-o/--output needs a folder"},
        {"--rate=", "--rate needs a number"},
        {"--like=", "--like needs a movie"},
        {"--fps=", "--fps needs a number"},
    };
    for (const auto& empty : emptyValues) {
        // The whole argument has to match, so "--output=card" passes. The rows are tried in table
        // order: "--rate= --output=" is answered with the message about the folder.
        if (std::find(arguments.begin(), optionsEnd, empty.argument) != optionsEnd) {
            return empty.problem;
        }
    }
    return {};
}

// Declares every option of korvex-cli on app, bound to line and options.
void AddOptions(CLI::App& app, CommandLine& line, ParsedOptions& options) {
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string());
    // Unknown options and the movies are left over, in order, for
    // TakeMovies: the parser's own positional arguments would split "[a,b]".
    app.allow_extras();
    // A flag given plainly reaches this as "true". CLI11 would also accept "--wav=false" and the
    // like; any value other than "true" is turned into a usage error here.
    const auto noValue = [](const std::string& value) {
        if (value != "true") {
            throw CLI::ValidationError("takes no value");
        }
    };
    app.add_flag("-p,--pictures", options.Pictures)->each(noValue);
    app.add_flag("-s,--sound", options.Sound)->each(noValue);
    app.add_flag("-q,--quiet", line.Quiet)->each(noValue);
    app.add_flag("-r,--recursive", line.Recursive)->each(noValue);
    app.add_flag("-w,--wav", line.Wav)->each(noValue);
    // No description: CLI11 would add the range to "HZ" in its messages.
    options.Rate = app.add_option("--rate", line.Rate)
                       ->type_name("HZ")
                       ->check(CLI::Range(std::uint32_t{1}, kMostWavRate).description(""))
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--repair", line.Repair)->each(noValue);
    // TakeLast keeps the parser from raising its own error on a repeat. count() still counts every
    // use, so CombinationProblem refuses the repeat in this program's own words; the other options
    // with a value work the same way.
    options.Like = app.add_option("--like", line.Like)
                       ->type_name("GOOD.mov")
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The validator takes the text as typed: an empty answer from FpsTextProblem accepts it, any
    // other becomes the parser's error message.
    options.Fps = app.add_option("--fps", line.Fps)
                      ->type_name("N")
                      ->check(CLI::Validator(FpsTextProblem, ""))
                      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    options.Output = app.add_option("-o,--output", line.OutputFolder)
                         ->type_name("DIR")
                         ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// Takes the arguments the parser left over as movies into line: after "--"
// every one, before it every one that is no option. The problem of the first
// that cannot be taken; empty when all were.
std::string TakeMovies(const std::vector<std::string>& remaining, CommandLine& line) {
    // Only the first "--" is taken as the end of the options and dropped; a second one behind it
    // is stored as a movie name.
    bool optionsEnded = false;
    for (const std::string& argument : remaining) {
        if (argument.empty()) {
            // Most likely an unset variable in a script; no file has that name.
            return "empty movie name";
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // What begins with "-" and is still here matched no declared option. Behind "--" the
            // same text is a movie, so "-- -clip.mov" works.
            return "unknown option " + OptionName(argument);
        } else {
            line.Movies.push_back(argument); // "-" alone is a file name too
        }
    }
    return {};
}

// Why the options given do not go together; empty when they do.
std::string CombinationProblem(const CommandLine& line, const ParsedOptions& options) {
    // The checks run in order and only the first problem is told. Repeats come before the checks
    // of values, since the line holds just the last value of a repeated option.
    if (options.Output->count() > 1) {
        return "-o/--output given more than once";
    }
    // Catches an empty value given as an argument of its own, as in -o "", which EmptyValueProblem
    // does not look for.
    if (options.Output->count() == 1 && line.OutputFolder.empty()) {
        return "-o/--output needs a folder";
    }
    if (options.Rate->count() > 1) {
        return "--rate given more than once";
    }
    // --like and --fps mean something only to a repair, so both get the same two checks. --rate is
    // left out because it also serves the WAV file.
    for (const CLI::Option* option : {options.Like, options.Fps}) {
        if (option->count() > 1) {
            return option->get_name() + " given more than once";
        }
        if (option->count() == 1 && !line.Repair) {
            return option->get_name() + " goes with --repair";
        }
    }
    if (options.Like->count() == 1 && line.Like.empty()) {
        return "--like needs a movie";
    }
    // A repair writes a whole movie, so there is no choice of outputs to make. --rate is not
    // refused, as it gives the repaired movie's sound rate.
    if (line.Repair && (options.Pictures || options.Sound || line.Wav)) {
        return "--repair takes no -p, -s or -w";
    }
    // --rate counts as -w here. "-p --rate 8000" is refused, while "-p -s --rate 8000" and "--rate
    // 8000" alone pass, because both take the sound. A Rate of 0 means none was given, since the
    // parser accepts nothing below 1.
    if ((line.Wav || line.Rate != 0) && !line.Repair && options.Pictures && !options.Sound) {
        return "-w writes the sound as a WAV file; -p alone takes no sound (add -s)";
    }
    // The parser's range check knows only the WAV limit, so the repair's own limit is checked once
    // both options are known. By the limits in the help text, --rate 70000 is fine for a WAV file
    // but refused here.
    if (line.Repair && line.Rate > kMostRepairSoundRate) {
        return "--rate with --repair is at most " + std::to_string(kMostRepairSoundRate);
    }
    // Comes last, so that a mistake in the options is told before the lack of a movie.
    if (line.Movies.empty()) {
        return "no movie given";
    }
    return {};
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, CommandLineStyle style) {
    // This is the end of the arguments when there is no "--". The two searches below stop here, so
    // a name behind "--" is never read as an option.
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    if (style == CommandLineStyle::Windows) {
        // Answered before anything is parsed, so "/?" gives help even beside a faulty option. In
        // the other style it goes on as an ordinary argument.
        if (std::find(arguments.begin(), optionsEnd, "/?") != optionsEnd) {
            return WithAction(CommandLine::Action::Help);
        }
    }
    // Has to come before the parse: afterwards the next argument would already have been taken as
    // the value, with no trace of the empty one.
    if (std::string problem = EmptyValueProblem(arguments, optionsEnd); !problem.empty()) {
        return WithAction(CommandLine::Action::UsageError, std::move(problem));
    }

    // Declared before app because the parser keeps references to the members of both and writes
    // through them during parse.
    CommandLine line;
    ParsedOptions options;
    CLI::App app("korvex-cli");
    AddOptions(app, line, options);
    // CLI11's parse of a vector expects the last argument first and uses the vector up, hence a
    // reversed copy.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        // Help and version requests also arrive as exceptions. Their types derive from ParseError,
        // so they must be caught before it, or "--help" would end as a usage error.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return WithAction(CommandLine::Action::Help);
    } catch (const CLI::CallForVersion&) {
        return WithAction(CommandLine::Action::Version);
    } catch (const CLI::ParseError& error) {
        return WithAction(CommandLine::Action::UsageError, error.what());
    }
    std::string problem = TakeMovies(app.remaining(), line);
    // An unknown option or an empty movie name is told first; the combinations are checked only
    // when every leftover was taken as a movie.
    if (problem.empty()) {
        problem = CombinationProblem(line, options);
    }
    if (!problem.empty()) {
        return WithAction(CommandLine::Action::UsageError, std::move(problem));
    }
    // Neither -p nor -s asks for both: no flag gives 1 and 1, -p alone gives 1 and 0, and -p with
    // -s gives 1 and 1 again.
    const bool both = !options.Pictures && !options.Sound;
    line.Options.GetPictures = options.Pictures || both ? 1 : 0;
    line.Options.GetSound = options.Sound || both ? 1 : 0;
    // A rate alone turns the WAV file on, so "--rate 8000" acts as "-w --rate 8000". With --repair
    // the rate belongs to the new movie, and Wav stays false.
    line.Wav = !line.Repair && (line.Wav || line.Rate != 0);
    return line;
}
