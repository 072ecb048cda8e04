#include "talvane/cli/options.h"

#include "talvane/cli/help_formatter.h"
#include "talvane/file_identity.h"
#include "talvane/numbers.h"
#include "talvane/version.h"
#include "talvane/wording.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace talvane::cli {

namespace {

const std::map<std::string, ResourceKind> kinds{{"asteroid", ResourceKind::Asteroid},
                                                {"dustcloud", ResourceKind::DustCloud}};
const std::map<std::string, DistanceBand> bands{{"really-far", DistanceBand::ReallyFar},
                                                {"far", DistanceBand::Far},
                                                {"close", DistanceBand::Close},
                                                {"really-close", DistanceBand::ReallyClose}};
const std::map<std::string, ShapeKind> shapes{{"ball", ShapeKind::Ball},
                                              {"shell", ShapeKind::Shell},
                                              {"ring", ShapeKind::Ring},
                                              {"lane", ShapeKind::Lane}};

// Takes the names of a choice, and words a wrong one for map makers.
template <class Enum> CLI::Validator choiceOf(const std::map<std::string, Enum>& names) {
    return CLI::Validator(
        [&names](std::string& value) -> std::string {
            if (const auto found = names.find(value); found != names.end()) {
                value = std::to_string(static_cast<int>(found->second));
                return {};
            }
            // Earlier versions took each choice's number too; scripts may still pass one.
            for (const auto& [name, kind] : names) {
                if (value == std::to_string(static_cast<int>(kind))) {
                    return {};
                }
            }
            std::string list;
            std::size_t left = names.size();
            for (const auto& [name, kind] : names) {
                list += name + (--left == 0 ? "" : left == 1 ? " or " : ", ");
            }
            return "must be " + list + ", not \"" + value + "\"";
        },
        "");
}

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
    "Bands (X and Y, then Z in 3D; each coordinate positive or negative, never 0):\n"
    "  really-far     500 to 4,750,500     100 to 10,100\n"
    "  far             50 to   475,050      10 to  9,510\n"
    "  close           10 to     9,510      10 to  9,510\n"
    "  really-close    10 to     1,010      10 to  1,010\n"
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

// Only a whole number from 0 to 2^64 - 1: no sign, no wrapping round, no empty seed.
std::optional<std::uint64_t> parseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// CLI11 gives an option the word after it whatever that is: "--radius --count 5" would make
// "--count" the radius and leave the 5 over. No value starts with "--", so such a word, or
// none at all, means the option's value is missing.
std::optional<std::string> missingValue(const CLI::App& app,
                                        std::initializer_list<const CLI::App*> commands, int argc,
                                        char** argv) {
    const CLI::App* current = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") {
            break;
        }
        if (!word.starts_with("--")) {
            for (const CLI::App* command : commands) {
                if (current == &app && command->check_name(word)) {
                    current = command;
                }
            }
            continue;
        }
        if (word.find('=') != std::string::npos) {
            continue;
        }
        const CLI::Option* option = current->get_option_no_throw(word);
        if (option == nullptr || option->get_items_expected_min() == 0) {
            continue;
        }
        if (i + 1 == argc) {
            return word + " needs a value.";
        }
        const std::string value = argv[++i];
        if (value.starts_with("--")) {
            return word + " needs a value, but is followed by the option " + value + ".";
        }
    }
    return std::nullopt;
}

