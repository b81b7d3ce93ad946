// Where the data folder and the logo are found: the rule on its own, then the real file system as an
// ordinary user (root may write anywhere, so permission cases run in a child that is not root).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data_location.h"
#include "reliability_support.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

// Each case holds the facts given to the rule and the folder it must choose. An empty xdg or home
// stands for a variable that is not set, and what is the text printed when the case fails.
struct RuleCase {
    const char* what;
    bool store_beside;
    bool writable;
    const char* xdg;
    const char* home;
    const char* expected;
};

// The cases trace an order of preference: a store beside the program or a writable program folder
// gives /opt/pl/data, then an absolute xdg, then .local/share under home. With neither xdg nor
// home the answer falls back to /opt/pl/data, even though that folder is not writable.
TEST(DataLocationRule, ChoosesBesideTheProgramOrTheUsersDataFolder) {
    const RuleCase cases[] = {
        {"a copy the user may write", false, true, "/x/share", "/home/u", "/opt/pl/data"},
        {"a store already beside a read-only program", true, false, "/x/share", "/home/u", "/opt/pl/data"},
        {"writable and holding a store", true, true, "", "/home/u", "/opt/pl/data"},
        {"installed, XDG_DATA_HOME set", false, false, "/x/share", "/home/u", "/x/share/paylune/data"},
        {"installed, XDG_DATA_HOME unset", false, false, "", "/home/u", "/home/u/.local/share/paylune/data"},
        {"installed, a relative XDG_DATA_HOME is ignored", false, false, "rel/share", "/home/u",
         "/home/u/.local/share/paylune/data"},
        {"installed, no home known", false, false, "", "", "/opt/pl/data"},
    };
    for (const RuleCase& c : cases) {
        // The facts are filled by position. The two flags share a type, and so do the two texts,
        // so a swapped pair would still compile and test the wrong rule.
        DataPlaceFacts facts{"/opt/pl", c.store_beside, c.writable, c.xdg, c.home};
        EXPECT_EQ(choose_data_folder(facts), fs::path(c.expected)) << c.what;
    }
}

class DataLocationOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        open_to_others(_folder.path());
        fs::create_directories(_program);
        fs::create_directories(_xdg);
        open_to_others(_xdg);
        // create_directories made this parent under the current umask. Without the search
        // permission for others, the ordinary user could not reach the share folder below it.
        fs::permissions(_xdg.parent_path(), fs::perms(0755));
    }

    /// data_folder_for(program) as seen by an ordinary user with XDG_DATA_HOME set to xdg (or unset
    /// when empty) and HOME pointing at the scratch folder.
    void expect_folder_as_user(const fs::path& program, const std::string& xdg, const fs::path& expected,
                               const char* what) {
        // The child hands its finding back as text, and an empty text means the folder matched.
        // The environment is changed in there too, next to the call that reads it.
        Unprivileged outcome = run_unprivileged([&]() -> std::string {
            if (xdg.empty())
                ::unsetenv("XDG_DATA_HOME");
            else
                ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
            ::setenv("HOME", (_folder / "home").c_str(), 1);
            fs::path seen = data_folder_for(program);
            return seen == expected ? "" : std::string(what) + ": got " + seen.string();
        });
        // GTEST_SKIP returns from this helper, not from the test that called it, so a test with
        // several checks goes on to its next one.
        if (!outcome.ran) GTEST_SKIP() << "cannot switch to an ordinary user to test permissions";
        EXPECT_EQ(outcome.problems, "");
    }

    // The two paths below are built from this member, so it must be declared before them.
    ScratchFolder _folder;
    fs::path _program = _folder / "opt-paylune";
    fs::path _xdg = _folder / "xdg" / "share";
};

TEST_F(DataLocationOnDisk, WritableProgramFolderKeepsTheDataBesideIt) {
    fs::permissions(_program, fs::perms(0777));
    expect_folder_as_user(_program, _xdg.string(), _program / "data", "writable, no data yet");
}

TEST_F(DataLocationOnDisk, ReadOnlyProgramFolderUsesTheUsersDataFolder) {
    fs::permissions(_program, fs::perms(0555));
    expect_folder_as_user(_program, _xdg.string(), _xdg / "paylune" / "data", "read-only, XDG_DATA_HOME set");
    expect_folder_as_user(_program, "", _folder / "home" / ".local" / "share" / "paylune" / "data",
                          "read-only, XDG_DATA_HOME unset");
    // An empty data folder beside the program holds no records: only the store itself counts.
    fs::permissions(_program, fs::perms(0755));
    // The program folder was reopened just above because an owner who is not root could not create
    // anything inside a 0555 folder.
    fs::create_directories(_program / "data");
    // The data folder itself is open to anyone here, so the check shows that a writable data
    // folder does not stand in for a writable program folder.
    fs::permissions(_program / "data", fs::perms(0777));
    fs::permissions(_program, fs::perms(0555));
    expect_folder_as_user(_program, _xdg.string(), _xdg / "paylune" / "data", "read-only, empty data folder");
}

TEST_F(DataLocationOnDisk, StoreBesideAReadOnlyProgramStaysInUse) {
    fs::create_directories(_program / "data");
    put_file(_program / "data" / "paylune.db", "");
    // Permissions are taken away last, once the store is in place.
    fs::permissions(_program, fs::perms(0555));
    expect_folder_as_user(_program, _xdg.string(), _program / "data", "read-only, store beside");
}

// Files are added from the least preferred place to the most preferred, so each step must change
// the previous answer. An empty path means that no logo was found.
TEST(LogoLocation, BesideTheProgramFirstThenTheSharedFolder) {
    ScratchFolder folder;
    const fs::path bin = folder / "usr" / "bin";
    const fs::path shared = folder / "usr" / "share" / "paylune" / "logo_text_round.png";
    fs::create_directories(bin);
    EXPECT_EQ(logo_file_for(bin), fs::path()) << "no logo anywhere";
    fs::create_directories(shared.parent_path());
    put_file(shared, "png");
    EXPECT_EQ(logo_file_for(bin), shared) << "installed logo";
    put_file(bin / "logo_text_round.png", "png");
    EXPECT_EQ(logo_file_for(bin), bin / "logo_text_round.png") << "a copy beside the program wins";
}

} // namespace
