#include "talvane/cli/options.h"

#include "talvane/cli/help_formatter.h"
#include "talvane/file_identity.h"
#include "talvane/numbers.h"
#include "talvane/request_command.h"
#include "talvane/version.h"
#include "talvane/wording.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace talvane::cli {

namespace {

// Run in this order in an empty folder, they all work: the first makes the map the others use.
constexpr std::string_view examples =
    "Examples:\n"
    "  A new map with a belt of 400 asteroid spheres, the same every time:\n"
    "    talvane-resgen-cli --band far --distribution belt --per-sphere 20 \\\n"
    "      --radius 1500 --count 400 --seed 2026 --output map.res\n"
    "  A second belt added to the map, kept 500 clear of every sphere in it:\n"
    "    talvane-resgen-cli --band far --distribution belt --per-sphere 20 \\\n"
    "      --radius 1500 --count 400 --min-gap 500 --append map.res \\\n"
    "      --preview belt.svg\n"
    "  A flat disc of dust clouds at Z 250 around a planet at 80000,-20000,0:\n"
    "    talvane-resgen-cli --kind dustcloud --band close --distribution dust \\\n"
    "      --per-sphere 5 --radius 800 --count 60 --flat 250 \\\n"
    "      --center 80000,-20000,0 --output c.res\n"
    "  Check a map, then picture it:\n"
    "    talvane-resgen-cli check map.res\n"
    "    talvane-resgen-cli map map.res --svg map.svg\n"
    "\n"
    "Bands (X and Y, then Z in 3D; each coordinate positive or negative, never 0):\n";
// The bands' table comes between, from the generator's own reach of each.
constexpr std::string_view shapesAndNumbers =
    "\n"
    "Shapes, instead of a band, around --center (whole-unit coordinates, uniform):\n"
    "  ball   in a ball: --shape ball --outer 6000\n"
    "  shell  between two spheres: --shape shell --inner 3000 --outer 9000\n"
    "  ring   a belt: --shape ring --inner 40000 --outer 60000 --thickness 2000\n"
    "  lane   a cylinder to --to: --shape lane --to 90000,0,0 --width 4000\n"
    "With --flat every sphere lies at that Z: a ball or shell becomes a disc or an\n"
    "annulus, a lane a strip of its width.\n"
    "\n"
    "Numbers are written with a point: 20, 1500, 0.5, 1e3. Lines go to standard\n"
    "output unless --output or --append is given. A file is only ever left as it\n"
    "was or replaced by the complete new one; links are followed. A FILE of -\n"
    "is standard input or output (./- is a file named -).";

// The file a name means. A name of - means the standard stream of its role, which counts only
// when it is a regular file: a pipe or a terminal holds no file that a run could replace.
std::optional<FileIdentity> identityOf(const std::string& name, int standardStream) {
    if (!isStandardStream(name)) {
        return FileIdentity::ofName(name);
    }
    struct stat status {};
    // A stream that cannot be examined or is no regular file has no identity, and same() then
    // matches it with nothing.
    if (::fstat(standardStream, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity::ofDescriptor(standardStream);
}

bool same(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    // Two empty optionals would be equal under plain ==, so two pipes would count as one file.
    // Both sides must hold an identity before they are compared.
    return a && b && *a == *b;
}

// The picture in the place of the lines, or of standard output that the lines go to; `picture`
// becomes the file the picture replaces.
std::optional<std::string> previewProblem(const CheckedRequest& o,
                                          const std::optional<FileIdentity>& linesFile,
                                          std::optional<FileIdentity>& picture) {
    const std::optional<std::string>& lines = o.output ? o.output : o.append;
    const char* linesOption = o.output ? "--output" : "--append";
    // Lines and picture in one stream would make neither a resource file nor a picture.
    if (isStandardStream(*o.preview) && !lines) {
        return std::string("--preview - and the lines would both go to standard output: give "
                           "the lines a file with --output or --append, or the picture a "
                           "file of its own.");
    }
    picture = identityOf(*o.preview, STDOUT_FILENO);
    if (same(linesFile, picture) && isStandardStream(*o.preview)) {
        return "--preview - writes the picture to standard output, which goes to " + *lines +
               ", the " + linesOption + " file; the picture and the lines would share it.";
    }
    if (same(linesFile, picture)) {
        return std::string(linesOption) + " and --preview name the same file, " + *o.preview +
               "; the picture would replace the lines.";
    }
    if (!lines && FileIdentity::ofDescriptor(STDOUT_FILENO) == picture) {
        return "--preview names the file that standard output goes to, " + *o.preview +
               "; the picture would replace the lines.";
    }
    return std::nullopt;
}

// A --clear-of file that another role would replace, or named twice; the --append target among
// them is dropped.
std::optional<std::string> clearOfProblem(CheckedRequest& o,
                                          const std::optional<FileIdentity>& linesFile,
                                          const std::optional<FileIdentity>& picture) {
    // A shell's >> adds to the map as --append does; anything else sends the lines over it.
    struct stat out {};
    const bool lines = o.output || o.append;
    const bool outReplaces = !lines && ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
                             (::fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) == 0;
    std::vector<std::string> kept;
    std::vector<std::optional<FileIdentity>> seen;
    for (const std::string& name : o.clearOf) {
        const std::optional<FileIdentity> other = identityOf(name, STDIN_FILENO);
        if (same(linesFile, other) && o.append) {
            continue;
        }
        if (same(linesFile, other)) {
            return "--output and --clear-of name the same file, " + name +
                   "; the new lines would replace the map they keep clear of (--append adds them "
                   "to it).";
        }
        if (same(picture, other)) {
            return "--preview and --clear-of name the same file, " + name +
                   "; the picture would replace the map.";
        }
        if (outReplaces && same(FileIdentity::ofDescriptor(STDOUT_FILENO), other)) {
            return "--clear-of names the file that standard output goes to, " + name +
                   "; the new lines would replace the map they keep clear of (--append adds them "
                   "to it).";
        }
        // Standard input can be read only once, whatever it is.
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (same(seen[k], other) || (isStandardStream(name) && isStandardStream(kept[k]))) {
                return "--clear-of names the same file twice, " + kept[k] + " and " + name +
                       "; give each file once.";
            }
        }
        seen.push_back(other);
        kept.push_back(name);
    }
    o.clearOf = std::move(kept);
    return std::nullopt;
}

// One file in two roles, found by identity before anything is read or written: the picture or
// the lines would replace a file the run reads or writes. A --clear-of file that is the --append
// target is the map, kept clear of anyway: it is dropped, so that it is read once, under the
// lock the lines are added under.
std::optional<std::string> sameFileProblem(CheckedRequest& o) {
    const std::optional<std::string>& lines = o.output ? o.output : o.append;
    const std::optional<FileIdentity> linesFile =
        lines ? std::optional(FileIdentity::ofName(*lines)) : std::nullopt;
    std::optional<FileIdentity> picture;
    if (o.preview) {
        if (auto problem = previewProblem(o, linesFile, picture)) {
            return problem;
        }
    }
    return clearOfProblem(o, linesFile, picture);
}

} // namespace

namespace {

CLI::App* addCheckCommand(CLI::App& app, CheckOptions& check,
                          std::optional<std::string>& maxOverlaps) {
    auto* command = app.add_subcommand(
        "check", "check resource files: one finding a line, as FILE:LINE: error: ... or "
                 "warning: ..., then a summary of each file; exit 1 if a file has an error; "
                 "at most 100 overlapping pairs a file are listed, or as many as check "
                 "--max-overlaps N asks (0 for all of them)");
    // Takes the formatter the app has at this moment, so the app's own must be set before the
    // commands are added.
    command->formatter(app.get_formatter());
    command->footer("Example: talvane-resgen-cli check map.res c.res");
    command->add_option("FILE", check.files, "resource files to check; - reads standard input")
        ->required()
        ->type_name("FILE");
    // Stored as text in the caller's optional for checkProblem to read; without the option
    // check.maxOverlaps keeps its initial value.
    command
        ->add_option("--max-overlaps", maxOverlaps,
                     "list at most this many pairs of overlapping spheres a file, the first by "
                     "line (100 without it), or every pair with 0; the rest are counted")
        ->type_name("NUMBER");
    return command;
}

// Both arguments are required, so CLI11 itself refuses a run that lacks one, and mapProblem only
// sees runs that have both.
CLI::App* addMapCommand(CLI::App& app, MapOptions& map) {
    auto* command = app.add_subcommand(
        "map", "draw every sphere of a resource file into an SVG picture: a top view (X "
               "against Y) and a side view (X against Z)");
    command->formatter(app.get_formatter());
    command->footer("Example: talvane-resgen-cli map map.res --svg map.svg");
    command->add_option("FILE", map.file, "the resource file; - reads standard input")
        ->required()
        ->type_name("FILE");
    command->add_option("--svg", map.svg, "the picture to write; - writes standard output")
        ->required()
        ->type_name("FILE");
    return command;
}

std::optional<std::string> checkProblem(CheckOptions& check,
                                        const std::optional<std::string>& maxOverlaps) {
    if (std::ranges::count_if(check.files, isStandardStream) > 1) {
        return std::string("check names - more than once; standard input can be read only once.");
    }
    if (maxOverlaps) {
        const auto most = parseWholeNumber(*maxOverlaps);
        if (!most || *most > std::numeric_limits<std::size_t>::max()) {
            return "--max-overlaps must be a whole number from 0 to " +
                   std::to_string(std::numeric_limits<std::size_t>::max()) + ", not \"" +
                   *maxOverlaps + "\".";
        }
        check.maxOverlaps = static_cast<std::size_t>(*most);
    }
    return std::nullopt;
}

std::optional<std::string> mapProblem(const MapOptions& map) {
    if (map.svg.empty()) {
        return std::string("--svg needs a file name.");
    }
    // A - means standard output for the picture and standard input for the map, so "map - --svg -"
    // between two pipes is allowed: neither end has an identity.
    const auto picture = identityOf(map.svg, STDOUT_FILENO);
    const bool sameFile = same(identityOf(map.file, STDIN_FILENO), picture);
    // This happens when the shell sends standard output to the map itself, as in "map map.res
    // --svg - >> map.res". The option names no file then, so the message speaks of standard
    // output.
    if (sameFile && isStandardStream(map.svg)) {
        return std::string("--svg - writes the picture to standard output, which goes to the "
                           "resource file itself; the picture would replace the map.");
    }
    if (sameFile) {
        return "--svg names the resource file itself, " + map.svg +
               "; the picture would replace the map.";
    }
    return std::nullopt;
}

// The options a generation cannot do without, then the request read, with the files it names
// checked for one in two roles.
std::variant<CheckedRequest, std::string> generationOf(const Request& request) {
    for (const auto required : {&Request::perSphere, &Request::count, &Request::radius}) {
        if (!(request.*required)) {
            return std::string(nameOf(required, FrontEnd::CommandLine)) +
                   " is required\nRun with --help for more information.";
        }
    }
    return readRequest(request, FrontEnd::CommandLine, sameFileProblem);
}

// CLI11's own parse, with help and version written: the exit status when that is all the run
// does, or when CLI11 refuses the words.
std::optional<int> parsedByCLI11(CLI::App& app, int argc, char** argv, std::ostream& out,
                                 std::ostream& err) {
    // Help and version are all a run writes: a script must learn when they were not written.
    const auto written = [&out, &err](int status) {
        // Flushing now brings a failed write, such as one to a full disk, to light while the
        // status can still change. Otherwise it would show only after the status was chosen.
        if (!out.flush()) {
            err << failureText("standard output", "cannot be written", errno) << '\n';
            return fileError;
        }
        return status;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return written(app.exit(e, out, err));
    } catch (const CLI::CallForVersion& e) {
        return written(app.exit(e, out, err));
    } catch (const CLI::ParseError& e) {
        // exit writes CLI11's message; the code it returns is dropped, so that every refusal of
        // the words ends in the same usageError.
        app.exit(e, out, err);
        return usageError;
    }
    return std::nullopt;
}

} // namespace

std::variant<Command, int> parseCommandLine(int argc, char** argv) {
    // The form for a real run: help goes to standard output and messages to standard error.
    return parseCommandLine(argc, argv, std::cout, std::cerr);
}

std::variant<Command, int> parseCommandLine(int argc, char** argv, std::ostream& out,
                                            std::ostream& err) {
    CLI::App app{"Writes Talvane resource file lines that place spheres of asteroids or dust "
                 "clouds at random points, exactly as the Talvane Random Resource Generator "
                 "window does; checks resource files and draws maps.",
                 "talvane-resgen-cli"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("-V,--version", "talvane-resgen-cli " TALVANE_VERSION);
    // A script may add to a common set of options: the last of each counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.require_subcommand(0, 1);
    app.footer(std::string(examples) + bandTable() + std::string(shapesAndNumbers));

    Request request;
    addRequestOptions(app, request);
    CheckOptions check;
    std::optional<std::string> maxOverlaps;
    CLI::App* const checkCommand = addCheckCommand(app, check, maxOverlaps);
    MapOptions map;
    CLI::App* const mapCommand = addMapCommand(app, map);

    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    const CLI::App* const commands[] = {checkCommand, mapCommand};
    const auto refused = [&err](const std::string& problem) {
        err << problem << '\n';
        return usageError;
    };
    if (const auto problem = missingValue(app, commands, words)) {
        return refused(*problem);
    }
    if (const auto status = parsedByCLI11(app, argc, argv, out, err)) {
        return *status;
    }
    if (checkCommand->parsed()) {
        if (const auto problem = checkProblem(check, maxOverlaps)) {
            return refused(*problem);
        }
        return Command{check};
    }
    if (mapCommand->parsed()) {
        if (const auto problem = mapProblem(map)) {
            return refused(*problem);
        }
        return Command{map};
    }
    auto generation = generationOf(request);
    if (const auto* problem = std::get_if<std::string>(&generation)) {
        return refused(*problem);
    }
    return Command{std::get<CheckedRequest>(std::move(generation))};
}

} // namespace talvane::cli
