#include "checks.h"
#include "entries.h"
#include "export.h"
#include "fuzz_input.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace paylune::fuzz {

namespace {

// One folder per process, so parallel fuzz jobs never share a file; removed when the process ends.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("paylune-fuzz-xlsx-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& scratch_folder() {
    static const ScratchFolder folder;
    return folder.path;
}

std::size_t files_in(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        (void)item;
        ++count;
    }
    return count;
}

std::string first_bytes(const std::filesystem::path& file, std::size_t count) {
    std::string bytes(count, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Whether the workbook shows the entry: its category is one of the five or none.
bool listed(const MonthEntry& entry) {
    static const char* const KEYS[] = {"", "direct_debit", "credit_card", "loan", "variable", "other"};
    std::string key = entry.category.value_or("");
    for (const char* known : KEYS)
        if (key == known) return true;
    return false;
}

} // namespace

int export_xlsx(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    GeneratedMonth month = generated_month(in);
    const std::filesystem::path target = scratch_folder() / "month.xlsx";
    bool written = true;
    try {
        report::export_xlsx(month.month, month.entries, month.summary, target);
    } catch (const report::ExportError& refused) {
        // Without its module every workbook would be refused and nothing below would be checked.
        require(std::string_view(refused.what()).find("its module") == std::string_view::npos,
                "the workbook module is found beside the target", refused.what());
        written = false;
    }
    for (const MonthEntry& entry : month.entries) {
        if (!listed(entry) || !written) continue;
        // libxlsxwriter copies text and numbers into the XML as they are; these would break the file.
        require(is_valid_utf8(entry.name), "a name that is no UTF-8 is refused, not written", entry.name);
        require(std::isfinite(entry.amount), "an infinite or undefined amount is refused, not written");
    }
    if (written) {
        require(first_bytes(target, 4) == std::string("PK\x03\x04", 4), "a written workbook is a zip file");
        require(files_in(scratch_folder()) == 1, "writing leaves only the workbook behind");
    } else {
        require(files_in(scratch_folder()) == 0, "a refused workbook leaves no file behind");
    }
    std::filesystem::remove(target);
    return 0;
}

} // namespace paylune::fuzz
