// Export targets as the attacks found them: the store's own files under every name that leads to them,
// links, named pipes, devices, folders, private files, hard links, a full disk and a folder the user may
// not write. Each writer either replaces a regular file (through a link) or refuses with the cause and
// leaves everything as it was.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "database.h"
#include "export.h"
#include "reliability_support.h"
#include "report_fixture.h"

using namespace paylune;
using paylune::reliability::file_bytes;
using paylune::reliability::put_file;
using paylune::testing::FileSizeLimit;
using paylune::testing::fixture_entries;
using paylune::testing::fixture_summary;
using paylune::testing::folder_names;
using paylune::testing::june_2025;
namespace fs = std::filesystem;

namespace {

using Writer = void (*)(const MonthRecord&, const std::vector<MonthEntry>&, const MonthSummary&,
                        const fs::path&);
// The name labels failures and also serves as a file extension in some tests, as in "report.page"
// or "June.workbook", so the names must be different and fit for a file name.
struct NamedWriter {
    const char* name;
    Writer write;
};
// The tests loop over this table, so a writer added here is held to the same rules on targets
// without further code.
const NamedWriter WRITERS[] = {
    {"text", report::export_txt}, {"page", report::export_html}, {"workbook", report::export_xlsx}};

/// The message a writer fails with, or "no failure".
std::string failure_of(Writer write, const fs::path& target) {
    // Catches just ExportError. An exception of another type escapes and fails the test, so a
    // writer cannot pass by throwing something its callers do not expect.
    try {
        write(june_2025(), fixture_entries(), fixture_summary(), target);
    } catch (const report::ExportError& failure) {
        return failure.what();
    }
    return "no failure";
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Follows links, and keeps the read, write and execute bits alone; set-id and sticky bits are
// masked out before comparing.
fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

class ExportTargets : public ::testing::Test {
protected:
    // The order matters: the folder must exist before the store is created in it, and the path
    // must be set before init_db uses it. The single entry for June 2025 is what a later test
    // counts to show that the store still works.
    void SetUp() override {
        paylune::testing::fix_report_clock();
        fs::create_directories(_data);
        set_db_path(_db);
        init_db();
        std::int64_t june = get_or_create_month(2025, 6).id;
        add_month_entry(june, "Rent", 800, "direct_debit", 1);
    }
    void TearDown() override { set_fixed_clock(std::nullopt); }

    // Members are initialised in the order they are declared, and each path is built from the one
    // before it, so _folder has to stay first and _db last.
    reliability::ScratchFolder _folder;
    fs::path _data = _folder / "data";
    fs::path _db = _data / "paylune.db";
};

// ---- the store's own files ----

TEST_F(ExportTargets, EveryNameOfTheStoreOrItsCompanionsIsRefusedAndTheStoreKept) {
    fs::create_symlink(_db, _folder / "link.txt");
    // Two links deep and relative at the end, so a writer that looks just one step behind the
    // given name would miss the store.
    fs::create_symlink("link.txt", _folder / "link-to-link.html");
    // A hard link is no link to follow: its path has nothing in common with the store's. It can be
    // recognised by the file it leads to, not by comparing names.
    fs::create_hard_link(_db, _folder / "hard.txt");
    // Leads to a companion of the store, which has to be refused by where the link points, whether
    // or not that file exists at the moment.
    fs::create_symlink("data/paylune.db-journal", _folder / "journal-link.txt");
    fs::create_directory_symlink("data", _folder / "alias");
    const fs::path targets[] = {
        _db,
        _data / "paylune.db-journal",
        _data / "paylune.db-wal",
        _data / "paylune.db-shm",
        _folder / "data" / ".." / "data" / "paylune.db",
        _folder / "link.txt",
        _folder / "link-to-link.html",
        _folder / "hard.txt",
        _folder / "journal-link.txt",
        _folder / "alias" / "paylune.db",
    };
    // Contents and listings are taken before the writers run, so the comparisons afterwards catch
    // a damaged store, a replaced link or a leftover helper file.
    const std::string before = file_bytes(_db);
    const std::vector<std::string> data_names = folder_names(_data);
    const std::vector<std::string> folder_before = folder_names(_folder.path());
    for (const fs::path& target : targets) {
        for (const NamedWriter& writer : WRITERS) {
            const std::string message = failure_of(writer.write, target);
            // The message must quote the path as the user gave it, not the resolved one: exporting
            // to link.txt names link.txt, not paylune.db.
            EXPECT_TRUE(contains(message, "Could not write " + target.string() + ": it is the data file"))
                << writer.name << " to " << target << ": " << message;
        }
    }
    EXPECT_EQ(file_bytes(_db), before);
    EXPECT_EQ(folder_names(_data), data_names);
    EXPECT_EQ(folder_names(_folder.path()), folder_before);
    EXPECT_TRUE(fs::is_symlink(_folder / "link.txt"));
    // Reads the store through its own functions as well. Had the month been lost it would be
    // created anew without entries, and the count would be 0, not 1.
    EXPECT_EQ(get_month_entries(get_or_create_month(2025, 6).id).size(), 1u);
}

// The refusal must go by the exact file, not by folder or by part of a name. "paylune.db.txt"
// starts with the store's name and "journal" resembles a companion, yet both are ordinary targets.
TEST_F(ExportTargets, AFileBesideTheStoreIsStillWritten) {
    for (const NamedWriter& writer : WRITERS) {
        EXPECT_EQ(failure_of(writer.write, _data / "paylune.db.txt"), "no failure") << writer.name;
        EXPECT_EQ(failure_of(writer.write, _data / "journal"), "no failure") << writer.name;
    }
}

// ---- links are written through ----

TEST_F(ExportTargets, ALinkIsWrittenThroughAndStaysALink) {
    fs::create_directories(_folder / "reports");
    fs::create_directories(_folder / "links");
    // Here points_to is the text stored in the link, and file is where that text leads. A relative
    // text counts from the folder of the link, so "../reports/b" inside links means reports/b.
    struct Case {
        fs::path link;
        fs::path points_to;
        fs::path file;
    };
    const Case cases[] = {
        {_folder / "links" / "absolute", _folder / "reports" / "a", _folder / "reports" / "a"},
        {_folder / "links" / "relative", "../reports/b", _folder / "reports" / "b"},
        {_folder / "links" / "dangling", "../reports/new", _folder / "reports" / "new"},
    };
    for (const NamedWriter& writer : WRITERS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + " through " + c.link.string());
            // Resets the case for the next writer. Removing a link takes away the link itself and
            // not its target, so the file needs a removal of its own; removing what is not there
            // does no harm.
            fs::remove(c.link);
            fs::remove(c.file);
            // For the dangling link the target is left out on purpose: the writer has to create
            // reports/new and not put a file in place of the link.
            if (c.file.filename() != "new") put_file(c.file, "the earlier report");
            fs::create_symlink(c.points_to, c.link);
            EXPECT_EQ(failure_of(writer.write, c.link), "no failure");
            EXPECT_TRUE(fs::is_symlink(c.link));
            EXPECT_EQ(fs::read_symlink(c.link), c.points_to);
            const std::string written = file_bytes(c.file);
            // The text inside a workbook is not searched, just its zip signature; text and page
            // must contain an entry name from the fixture.
            if (writer.write == report::export_xlsx)
                EXPECT_EQ(written.substr(0, 2), "PK");
            else
                EXPECT_NE(written.find("Mortgage"), std::string::npos) << written.substr(0, 80);
        }
    }
    // Both folders are listed, since a helper file could have been left beside the link as well as
    // beside its target.
    EXPECT_EQ(folder_names(_folder / "reports"), (std::vector<std::string>{"a", "b", "new"}));
    EXPECT_EQ(folder_names(_folder / "links"),
              (std::vector<std::string>{"absolute", "dangling", "relative"}));
}

