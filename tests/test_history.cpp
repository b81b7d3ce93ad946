// The history screen against a real store: the month table, the detail pane, Refresh and the export.
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include <fstream>

#include "export_dialog.h"
#include "gui_support.h"
#include "history.h"
#include "store_guard.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// The title before any month is read; it also stays when the first read fails.
const QString PLACEHOLDER = QStringLiteral("Select a month to view details");

// Day 15 is the default because the export test expects payments dated 2025-07-15. The cleanup
// below does not release the clock, so a test whose rows depend on today's date calls this before
// it builds its Screen.
void fix_clock(int year, int month, int day = 15) {
    set_fixed_clock(LocalTime{year, month, day, 10, 30});
}

/// The screen as the user has it: shown, laid out, with its widgets found by name.
struct Screen {
    // The view shows the store's months without a Refresh, so a test creates its TempStore and its
    // data before it declares a Screen.
    HistoryView view;
    Screen() {
        view.resize(1000, 640);
        view.show();
        // Waits until the window is really on screen, because the clicks below are aimed at row
        // positions that exist only after layout.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Widgets are found by object name, so renaming one in the view makes findChild return null
    // here.
    QTreeWidget* list() { return view.findChild<QTreeWidget*>("_list"); }
    QLabel* title() { return view.findChild<QLabel*>("_detail_title"); }
    QLabel* body() { return view.findChild<QLabel*>("_detail_body"); }
    QPushButton* button(const char* name) { return view.findChild<QPushButton*>(name); }
    void click_row(int row) {
        QRect rect = list()->visualItemRect(list()->topLevelItem(row));
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the tree widget around it.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void double_click_row(int row) {
        // Through the window, so the pair arrives as a real one does: press, release, press, double click.
        QPoint centre = list()->visualItemRect(list()->topLevelItem(row)).center();
        // This event goes to the window, so the row's centre is first mapped from the viewport to
        // the view.
        QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, list()->viewport()->mapTo(&view, centre));
    }
};

// A file that cannot be opened reads as empty text, so a missing export shows up as a failed
// comparison in the caller.
QString read_utf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The entry is first added with its planned amount and then marked paid. With no paid_at the
// planned amount stands: "Payday loan" stays at 20.00. With one, that amount counts instead:
// "Mortgage" moves from 950 to 975.25.
std::int64_t add_paid(std::int64_t month_id, const std::string& name, double amount,
                      const std::string& category, std::optional<std::int64_t> day,
                      std::optional<double> paid_at) {
    std::int64_t id = add_month_entry(month_id, name, amount, category, day);
    toggle_entry_paid(id, 1, paid_at);
    return id;
}

/// July 2025 with two million carried in from June, outgoings over its income and awkward entries.
std::int64_t make_fixture_month() {
    // Keep this order: June has its income before July is created, and July is then expected to
    // show two million brought in.
    MonthRecord june = get_or_create_month(2025, 6);
    update_month_income(june.id, 2000000);
    MonthRecord july = get_or_create_month(2025, 7);
    update_month_income(july.id, 1000);
    add_month_entry(july.id, "Council Tax", 145.50, "direct_debit", 1);
    add_paid(july.id, "Mortgage", 950, "direct_debit", 28, 975.25);
    // This name is longer than the 26 characters an entry line gives it, so the detail must cut
    // it.
    add_month_entry(july.id, "A very long subscription name here", 12.99, "credit_card", 15);
    // Day 0 is shown like a missing day: the column stays blank.
    add_paid(july.id, "Payday loan", 20, "loan", 0, std::nullopt);
    // 10,000.00 needs nine characters where the entry's amount column has eight, so this line
    // grows by one instead of losing a digit.
    add_month_entry(july.id, "Home extension", 10000, "loan", 5);
    add_month_entry(july.id, "Café crème 😀", 4.50, "variable", std::nullopt);
    // A payment of 0.0 is a value, not a missing one: the totals count nothing for it, while its
    // own line still shows the planned 30.00.
    add_paid(july.id, "Gym", 30, "other", 9, 0.0);
    return july.id;
}

// 48 box-drawing characters, shared by the expected detail and the check of a month with no
// entries.
const QString RULE = QString(48, QChar(0x2500));

// Paid is 975.25 + 20 + 0 = 995.25 and unpaid is 145.50 + 12.99 + 10,000 + 4.50 = 10,162.99,
// together 11,158.24. Remaining is 1,000 less that, -10,158.24, and adding the 2,000,000 brought
// in gives 1,989,841.76. Entries keep the order in which they were added, not the order of their
// days.
const QStringList FIXTURE_DETAIL = {
    "Income:              £  1,000.00",
    "Savings brought in:  £2,000,000.00",
    "",
    "Total outgoings:     £ 11,158.24",
    "  Paid:              £    995.25",
    "  Unpaid:            £ 10,162.99",
    "",
    "Remaining:           £-10,158.24",
    "TOTAL SAVINGS:       £1,989,841.76",
    "",
    RULE,
    "PAYMENTS",
    RULE,
    "  Council Tax                 £  145.50  D 1  UNPAID",
    "  Mortgage                    £  975.25  D28  PAID  ",
    "  A very long subscription n  £   12.99  D15  UNPAID",
    "  Payday loan                 £   20.00       PAID  ",
    "  Home extension              £10,000.00  D 5  UNPAID",
    "  Café crème 😀                £    4.50       UNPAID",
    "  Gym                         £   30.00  D 9  PAID  ",
};

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so fonts, colours and column widths are measured with the
    // theme in force.
    void initTestCase() { theme::apply(*qApp); }
    // The prompts set below capture locals of their test by reference. Dropping the prompt after
    // each test, failed ones included, keeps it from being called once those locals are gone.
    void cleanup() { set_save_path_prompt({}); }

