// Which backups the rotation removes: the 7 newest daily ones stay, and the newest of each of the 12
// months up to today's; before-upgrade backups, replaced files and files of other names always stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "backup.h"

namespace {

using namespace paylune;
using Names = std::vector<std::string>;

// A date is put into the name unchecked, so "2026-12-14" gives "paylune-2026-12-14.db" and a
// malformed date would give a name the rotation leaves alone.
std::string daily(const std::string& date) {
    return "paylune-" + date + ".db";
}

Names dailies(const Names& dates) {
    Names names;
    for (const std::string& date : dates)
        names.push_back(daily(date));
    return names;
}

// The first list is taken by value and appended to, so a shared list such as DECEMBER_WEEK keeps
// its contents when it is passed here.
Names joined(Names first, const Names& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Puts expected and actual names in one order, so a comparison ignores the order of removal but
// still notices a name listed twice.
Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

// One folder listing with the names that must go from it. The day is a plain string handed to the
// rotation, so these cases need no clock. The description also becomes the test's name, so it must
// stay unique once its punctuation is replaced.
struct RotationCase {
    const char* what;
    std::string today;
    Names files;
    Names removed;
};

// Seven consecutive days ending on the cases' usual today. They fill the quota of seven newest
// exactly, so an earlier date added to them survives only as its month's newest. It must be
// defined above ROTATION_CASES, whose initialisers read it.
const Names DECEMBER_WEEK = {"2026-12-14", "2026-12-15", "2026-12-16", "2026-12-17",
                             "2026-12-18", "2026-12-19", "2026-12-20"};

// With today in December 2026 the twelve months run from January 2026, so 2026-01-15 stays and
// 2025-12-31 goes. With today 2026-01-05 they start at February 2025: 2025-02-10 stays as its
// newest and 2025-01-31 falls outside. In the clock case the seven dates of 2027 fill the quota,
// and 2026-12-19 stays only as December's newest, so 2026-12-18 goes.
const RotationCase ROTATION_CASES[] = {
    {"no backups at all", "2026-12-20", {}, {}},
    {"seven daily backups all stay", "2026-12-20", dailies(DECEMBER_WEEK), {}},
    {"an eighth in the same month goes", "2026-12-20", dailies(joined({"2026-12-13"}, DECEMBER_WEEK)),
     dailies({"2026-12-13"})},
    {"an eighth that is its month's newest stays", "2026-12-07",
     dailies({"2026-11-29", "2026-11-30", "2026-12-01", "2026-12-02", "2026-12-03", "2026-12-04",
              "2026-12-05", "2026-12-06", "2026-12-07"}),
     dailies({"2026-11-29"})},
    {"older ones in a month than its newest go", "2026-12-20",
     dailies(joined({"2026-11-10", "2026-11-20", "2026-11-30", "2026-06-01", "2026-06-02"}, DECEMBER_WEEK)),
     dailies({"2026-06-01", "2026-11-10", "2026-11-20"})},
    {"eleven months back stays, twelve months back goes", "2026-12-20",
     dailies(joined({"2026-01-15", "2025-12-31", "2024-07-04"}, DECEMBER_WEEK)),
     dailies({"2024-07-04", "2025-12-31"})},
    {"the months run back across the new year", "2026-01-05",
     dailies({"2025-01-31", "2025-02-01", "2025-02-10", "2025-12-31", "2026-01-01", "2026-01-02",
              "2026-01-03", "2026-01-04", "2026-01-05"}),
     dailies({"2025-01-31", "2025-02-01"})},
    {"before-upgrade backups, replaced files and other files always stay", "2026-12-20",
     joined(dailies(joined({"2019-03-01"}, DECEMBER_WEEK)),
            {"paylune-before-upgrade-2019-02-01.db", "paylune-before-upgrade-2026-12-20.db",
             "paylune-replaced-2020-05-05-101010.db", "paylune-replaced-2020-05-05-101010-2.db", "notes.txt",
             "paylune-2018-01-01.db.part", "paylune-2018-13-01.db", "paylune-2018-1-01.db"}),
     dailies({"2019-03-01"})},
    {"after the clock went back, later-dated backups count among the newest", "2026-12-20",
     dailies({"2026-12-18", "2026-12-19", "2027-01-01", "2027-01-02", "2027-01-03", "2027-01-04",
              "2027-01-05", "2027-01-06", "2027-01-07"}),
     dailies({"2026-12-18"})},
};

class Rotation : public ::testing::TestWithParam<RotationCase> {};

// The rotation gets names and a date and returns names, so no file is touched here.
TEST_P(Rotation, RemovesExactlyWhatTheRuleDrops) {
    const RotationCase& c = GetParam();
    EXPECT_EQ(sorted(backups_to_remove(c.files, c.today)), sorted(c.removed)) << c.what;
}

// GoogleTest accepts only letters, digits and underscores in these names, so "its month's newest"
// turns into "its_month_s_newest".
INSTANTIATE_TEST_SUITE_P(Cases, Rotation, ::testing::ValuesIn(ROTATION_CASES), [](const auto& info) {
    std::string name = info.param.what;
    // The loop variable is a reference because the name is rewritten in place; the cast below is
    // needed since isalnum is undefined for negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Of 354 daily files 18 must stay: the last day of each month from January to November, and the
// week up to today.
TEST(Rotation, AYearOfDailyBackupsLeavesTheWeekAndOnePerMonth) {
    Names files;
    // December stops at 20 because that is today in this test; 2026 is no leap year, hence 28 for
    // February.
    const int month_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 20};
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= month_lengths[month - 1]; ++day) {
            char date[32];
            // The zero padding matters: a name with a one-digit month is not read as a daily
            // backup and would never be removed.
            std::snprintf(date, sizeof date, "2026-%02d-%02d", month, day);
            files.push_back(daily(date));
        }
    Names removed = backups_to_remove(files, "2026-12-20");
    Names left;
    for (const std::string& name : files)
        if (std::find(removed.begin(), removed.end(), name) == removed.end()) left.push_back(name);
    // December needs no month-end entry of its own, as its newest backup is already in the week.
    EXPECT_EQ(sorted(left), sorted(joined(dailies({"2026-01-31", "2026-02-28", "2026-03-31", "2026-04-30",
                                                   "2026-05-31", "2026-06-30", "2026-07-31", "2026-08-31",
                                                   "2026-09-30", "2026-10-31", "2026-11-30"}),
                                          dailies(DECEMBER_WEEK))));
}

// An empty optional means that the name must not be taken for a backup at all.
struct NameCase {
    const char* name;
    std::optional<BackupName> parsed;
};

// The third field holds the time and is filled only for replaced files. A counter after the time,
// as in "-101500-3", is accepted but not kept in the result. Month 00, day 32 and time 246000 have
// the right shape and are refused for their range.
const NameCase NAME_CASES[] = {
    {"paylune-2026-12-20.db", BackupName{BackupKind::daily, "2026-12-20", ""}},
    {"paylune-before-upgrade-2026-12-20.db", BackupName{BackupKind::before_upgrade, "2026-12-20", ""}},
    {"paylune-replaced-2026-12-20-235959.db", BackupName{BackupKind::replaced, "2026-12-20", "235959"}},
    {"paylune-replaced-2026-12-20-101500-3.db", BackupName{BackupKind::replaced, "2026-12-20", "101500"}},
    {"paylune-2026-12-20.db.part", std::nullopt},
    {"paylune-2026-00-20.db", std::nullopt},
    {"paylune-2026-12-32.db", std::nullopt},
    {"paylune-2026-12-2.db", std::nullopt},
    {"Paylune-2026-12-20.db", std::nullopt},
    {"paylune-before-upgrade-.db", std::nullopt},
    {"paylune-replaced-2026-12-20-246000.db", std::nullopt},
    {"paylune-replaced-2026-12-20-101500-x.db", std::nullopt},
    {"paylune-replaced-2026-12-20.db", std::nullopt},
    {"paylune.db", std::nullopt},
};

TEST(BackupNames, ReadKindAndDateOnlyFromTheirOwnPatterns) {
    for (const NameCase& c : NAME_CASES)
        EXPECT_EQ(parse_backup_name(c.name), c.parsed) << c.name;
}

// Rotation knows a file by its name alone, so writer and parser must agree. The single-digit
// month, day, hour, minute and second show that each is padded: 3, 4, 5 gives "030405".
TEST(BackupNames, WrittenNamesReadBack) {
    EXPECT_EQ(daily_backup_name("2026-01-02"), "paylune-2026-01-02.db");
    EXPECT_EQ(before_upgrade_backup_name("2026-01-02"), "paylune-before-upgrade-2026-01-02.db");
    EXPECT_EQ(replaced_file_name(LocalTime{2026, 1, 2, 3, 4, 5}), "paylune-replaced-2026-01-02-030405.db");
    EXPECT_EQ(parse_backup_name(replaced_file_name(LocalTime{2026, 1, 2, 3, 4, 5})),
              (BackupName{BackupKind::replaced, "2026-01-02", "030405"}));
}

} // namespace