TEST_F(ExportTargets, ALoopOfLinksIsRefused) {
    // Each link points to the other, so following them has no end. The writer must pass on the
    // system's own message for this and not replace either link.
    fs::create_symlink("loop-b", _folder / "loop-a");
    fs::create_symlink("loop-a", _folder / "loop-b");
    for (const NamedWriter& writer : WRITERS)
        EXPECT_TRUE(
            contains(failure_of(writer.write, _folder / "loop-a"), "Too many levels of symbolic links"))
            << writer.name;
    EXPECT_TRUE(fs::is_symlink(_folder / "loop-a"));
}

// ---- what is not a regular file is never replaced ----

TEST_F(ExportTargets, TargetsThatAreNoRegularFileAreRefusedAndKept) {
    const fs::path pipe = _folder / "pipe";
    // Opening a named pipe for writing waits until someone reads from it, so a writer that opened
    // the target before checking its kind would hang here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink(pipe, _folder / "link-to-pipe.txt");
    fs::create_symlink("/dev/null", _folder / "link-to-null.xlsx");
    fs::create_directory(_folder / "folder.html");
    const fs::path socket_path = _folder / "socket";
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    // Binding is what creates the socket as an entry in the folder; before this there is nothing
    // at socket_path to refuse.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kept field is the type of the named path itself, without following links. That is why
    // the two links expect symlink, although the refusal speaks of the pipe or the device behind
    // them.
    struct Case {
        fs::path target;
        const char* reason;
        fs::file_type kept;
    };
    std::vector<Case> cases = {
        {pipe, "it is a named pipe, not a file", fs::file_type::fifo},
        {_folder / "link-to-pipe.txt", "it is a named pipe, not a file", fs::file_type::symlink},
        {_folder / "link-to-null.xlsx", "it is a device, not a file", fs::file_type::symlink},
        {_folder / "folder.html", "it is a folder, not a file", fs::file_type::directory},
        {socket_path, "it is a socket, not a file", fs::file_type::socket},
    };
    // A device node of its own, as root may make one: the node exporting to /dev/null would replace.
    const fs::path device = _folder / "null";
    // Creating a device node normally takes root. When it fails, this case is left out and the
    // others still run.
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
        cases.push_back({device, "it is a device, not a file", fs::file_type::character});
    // Taken after the optional device node was made, so that it belongs to the listing compared at
    // the end.
    const std::vector<std::string> names = folder_names(_folder.path());
    for (const Case& c : cases) {
        // The whole message is compared, down to the closing full stop, so a change of wording in
        // the export code has to be repeated in the table above.
        for (const NamedWriter& writer : WRITERS)
            EXPECT_EQ(failure_of(writer.write, c.target),
                      "Could not write " + c.target.string() + ": " + c.reason + ".")
                << writer.name;
        EXPECT_EQ(fs::symlink_status(c.target).type(), c.kept) << c.target;
    }
    ::close(listener);
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    EXPECT_TRUE(fs::is_empty(_folder / "folder.html"));
    EXPECT_EQ(folder_names(_folder.path()), names);
}