// Whether a text of numbers X,Y,Z holds one written beyond the largest double.
bool holdsTooLargeNumber(const std::string& text) {
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        const auto value = parseNumberOrInfinity(text.substr(start, comma - start));
        if (value && std::isinf(*value)) {
            return true;
        }
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

std::string largestNumber() {
    return numberText(std::numeric_limits<double>::max());
}

// What CLI11 reads before the checks it cannot make.
struct Raw {
    GenerateOptions generate;
    GeneratorInputs texts;
    std::optional<std::string> flatZ, seed, center, minGap;
    bool bandGiven = false;
    std::optional<ShapeKind> shape;
    ShapeTexts sizes;
};

// The options that give a shape's sizes.
const std::pair<const char*, std::optional<std::string> ShapeTexts::*> shapeOptions[] = {
    {"--inner", &ShapeTexts::inner},
    {"--outer", &ShapeTexts::outer},
    {"--thickness", &ShapeTexts::thickness},
    {"--to", &ShapeTexts::to},
    {"--width", &ShapeTexts::width}};

std::optional<std::string> shapeProblem(Raw& raw) {
    if (!raw.shape) {
        for (const auto& [name, text] : shapeOptions) {
            if (raw.sizes.*text) {
                return std::string(name) + " needs --shape: it gives a size of a shape.";
            }
        }
        return std::nullopt;
    }
    if (raw.bandGiven) {
        return "--band and --shape both say where the spheres lie; give one of them: --shape " +
               shapeName(*raw.shape) + " takes the band's place.";
    }
    auto read = readShape(*raw.shape, raw.sizes, raw.generate.center.value_or(SpherePosition{}),
                          bool(raw.flatZ));
    if (const auto* refusal = std::get_if<ShapeRefusal>(&read)) {
        return refusal->message;
    }
    raw.generate.shape = std::get<ShapeSpec>(read);
    return std::nullopt;
}

// The file a name means. A name of - means the standard stream of its role, which counts only
// when it is a regular file: a pipe or a terminal holds no file that a run could replace.
std::optional<FileIdentity> identityOf(const std::string& name, int standardStream) {
    if (!isStandardStream(name)) {
        return FileIdentity::ofName(name);
    }
    struct stat status {};
    if (::fstat(standardStream, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity::ofDescriptor(standardStream);
}

bool same(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    return a && b && *a == *b;
}

// The picture in the place of the lines, or of standard output that the lines go to; `picture`
// becomes the file the picture replaces.
std::optional<std::string> previewProblem(const GenerateOptions& o,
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
std::optional<std::string> clearOfProblem(GenerateOptions& o,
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
std::optional<std::string> sameFileProblem(GenerateOptions& o) {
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

// File names that are empty, a - where it cannot stand, and a value that is another option.
std::optional<std::string> fileNameProblem(GenerateOptions& o, const GeneratorInputs& texts) {
    const std::pair<std::optional<std::string>*, const char*> files[] = {
        {&o.output, "--output"}, {&o.append, "--append"}, {&o.preview, "--preview"}};
    for (const auto& [value, option] : files) {
        if (*value && (*value)->empty()) {
            return std::string(option) + " needs a file name.";
        }
    }
    for (const auto& name : o.clearOf) {
        if (name.empty()) {
            return std::string("--clear-of needs a file name.");
        }
    }
    // Standard output is where the lines go without --output anyway.
    if (o.output && isStandardStream(*o.output)) {
        o.output.reset();
    }
    if (o.append && isStandardStream(*o.append)) {
        return std::string("--append - cannot add to standard output: without --output and "
                           "--append the lines go there; a file named - is ./-.");
    }
    const std::pair<const std::string*, const char*> values[] = {
        {&texts.distributionName, "--distribution"},
        {&texts.regenerationRate, "--rate"},
        {o.output ? &*o.output : nullptr, "--output"},
        {o.append ? &*o.append : nullptr, "--append"},
        {o.preview ? &*o.preview : nullptr, "--preview"}};
    for (const auto& [value, option] : values) {
        if (value != nullptr && value->starts_with("--")) {
            return std::string(option) + " needs a value, but is followed by the option " + *value +
                   ".";
        }
    }
    return std::nullopt;
}

// The numbers read here rather than by the generator: the seed, the centre and the gap.
std::optional<std::string> numberProblem(Raw& raw) {
    GenerateOptions& o = raw.generate;
    if (raw.seed) {
        o.seed = parseSeed(*raw.seed);
        if (!o.seed) {
            return "--seed must be a whole number from 0 to 18446744073709551615, not \"" +
                   *raw.seed + "\".";
        }
    }
    if (raw.center) {
        o.center = readPoint(*raw.center);
        if (!o.center && holdsTooLargeNumber(*raw.center)) {
            return "--center holds a number too large: X, Y and Z each take at most " +
                   largestNumber() + " either side of 0, not \"" + *raw.center + "\".";
        }
        if (!o.center) {
            return "--center must be three numbers X,Y,Z such as 80000,-20000,0, not \"" +
                   *raw.center + "\".";
        }
    }
    if (raw.minGap) {
        o.minGap = parseNumber(*raw.minGap);
        if (const auto value = parseNumberOrInfinity(*raw.minGap);
            value && *value > 0 && !o.minGap) {
            return "--min-gap is too large: the largest number it takes is " + largestNumber() +
                   ".";
        }
        if (!o.minGap || !std::isfinite(*o.minGap) || *o.minGap < 0) {
            return "--min-gap must be a number of 0 or more, not \"" + *raw.minGap + "\".";
        }
    }
    return std::nullopt;
}

// Options that mean something only beside another. CLI11's needs() would say only "--force
// requires --append", and before the missing --count or --radius: these say why.
std::optional<std::string> pairingProblem(const GenerateOptions& o) {
    if (!o.clearOf.empty() && !o.minGap) {
        return std::string("--clear-of needs --min-gap: how far the new spheres keep from those "
                           "of the file.");
    }
    if (o.force && !o.append) {
        return std::string("--force needs --append: it adds the lines even to a file that does "
                           "not look like a resource file.");
    }
    return std::nullopt;
}

// Values that mean nothing, and two outputs that are one file; the generation's typed request
// once there are none.
std::optional<std::string> problemOf(Raw& raw) {
    GenerateOptions& o = raw.generate;
    if (!raw.bandGiven && !raw.shape) {
        return "--band or --shape is required: a band really-far, far, close or really-close, "
               "or a shape ball, shell, ring or lane.";
    }
    // In this order: each check may take what the one before made of the texts.
    if (auto problem = fileNameProblem(o, raw.texts)) {
        return problem;
    }
    if (auto problem = numberProblem(raw)) {
        return problem;
    }
    if (auto problem = pairingProblem(o)) {
        return problem;
    }
    if (auto problem = sameFileProblem(o)) {
        return problem;
    }
    if (auto problem = shapeProblem(raw)) {
        return problem;
    }
    if (raw.flatZ) {
        raw.texts.zCoordinate = *raw.flatZ;
    }
    raw.texts.mode = raw.flatZ ? PlacementMode::Flat : PlacementMode::ThreeD;
    o.values = readInputs(raw.texts);
    o.radiusText = raw.texts.radius;
    o.flatZText = raw.texts.zCoordinate;
    return std::nullopt;
}

// The window's fields: the kind and band of the lines and the numbers of each.
void addFieldOptions(CLI::App& app, Raw& raw) {
    GenerateOptions& o = raw.generate;
    GeneratorInputs& texts = raw.texts;
    texts.zCoordinate = "0";
    app.add_option("--kind", o.kind, "the kind of every line: asteroid (the default) or dustcloud")
        ->transform(choiceOf(kinds))
        ->type_name("asteroid|dustcloud");
    app.add_option_function<DistanceBand>(
           "--band",
           [&raw](const DistanceBand& band) { raw.generate.band = band, raw.bandGiven = true; },
           "how far from the map's centre the spheres lie: the window's four buttons (see the "
           "table below)")
        ->transform(choiceOf(bands))
        ->type_name("really-far|far|close|really-close");
    app.add_option("--distribution", texts.distributionName,
                   "distribution file name without its extension: belt gives belt.dist")
        ->type_name("TEXT");
    app.add_option("--per-sphere", texts.perSphere, "asteroids or dust clouds per sphere")
        ->type_name("NUMBER");
    app.add_option("--count", texts.sphereCount,
                   "number of spheres, one line each; 0 or less gives one, 2.5 gives three")
        ->type_name("NUMBER");
    app.add_option("--radius", texts.radius, "radius of each sphere")->type_name("NUMBER");
    app.add_option("--rate", texts.regenerationRate,
                   "regeneration rate 0 - 7; without it the spheres do not regenerate")
        ->type_name("TEXT");
}

// Where the spheres lie, and the draws that place them.
void addPlaceOptions(CLI::App& app, Raw& raw) {
    app.add_option("--flat", raw.flatZ,
                   "put every sphere at this Z (the window's answer No to 3D?); without it every "
                   "sphere gets a random Z")
        ->type_name("NUMBER");
    app.add_option("--center", raw.center,
                   "put the spheres around this point instead of the map's centre, such as a "
                   "planet; a flat Z stays as given")
        ->type_name("X,Y,Z");
    app.add_option("--shape", raw.shape,
                   "instead of --band: fill this shape around the centre (see the table below)")
        ->transform(choiceOf(shapes))
        ->type_name("ball|shell|ring|lane");
    app.add_option("--inner", raw.sizes.inner, "shell and ring: the inner radius")
        ->type_name("NUMBER");
    app.add_option("--outer", raw.sizes.outer, "ball, shell and ring: the outer radius")
        ->type_name("NUMBER");
    app.add_option("--thickness", raw.sizes.thickness,
                   "ring: how far across the X-Y plane it reaches, half each side; without it 0")
        ->type_name("NUMBER");
    app.add_option("--to", raw.sizes.to, "lane: the point it runs to from the centre")
        ->type_name("X,Y,Z");
    app.add_option("--width", raw.sizes.width, "lane: its diameter")->type_name("NUMBER");
    app.add_option("--seed", raw.seed,
                   "a whole number from 0 to 18446744073709551615: the same seed and options "
                   "make the same lines again; without it the draws follow the clock")
        ->type_name("NUMBER");
}

// The spheres kept clear of, and the files the lines and the picture go to.
void addFileOptions(CLI::App& app, Raw& raw) {
    GenerateOptions& o = raw.generate;
    app.add_option("--min-gap", raw.minGap,
                   "keep at least this much space between the surface of every new sphere and "
                   "every other new one, those already in the --append file and those of every "
                   "--clear-of file")
        ->type_name("NUMBER");
    app.add_option("--clear-of", o.clearOf,
                   "with --min-gap: also keep clear of the spheres of this resource file (may be "
                   "given more than once)")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto* output = app.add_option("--output", o.output,
                                  "write the lines to FILE, replacing it only once they are all "
                                  "written")
                       ->type_name("FILE");
    app.add_option("--append", o.append,
                   "add the lines to the end of the resource file FILE, safely; runs on one file "
                   "take turns")
        ->type_name("FILE")
        ->excludes(output);
    app.add_flag("--force", o.force,
                 "with --append: add the lines even to a file whose first bytes are not text, "
                 "such as a picture, which is no resource file");
    app.add_option("--preview", o.preview,
                   "also draw the spheres of this run into an SVG picture, a top and a side view; "
                   "with --append, the map's spheres too, in grey")
        ->type_name("FILE");
}

} // namespace

std::string bandName(DistanceBand band) {
    for (const auto& [name, b] : bands) {
        if (b == band) {
            return name;
        }
    }
    return {};
}

std::string shapeName(ShapeKind shape) {
    for (const auto& [name, s] : shapes) {
        if (s == shape) {
            return name;
        }
    }
    return {};
}

namespace {

CLI::App* addCheckCommand(CLI::App& app, CheckOptions& check,
                          std::optional<std::string>& maxOverlaps) {
    auto* command = app.add_subcommand(
        "check", "check resource files: one finding a line, as FILE:LINE: error: ... or "
                 "warning: ..., then a summary of each file; exit 1 if a file has an error; "
                 "at most 100 overlapping pairs a file are listed, or as many as check "
                 "--max-overlaps N asks (0 for all of them)");
    command->formatter(app.get_formatter());
    command->footer("Example: talvane-resgen-cli check map.res c.res");
    command->add_option("FILE", check.files, "resource files to check; - reads standard input")
        ->required()
        ->type_name("FILE");
    command
        ->add_option("--max-overlaps", maxOverlaps,
                     "list at most this many pairs of overlapping spheres a file, the first by "
                     "line (100 without it), or every pair with 0; the rest are counted")
        ->type_name("NUMBER");
    return command;
}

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
        const auto most = parseSeed(*maxOverlaps);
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
    const auto picture = identityOf(map.svg, STDOUT_FILENO);
    const bool sameFile = same(identityOf(map.file, STDIN_FILENO), picture);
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

std::optional<std::string> generationProblem(const CLI::App& app, Raw& raw) {
    for (const char* required : {"--per-sphere", "--count", "--radius"}) {
        if (app.count(required) == 0) {
            return std::string(required) + " is required\nRun with --help for more information.";
        }
    }
    return problemOf(raw);
}

// CLI11's own parse, with help and version written: the exit status when that is all the run
// does, or when CLI11 refuses the words.
std::optional<int> parsedByCLI11(CLI::App& app, int argc, char** argv, std::ostream& out,
                                 std::ostream& err) {
    // Help and version are all a run writes: a script must learn when they were not written.
    const auto written = [&out, &err](int status) {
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
        app.exit(e, out, err);
        return usageError;
    }
    return std::nullopt;
}

} // namespace

std::variant<Command, int> parseCommandLine(int argc, char** argv) {
    return parseCommandLine(argc, argv, std::cout, std::cerr);
}

std::variant<Command, int> parseCommandLine(const std::vector<std::string>& words,
                                            std::string& message) {
    std::vector<std::string> held{"talvane-resgen-cli"};
    held.insert(held.end(), words.begin(), words.end());
    std::vector<char*> argv;
    argv.reserve(held.size());
    for (std::string& word : held) {
        argv.push_back(word.data());
    }
    std::ostringstream out, err;
    auto parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    message = err.str();
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    return parsed;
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
    app.footer(std::string(examples));

    Raw raw;
    addFieldOptions(app, raw);
    addPlaceOptions(app, raw);
    addFileOptions(app, raw);
    CheckOptions check;
    std::optional<std::string> maxOverlaps;
    CLI::App* const checkCommand = addCheckCommand(app, check, maxOverlaps);
    MapOptions map;
    CLI::App* const mapCommand = addMapCommand(app, map);

    std::optional<std::string> problem = missingValue(app, {checkCommand, mapCommand}, argc, argv);
    if (!problem) {
        if (const auto status = parsedByCLI11(app, argc, argv, out, err)) {
            return *status;
        }
        problem = checkCommand->parsed() ? checkProblem(check, maxOverlaps)
                  : mapCommand->parsed() ? mapProblem(map)
                                         : generationProblem(app, raw);
    }
    if (problem) {
        err << *problem << '\n';
        return usageError;
    }
    if (checkCommand->parsed()) {
        return Command{check};
    }
    if (mapCommand->parsed()) {
        return Command{map};
    }
    return Command{raw.generate};
}

} // namespace talvane::cli
