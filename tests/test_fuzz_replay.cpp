// Replays every input of fuzz/corpus/<target>/ (the seeds and every crash input the fuzzers found)
// through the same entry points the libFuzzer targets drive. A broken rule aborts with its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "entries.h"
#include "support/files.h"

namespace {

using paylune::fuzz::Target;

std::vector<std::filesystem::path> corpus_files(const std::string& target) {
    std::filesystem::path folder = std::filesystem::path(PAYLUNE_FUZZ_CORPUS) / target;
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.is_regular_file()) files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryCorpusInputKeepsTheRules) {
    const Target& target = GetParam();
    std::vector<std::filesystem::path> files = corpus_files(target.name);
    ASSERT_FALSE(files.empty()) << "no inputs in fuzz/corpus/" << target.name;
    for (const auto& file : files) {
        // Named before the call: a broken rule aborts the program and this is the last line printed.
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        std::string bytes = paylune::testing::file_bytes(file);
        EXPECT_EQ(target.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, ::testing::ValuesIn(paylune::fuzz::TARGETS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