// Putting a new file in place of one name would leave the other name with the old text and quietly
// part the two. The writer refuses instead, and both the link count of 2 and the old contents must
// remain.
TEST_F(ExportTargets, AHardLinkedFileIsRefusedAndStaysLinked) {
    const fs::path first = _folder / "June.txt";
    const fs::path second = _folder / "copy.txt";
    put_file(first, "the earlier report");
    fs::create_hard_link(first, second);
    for (const NamedWriter& writer : WRITERS)
        EXPECT_TRUE(contains(failure_of(writer.write, first),
                             "Could not write " + first.string() + ": it has other hard links"))
            << writer.name;
    EXPECT_EQ(fs::hard_link_count(first), 2u);
    EXPECT_EQ(file_bytes(second), "the earlier report");
    EXPECT_EQ(folder_names(_folder.path()), (std::vector<std::string>{"June.txt", "copy.txt", "data"}));
}

// ---- the earlier file's permissions carry over ----

TEST_F(ExportTargets, TheEarlierFilesPermissionBitsAreKept) {
    // Fixed so that the result does not depend on the environment of the run. A new file asking
    // for 0666 gets 0644 under this mask. The old mask is put back at the end because it holds for
    // the whole process.
    const mode_t mask = ::umask(022);
    // 0600 and 0640 are tighter than a new file's usual bits and 0664 is wider. The mask would
    // strip the group's write bit from 0664, so that mode survives just when the bits are set on
    // purpose after creation.
    for (fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
        for (const NamedWriter& writer : WRITERS) {
            const fs::path target = _folder / (std::string("report.") + writer.name);
            put_file(target, "the earlier report");
            fs::permissions(target, mode);
            EXPECT_EQ(failure_of(writer.write, target), "no failure");
            EXPECT_EQ(mode_of(target), mode) << writer.name;
            EXPECT_NE(file_bytes(target), "the earlier report");
        }
    }
    // With the earlier file gone there are no bits to carry over, so this export shows what a
    // fresh file gets.
    fs::remove(_folder / "report.text");
    EXPECT_EQ(failure_of(report::export_txt, _folder / "report.text"), "no failure");
    EXPECT_EQ(mode_of(_folder / "report.text"), fs::perms(0644)) << "a new file gets the usual bits";
    ::umask(mask);
}