    void frame_shows_titles_buttons_and_columns();
    void rows_show_totals_and_standing();
    void current_month_follows_the_clock_at_each_load();
    void no_months_gives_empty_table_and_no_export();
    void detail_is_written_line_by_line();
    void closed_month_detail_title_says_so();
    void keyboard_moves_the_detail();
    void refresh_empties_selection_but_keeps_detail();
    void export_without_selection_asks_for_one();
    void export_hands_the_month_read_afresh_to_the_writer();
    void double_click_exports_the_clicked_month();
    void store_failure_is_shown_and_table_kept();
};

void TestHistory::frame_shows_titles_buttons_and_columns() {
    TempStore store;
    Screen screen;
    QCOMPARE(screen.view.findChild<QLabel*>("_title_lbl")->text(), QStringLiteral("📅  Monthly History"));
    QCOMPARE(screen.view.findChild<QLabel*>("_subtitle_lbl")->text(),
             QStringLiteral("  —  Click to view · Double-click to export"));
    QCOMPARE(screen.button("export_btn")->text(), QStringLiteral("📥  Export Selected"));
    QCOMPARE(screen.button("export_btn")->width(), 150);
    QCOMPARE(screen.button("refresh_btn")->text(), QStringLiteral("🔄  Refresh"));
    QCOMPARE(screen.button("refresh_btn")->width(), 100);
    QVERIFY(screen.button("export_btn")->x() < screen.button("refresh_btn")->x());
    // The buttons' parent holds no labels at any depth, so the title and subtitle must live
    // outside it.
    QCOMPARE(screen.button("export_btn")->parentWidget()->findChildren<QLabel*>().size(), 0);

    QTreeWidget* list = screen.list();
    const QStringList headings = {"Month", "Income", "Out", "Left", "Savings", "Status"};
    const QList<int> widths = {130, 90, 90, 80, 80, 65};
    const QList<Qt::Alignment> alignments = {Qt::AlignLeft,  Qt::AlignRight, Qt::AlignRight,
                                             Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter};
    QCOMPARE(list->columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(list->headerItem()->text(c), headings[c]);
        QCOMPARE(list->columnWidth(c), widths[c]);
        // The mask removes the vertical alignment bits, so only left, right or centre is compared.
        QCOMPARE(Qt::Alignment(list->headerItem()->textAlignment(c)) & Qt::AlignHorizontal_Mask,
                 alignments[c]);
    }
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    // The column widths add up to this: 130 + 90 + 90 + 80 + 80 + 65 = 535, leaving no extra room
    // for a frame or a scroll bar.
    QCOMPARE(list->width(), 535);
    // The detail card, to the list's right, takes the width the list leaves.
    QScrollArea* scroll = screen.view.findChild<QScrollArea*>("_detail_scroll");
    // Both positions are mapped to the view, since x() alone is relative to each widget's own
    // parent.
    QVERIFY(scroll->mapTo(&screen.view, QPoint()).x() > list->mapTo(&screen.view, QPoint()).x() + 535);
    QVERIFY(scroll->width() > 300);

    QCOMPARE(screen.title()->text(), PLACEHOLDER);
    QCOMPARE(screen.body()->text(), QString());
    // Payment names are free text; as plain text, a name with angle brackets is shown as typed and
    // not read as markup.
    QCOMPARE(screen.body()->textFormat(), Qt::PlainText);
    QVERIFY(screen.body()->wordWrap());
    QCOMPARE(screen.body()->maximumWidth(), 560);
    // The detail lines up its columns with spaces, which works only in a font whose characters
    // share one width.
    QVERIFY(QFontInfo(screen.body()->font()).fixedPitch());
}

