// `paylune --export` of a workbook from copies of the program laid out as they are installed: the module
// beside the program (a portable or home-folder copy), in the library folder (the package), or missing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database.h"
#include "reliability_support.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

struct Layout {
    const char* name;
    const char* program; ///< where the program is copied, inside the copy's root
    const char* module;  ///< where the module is copied, from the program's folder; empty: nowhere
    bool exported;
};

class WorkbookCommand : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        set_db_path(_data / "paylune.db");
        init_db();
        MonthRecord june = get_or_create_month(2025, 6);
        update_month_income(june.id, 2000);
        add_month_entry(june.id, "Rent", 800, "direct_debit", 1);
    }

    /// Runs the copied program; its exit code, standard error in _err.
    int run(const fs::path& program, const fs::path& target) {
        const std::string command = "'" + program.string() + "' --data-dir '" + _data.string() +
                                    "' --export 2025-06 '" + target.string() + "' >/dev/null 2>'" +
                                    (_folder / "err").string() + "'";
        const int status = std::system(command.c_str());
        _err = file_bytes(_folder / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ScratchFolder _folder;
    fs::path _data = _folder / "data";
    std::string _err;
};

TEST_P(WorkbookCommand, FindsTheModuleWhereItIsInstalled) {
    const Layout& layout = GetParam();
    const fs::path root = _folder / "copy";
    const fs::path program = root / layout.program;
    fs::create_directories(program.parent_path());
    fs::copy_file(PAYLUNE_PROGRAM, program);
    if (*layout.module) {
        const fs::path module = (program.parent_path() / layout.module).lexically_normal();
        fs::create_directories(module.parent_path());
        fs::copy_file(PAYLUNE_XLSX_MODULE, module);
    }
    const fs::path out = _folder / "reports";
    fs::create_directories(out);
    const fs::path target = out / "June.xlsx";

    const int code = run(program, target);
    if (layout.exported) {
        EXPECT_EQ(code, 0) << _err;
        EXPECT_EQ(_err, "");
        EXPECT_EQ(file_bytes(target).substr(0, 4), std::string("PK\x03\x04", 4));
    } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(_err,
                  "Paylune: Cannot write the workbook: its module paylune-xlsx.so is missing (looked in " +
                      program.parent_path().string() + " and " +
                      (program.parent_path() / PAYLUNE_MODULE_SUBDIR).lexically_normal().string() +
                      "). Install Paylune again to restore it.\n");
        EXPECT_TRUE(fs::is_empty(out));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, WorkbookCommand,
    ::testing::Values(Layout{"beside", "paylune", "paylune-xlsx.so", true},
                      Layout{"installed", "bin/paylune", PAYLUNE_MODULE_SUBDIR "/paylune-xlsx.so", true},
                      Layout{"elsewhere", "bin/paylune", "../share/paylune/paylune-xlsx.so", false},
                      Layout{"missing", "bin/paylune", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