// ---- failures name their cause ----

TEST_F(ExportTargets, AFullDiskIsNamedByEveryWriter) {
    for (const NamedWriter& writer : WRITERS) {
        const fs::path target = _folder / (std::string("June.") + writer.name);
        put_file(target, "the earlier report");
        std::string message;
        {
            // The block keeps the limit to the export alone. The earlier report is far shorter
            // than 200 bytes, while a new one in any of the three formats must run past it for the
            // case to work.
            FileSizeLimit limit(200); // every write past 200 bytes fails as on a full disk
            message = failure_of(writer.write, target);
        }
        // Going past a file size limit gives EFBIG, and the message must end in the system's text
        // for that code, so the cause of the failed write has to be kept through the clean-up.
        EXPECT_EQ(message, "Could not write " + target.string() + ": " + std::strerror(EFBIG)) << writer.name;
        EXPECT_EQ(file_bytes(target), "the earlier report");
    }
    EXPECT_EQ(folder_names(_folder.path()),
              (std::vector<std::string>{"June.page", "June.text", "June.workbook", "data"}));
}

TEST_F(ExportTargets, AFolderTheUserMayNotWriteIsNamed) {
    const fs::path shut = _folder / "shut";
    fs::create_directory(shut);
    put_file(shut / "June.txt", "the earlier report");
    // The file itself is open to everyone, so just the folder can be the reason for the refusal.
    // Replacing a file needs the right to make entries in its folder, whatever the file's own bits
    // say.
    fs::permissions(shut / "June.txt", fs::perms(0666));
    reliability::open_to_others(_folder.path());
    // Closed last, once the file is in place. The scratch folder above it was opened first so that
    // an ordinary user can reach this one at all.
    fs::permissions(shut, fs::perms(0555));
    // Root is not held back by permission bits, so the writers have to run as an ordinary user.
    // Failures are gathered as text and returned, and the assertions are made afterwards back in
    // the test.
    reliability::Unprivileged outcome = reliability::run_unprivileged([&] {
        std::string problems;
        for (const NamedWriter& writer : WRITERS)
            for (const char* name : {"new.txt", "June.txt"}) {
                // "new.txt" would have to be created and "June.txt" replaced. Both need a writable
                // folder, so both must give the same message.
                const fs::path target = shut / name;
                const std::string message = failure_of(writer.write, target);
                if (message != "Could not write " + target.string() + ": The folder is not writable.")
                    problems += std::string(writer.name) + ": " + message + "; ";
            }
        return problems;
    });
    // Without the right to switch users the check would prove nothing, so the test is reported as
    // skipped, not as passed.
    if (!outcome.ran) GTEST_SKIP() << "cannot switch to an ordinary user to test permissions";
    EXPECT_EQ(outcome.problems, "");
    EXPECT_EQ(file_bytes(shut / "June.txt"), "the earlier report");
    EXPECT_EQ(folder_names(shut), std::vector<std::string>{"June.txt"});
}

} // namespace
