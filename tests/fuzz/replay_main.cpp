// Runs a fuzz target over the files of its corpus, without libFuzzer: the ordinary builds, and
// their sanitizers, hold every seed and every input a run once found to the target's checks.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            files.push_back(entry.path());
        }
    }
    if (files.empty()) {
        std::cerr << "no corpus files given\n";
        return 1;
    }
    for (const auto& file : files) {
        // Named first, so that the input of a failed check is known.
        std::cout << file.string() << std::endl;
        std::ifstream in(file, std::ios::binary);
        const std::string data{std::istreambuf_iterator<char>(in), {}};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    std::cout << files.size() << " inputs replayed\n";
    return 0;
}
