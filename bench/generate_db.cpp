// paylune_generate_db: writes a benchmark store.
//
//   paylune_generate_db [--months N] [--entries N] [--payments N] [--last YYYY-MM] --out FILE
//
// Defaults: 600 months (50 years) ending with this month, 60 entries a month, 200 recurring payments.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "generator.h"

namespace {

// The result becomes the exit status of main: 2 for a bad command line, as against 1 for a failed
// generation.
int usage() {
    std::fprintf(stderr, "usage: paylune_generate_db [--months N] [--entries N] [--payments N] "
                         "[--last YYYY-MM] --out FILE\n");
    return 2;
}

// Accepts a whole decimal number from 0 to 1000000 and leaves `out` untouched otherwise. Empty
// text fails because `end` stays at the start, "12x" because `end` stops at the x, and a number
// too big for long because strtol then returns its limit, which the range test rejects.
bool read_count(const char* text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    paylune::bench::GenerateOptions options;
    std::string out;
    for (int index = 1; index < argc; ++index) {
        std::string flag = argv[index];
        // Flags come in pairs with a value, so a flag in last place leads to the usage text before
        // its name is looked at. When a flag is repeated, the later value wins.
        if (index + 1 >= argc) return usage();
        const char* value = argv[++index];
        bool ok = true;
        if (flag == "--months")
            ok = read_count(value, options.months);
        else if (flag == "--entries")
            ok = read_count(value, options.entries);
        else if (flag == "--payments")
            ok = read_count(value, options.payments);
        else if (flag == "--last")
            ok = paylune::bench::parse_month_key(value, options.last_month);
        else if (flag == "--out")
            out = value;
        else
            ok = false;
        if (!ok) return usage();
    }
    if (out.empty()) return usage();
    try {
        // The time covers replacing the old file and making the schema as well as the inserts.
        auto started = std::chrono::steady_clock::now();
        auto counts = paylune::bench::generate_database(out, options);
        auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
        std::printf("%s: %d months (%s to %s), %ld entries, %d recurring payments, in %.0f ms\n", out.c_str(),
                    counts.months, paylune::bench::month_key(counts.first_month).c_str(),
                    paylune::bench::month_key(counts.last_month).c_str(), counts.entries, counts.payments,
                    took.count());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "paylune_generate_db: %s\n", failure.what());
        return 1;
    }
    return 0;
}