void TestHistory::rows_show_totals_and_standing() {
    TempStore store;
    fix_clock(2025, 6);
    // Months are created out of order and before any income is set. The table must sort them
    // newest first by year and month, and with nothing carried in, Savings equals Left in every
    // row.
    MonthRecord june_2024 = get_or_create_month(2024, 6);
    MonthRecord april = get_or_create_month(2025, 4);
    MonthRecord may = get_or_create_month(2025, 5);
    MonthRecord june = get_or_create_month(2025, 6);
    update_month_income(june.id, 2500);
    add_month_entry(june.id, "Mortgage", 1000, "direct_debit", 1);
    add_paid(june.id, "Phone", 230, "other", 3, 234.5);
    // June is both closed and the current month; its row must say "Now", so being current wins
    // over being closed.
    close_month(june.id);
    update_month_income(may.id, 1000);
    add_month_entry(may.id, "Rent", 1012.5, "direct_debit", 2);
    close_month(may.id);
    update_month_income(april.id, 1234567.891);
    update_month_income(june_2024.id, 10);

    Screen screen;
    QTreeWidget* list = screen.list();
    struct Expected {
        QStringList texts;
        QString tag;
        QColor colour;
    };
    // June's outgoings use the price paid for the phone: 1,000 + 234.50 = 1,234.50, which leaves
    // 1,265.50 of 2,500. May overspends by 12.50 and shows a negative Left.
    const QList<Expected> rows = {
        {{"June 2025", "£2,500.00", "£1,234.50", "£1,265.50", "£1,265.50", "Now"},
         "current",
         QColor("#4ade80")},
        {{"May 2025", "£1,000.00", "£1,012.50", "£-12.50", "£-12.50", "Done"}, "closed", QColor("#64748b")},
        {{"April 2025", "£1,234,567.89", "£0.00", "£1,234,567.89", "£1,234,567.89", "Open"},
         "open",
         QColor("#e2e8f0")},
        {{"June 2024", "£10.00", "£0.00", "£10.00", "£10.00", "Open"}, "open", QColor("#e2e8f0")},
    };
    QCOMPARE(list->topLevelItemCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(row_texts(list, r), rows[r].texts);
        QTreeWidgetItem* item = list->topLevelItem(r);
        QCOMPARE(item->data(0, theme::TAG_ROLE).toString(), rows[r].tag);
        // The colour is set on each cell, so every column is checked and not just the one that
        // carries the tag.
        for (int c = 0; c < list->columnCount(); ++c)
            QCOMPARE(item->foreground(c).color(), rows[r].colour);
    }
    // No text is cut: a column widens when its texts need it (and gives up what they do not need when the
    // detail beside it needs the room), and the list follows its columns.
    const QFontMetricsF metrics(list->font());
    // Sums the real column widths, because the large April amounts may have widened some beyond
    // the 535 in total that an empty table has.
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        for (int r = 0; r < rows.size(); ++r)
            QVERIFY2(metrics.horizontalAdvance(rows[r].texts[c]) + theme::cell_text_margins(list) <=
                         list->columnWidth(c),
                     qPrintable(rows[r].texts[c]));
        total += list->columnWidth(c);
    }
    QCOMPARE(list->width(), total);
    // The month's id is kept as text on the first column. Checking the first and last rows shows
    // that the ids were sorted along with the texts.
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toString(), QString::number(june.id));
    QCOMPARE(list->topLevelItem(3)->data(0, Qt::UserRole).toString(), QString::number(june_2024.id));
    QVERIFY(list->selectedItems().isEmpty());
}

