// The floor for reading a map: a plain loop that splits the lines of a file held in memory and
// parses the six numbers of each resource line with from_chars, on one thread or several.
//   parse_floor FILE [THREADS]
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Tally {
    std::size_t lines = 0;
    double sum = 0.0; // of every number, so that no parse is left out
};

Tally parse(std::string_view text) {
    Tally tally;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++tally.lines;
        // Fields 2-4 and 7-9 (from 1, after the head) are the numbers.
        std::size_t field = 0;
        for (std::size_t start = 0; start <= line.size() && field < 10; ++field) {
            const std::size_t comma = std::min(line.find(',', start), line.size());
            if ((field >= 1 && field <= 3) || (field >= 6 && field <= 8)) {
                double value = 0.0;
                std::from_chars(line.data() + start, line.data() + comma, value);
                tally.sum += value;
            }
            start = comma + 1;
        }
    }
    return tally;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: parse_floor FILE [THREADS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t part = 1; part <= threads; ++part) {
        std::size_t to = part == threads ? text.size() : text.size() * part / threads;
        to = std::min(text.find('\n', std::max(to, from)), text.size());
        to = std::min(to + 1, text.size());
        parts.push_back(std::string_view(text).substr(from, to - from));
        from = to;
    }
    std::vector<Tally> tallies(parts.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        workers.emplace_back([&, i] { tallies[i] = parse(parts[i]); });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Tally all;
    for (const Tally& t : tallies) {
        all.lines += t.lines;
        all.sum += t.sum;
    }
    std::printf("%.3f s, %.2f M lines/s on %zu threads (sum %g)\n", seconds,
                static_cast<double>(all.lines) / seconds / 1e6, threads, all.sum);
}
