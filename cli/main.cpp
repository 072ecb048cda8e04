// talvane-resgen-cli: the window's lines from the command line, streamed as they are made, and
// the checking and drawing of whole resource files.
#include "talvane/cli/check_command.h"
#include "talvane/cli/generate_command.h"
#include "talvane/cli/map_command.h"
#include "talvane/cli/options.h"
#include "talvane/std_descriptors.h"

int main(int argc, char* argv[]) {
    using namespace talvane;
    using namespace talvane::cli;
    talvane::holdClosedStandardDescriptors();
    const auto parsed = parseCommandLine(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    struct Run {
        int operator()(const CheckedRequest& o) const { return runGenerate(o); }
        int operator()(const CheckOptions& o) const { return runCheck(o.files, o.maxOverlaps); }
        int operator()(const MapOptions& o) const { return runMap(o); }
    };
    return std::visit(Run{}, std::get<Command>(parsed));
}