// The same month number in two years makes sure that the year is compared too: by month alone,
// both rows would say "Now".
void TestHistory::current_month_follows_the_clock_at_each_load() {
    TempStore store;
    fix_clock(2025, 6);
    MonthRecord june_2024 = get_or_create_month(2024, 6);
    MonthRecord june = get_or_create_month(2025, 6);
    close_month(june.id);
    Screen screen;
    QCOMPARE(screen.list()->topLevelItem(0)->text(5), QStringLiteral("Now"));
    QCOMPARE(screen.list()->topLevelItem(1)->text(5), QStringLiteral("Open"));

    fix_clock(2024, 6);
    // Moving the clock alone changes nothing on screen; the standing is worked out when the rows
    // are loaded.
    QCOMPARE(screen.list()->topLevelItem(0)->text(5), QStringLiteral("Now"));
    QTest::mouseClick(screen.button("refresh_btn"), Qt::LeftButton);
    // June 2025 was closed all along, and that shows only once it is no longer the current month.
    QCOMPARE(screen.list()->topLevelItem(0)->text(5), QStringLiteral("Done"));
    QCOMPARE(screen.list()->topLevelItem(0)->foreground(0).color(), QColor("#64748b"));
    QCOMPARE(screen.list()->topLevelItem(1)->text(5), QStringLiteral("Now"));
    QCOMPARE(screen.list()->topLevelItem(1)->data(0, theme::TAG_ROLE).toString(), QStringLiteral("current"));
}

void TestHistory::no_months_gives_empty_table_and_no_export() {
    TempStore store;
    Screen screen;
    QCOMPARE(screen.list()->topLevelItemCount(), 0);
    QCOMPARE(screen.title()->text(), PLACEHOLDER);

    bool prompted = false;
    // Returning an empty path stands for a cancelled dialog, and the flag records whether the view
    // got as far as asking for a path.
    set_save_path_prompt([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        prompted = true;
        return QString();
    });
    SeenBox by_button;
    // The answer is arranged before the click, because the box's fields are checked as soon as the
    // click returns.
    answer_box(&by_button);
    QTest::mouseClick(screen.button("export_btn"), Qt::LeftButton);
    QVERIFY(by_button.shown);
    QCOMPARE(by_button.title, QStringLiteral("Select"));
    QCOMPARE(by_button.text, QStringLiteral("Select a month first."));
    QCOMPARE(by_button.icon, QMessageBox::Information);

    SeenBox by_double_click;
    answer_box(&by_double_click);
    // With no rows this point lies on empty table space, so a double click that hits no item must
    // ask for a month just as the button does.
    QTest::mouseDClick(screen.list()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(by_double_click.shown);
    QCOMPARE(by_double_click.title, QStringLiteral("Select"));
    QCOMPARE(by_double_click.text, QStringLiteral("Select a month first."));
    QVERIFY(!prompted);
}

void TestHistory::detail_is_written_line_by_line() {
    TempStore store;
    fix_clock(2025, 7);
    make_fixture_month();
    Screen screen;
    screen.click_row(0);
    QCOMPARE(screen.title()->text(), QStringLiteral("July 2025"));
    const QString shown = screen.body()->text();
    // Compared as a list first, so a failure names the first line that differs and not just two
    // long texts.
    QCOMPARE(shown.split('\n'), FIXTURE_DETAIL);
    QCOMPARE(shown, FIXTURE_DETAIL.join('\n'));
    // Lines keep their columns: the body is as wide as its widest line (within the wrap length of 560).
    const QFontMetrics metrics(screen.body()->font());
    int widest = 0;
    for (const QString& line : FIXTURE_DETAIL)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QVERIFY(screen.body()->width() >= widest);
    QVERIFY(screen.body()->width() <= 560);
    // Each entry line is 52 characters unless its amount overflows; characters, not bytes or UTF-16 units.
    QCOMPARE(QString("  Café crème 😀                £    4.50       UNPAID").toUcs4().size(), 52);
}

void TestHistory::closed_month_detail_title_says_so() {
    TempStore store;
    fix_clock(2025, 6);
    MonthRecord may = get_or_create_month(2025, 5);
    MonthRecord june = get_or_create_month(2025, 6);
    close_month(may.id);
    close_month(june.id);
    Screen screen;
    screen.click_row(1);
    QCOMPARE(screen.title()->text(), QStringLiteral("May 2025  [CLOSED]"));
    screen.click_row(0);
    // The title reports closure even for the current month, whose row says "Now" in the table.
    QCOMPARE(screen.title()->text(), QStringLiteral("June 2025  [CLOSED]"));
    // A month without entries still gets the PAYMENTS heading and ends at the second rule, with no
    // newline or filler text after it.
    QVERIFY(screen.body()->text().endsWith(RULE + "\nPAYMENTS\n" + RULE));
}

void TestHistory::keyboard_moves_the_detail() {
    TempStore store;
    fix_clock(2025, 7);
    make_fixture_month();
    Screen screen;
    // The click gives the list the keyboard focus and a current row for the arrow keys to move
    // from.
    screen.click_row(0);
    QTest::keyClick(screen.list(), Qt::Key_Down);
    // value(0) gives null for an empty selection, so the comparison fails cleanly where indexing
    // would be out of range.
    QCOMPARE(screen.list()->selectedItems().value(0), screen.list()->topLevelItem(1));
    QCOMPARE(screen.title()->text(), QStringLiteral("June 2025"));
    QVERIFY(screen.body()->text().startsWith("Income:              £2,000,000.00\n"));
    QTest::keyClick(screen.list(), Qt::Key_Up);
    QCOMPARE(screen.title()->text(), QStringLiteral("July 2025"));
}

void TestHistory::refresh_empties_selection_but_keeps_detail() {
    TempStore store;
    fix_clock(2025, 7);
    std::int64_t july = make_fixture_month();
    Screen screen;
    screen.click_row(0);
    const QString detail = screen.body()->text();
    QCOMPARE(detail, FIXTURE_DETAIL.join('\n'));

    // Changed behind the screen's back, so that table and detail can be told apart after Refresh:
    // the row takes the new income while the pane keeps the text read at the click.
    update_month_income(july, 3000);
    QTest::mouseClick(screen.button("refresh_btn"), Qt::LeftButton);
    QVERIFY(screen.list()->selectedItems().isEmpty());
    QCOMPARE(screen.list()->topLevelItem(0)->text(1), QStringLiteral("£3,000.00"));
    QCOMPARE(screen.title()->text(), QStringLiteral("July 2025"));
    QCOMPARE(screen.body()->text(), detail);
}

void TestHistory::export_without_selection_asks_for_one() {
    TempStore store;
    fix_clock(2025, 7);
    make_fixture_month();
    Screen screen;
    screen.click_row(0);
    // Refresh clears the selection while the pane still shows July. Export must go by the
    // selection, so it asks for a month and does not export the one on display.
    QTest::mouseClick(screen.button("refresh_btn"), Qt::LeftButton);
    bool prompted = false;
    set_save_path_prompt([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        prompted = true;
        return QString();
    });
    SeenBox seen;
    answer_box(&seen);
    QTest::mouseClick(screen.button("export_btn"), Qt::LeftButton);
    QCOMPARE(seen.title, QStringLiteral("Select"));
    QCOMPARE(seen.text, QStringLiteral("Select a month first."));
    QVERIFY(!prompted);
}

void TestHistory::export_hands_the_month_read_afresh_to_the_writer() {
    TempStore store;
    fix_clock(2025, 7);
    std::int64_t july = make_fixture_month();
    Screen screen;
    screen.click_row(0);
    // Changed after the detail was read: the export must see the store as it is now.
    update_month_income(july, 1500);
    add_month_entry(july, "Late addition", 7.25, "variable", 3);

    const QString path = QString::fromStdString((store.folder() / "july.txt").string());
    QString asked_title, asked_name;
    QWidget* asked_parent = nullptr;
    set_save_path_prompt(
        [&](QWidget* parent, const QString& title, const QString& name, const QString&, const QString&) {
            asked_parent = parent;
            asked_title = title;
            asked_name = name;
            return path;
        });
    SeenBox exported;
    answer_box(&exported);
    QTest::mouseClick(screen.button("export_btn"), Qt::LeftButton);
    // The view itself is passed as the parent, which places the save dialog over the right window.
    QCOMPARE(asked_parent, &screen.view);
    QCOMPARE(asked_title, QStringLiteral("Export Month"));
    // The suggested name is built from the month's name and year and carries no extension.
    QCOMPARE(asked_name, QStringLiteral("Paylune_July_2025"));
    QCOMPARE(exported.title, QStringLiteral("Exported"));
    QCOMPARE(exported.text, QStringLiteral("Saved to:\n") + path);

    const QStringList report = read_utf8(path).split('\n');
    // Guards the indexing below: an unreadable file splits into a single empty line, and report[1]
    // would then be out of range.
    QVERIFY(report.size() > 20);
    QCOMPARE(report[1].trimmed(), QStringLiteral("PAYLUNE — JULY 2025"));
    QVERIFY(report.contains("  Income:                     £1,500.00"));
    QVERIFY(report.contains("  Savings brought in:      £2,000,000.00"));
    // The late entry is included: 11,158.24 + 7.25 = 11,165.49. Set against the new income of
    // 1,500, that leaves -9,665.49 on the next line.
    QVERIFY(report.contains("  Total outgoings:           £11,165.49"));
    QVERIFY(report.contains("  Remaining (income−out):    £-9,665.49"));
    QVERIFY(report.contains("  Late addition                     £7.25  Day 3   UNPAID "));
    // The report shows the planned 950.00 where the detail pane shows the 975.25 paid. The date is
    // the fixed clock's day when the entry was marked paid.
    QVERIFY(report.contains("  Mortgage                        £950.00  Day 28  PAID   (2025-07-15)"));
}

void TestHistory::double_click_exports_the_clicked_month() {
    TempStore store;
    fix_clock(2025, 7);
    make_fixture_month();
    Screen screen;
    const QString path = QString::fromStdString((store.folder() / "june.txt").string());
    QString asked_name;
    set_save_path_prompt([&](QWidget*, const QString&, const QString& name, const QString&, const QString&) {
        asked_name = name;
        return path;
    });
    SeenBox exported;
    answer_box(&exported);
    // Nothing is selected beforehand, so the first press of the pair has to select June before the
    // double click exports it. Row 1 is used so that falling back to the first row would be
    // noticed.
    screen.double_click_row(1);
    QCOMPARE(screen.title()->text(), QStringLiteral("June 2025"));
    QCOMPARE(asked_name, QStringLiteral("Paylune_June_2025"));
    QCOMPARE(exported.title, QStringLiteral("Exported"));
    QVERIFY(read_utf8(path).contains("  Income:                  £2,000,000.00"));
}

void TestHistory::store_failure_is_shown_and_table_kept() {
    TempStore store;
    fix_clock(2025, 7);
    make_fixture_month();
    Screen screen;
    // Taken while the store still works, to compare with the table after the failed Refresh.
    const QStringList first_row = row_texts(screen.list(), 0);

    // A regular file where the data folder should be: every store call now fails.
    const std::filesystem::path blocker = store.folder() / "blocker";
    std::ofstream(blocker) << "not a folder";
    set_db_path(blocker / "paylune.db");

    SeenBox on_refresh;
    answer_box(&on_refresh);
    QTest::mouseClick(screen.button("refresh_btn"), Qt::LeftButton);
    QCOMPARE(on_refresh.title, STORE_ERROR_TITLE);
    // Both months are still listed, so the view must have read the store before it cleared any
    // rows.
    QCOMPARE(screen.list()->topLevelItemCount(), 2);
    QCOMPARE(row_texts(screen.list(), 0), first_row);

    SeenBox on_select;
    answer_box(&on_select);
    screen.click_row(0);
    QCOMPARE(on_select.title, STORE_ERROR_TITLE);
    // No month had been read before this click, so the pane keeps its first state and shows no
    // half-filled detail.
    QCOMPARE(screen.title()->text(), PLACEHOLDER);
    QCOMPARE(screen.body()->text(), QString());

    bool prompted = false;
    set_save_path_prompt([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        prompted = true;
        return QString();
    });
    SeenBox on_export;
    answer_box(&on_export);
    QTest::mouseClick(screen.button("export_btn"), Qt::LeftButton);
    // A store error here, and not "Select a month first.", shows that the row stayed selected
    // after its failed read. It also shows that the month is read before a path is asked for, so
    // the user never picks a file for an export that cannot be made.
    QCOMPARE(on_export.title, STORE_ERROR_TITLE);
    QVERIFY(!prompted);
}

// Creates the QApplication before the tests run, which initTestCase relies on when it uses qApp.
QTEST_MAIN(TestHistory)
#include "test_history.moc"
