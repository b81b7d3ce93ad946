// The dashboard's month header, income field, summary cards and entry table, against a real store.

#include <QtTest>

#include "dashboard_support.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Spells out the optional type so a due day can be written beside std::nullopt for entries that
// have none. day(0) is a stored zero and not an absent value; the two are told apart in the store
// even where the table shows them alike.
std::optional<std::int64_t> day(std::int64_t n) {
    return n;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot it is named after. A test builds its own DashboardFixture, puts any entries
// and income it needs in the store, calls open(), then drives the widgets and checks both what is
// displayed and what was stored. Seeding comes before open() because the first display is expected
// to contain it. The expected texts assume that today is 20 December 2025.
class DashboardTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the theme is on the application before a view is built.
    void initTestCase() { theme::apply(*qApp); }

    void opens_the_current_month_with_empty_widgets_filled();
    void steps_across_the_year_boundary_creating_each_month_once();
    void a_new_month_is_seeded_from_the_one_before();
    void saves_income_typed_with_pound_sign_and_commas();
    void refuses_income_that_does_not_read_data();
    void refuses_income_that_does_not_read();
    void accepts_negative_and_zero_income();
    void cards_show_the_month_totals();
    void table_rows_show_each_kind_of_entry();
    void an_empty_month_shows_no_rows();
    void a_failed_month_step_stays_on_the_month_shown();
    void the_table_and_its_scroll_bar_fill_the_table_card();
};

void DashboardTest::opens_the_current_month_with_empty_widgets_filled() {
    DashboardFixture f;
    f.open();
    // The header puts two spaces between month and year, and the comparison is exact.
    QCOMPARE(f.label("_month_lbl")->text(), QString("December  2025"));
    QCOMPARE(f.income_field()->text(), QString());
    // A month without income leaves the field blank, while the cards still show a formatted zero.
    for (const char* key : {"income", "total_out", "remaining", "total_savings"})
        QCOMPARE(f.card(key), QString("£0.00"));
    QCOMPARE(f.label("_status_lbl")->text(), QString("0 of 0 paid"));
    // The test creates no month itself, yet one must exist once the view is open.
    QCOMPARE(get_all_months().size(), std::size_t(1));
}

void DashboardTest::steps_across_the_year_boundary_creating_each_month_once() {
    DashboardFixture f;
    f.open();
    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QCOMPARE(f.label("_month_lbl")->text(), QString("January  2026"));
    // Keeps January's id so that the second visit can be shown to reach the same row and not a
    // duplicate.
    const MonthRecord january = get_or_create_month(2026, 1);
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
    QCOMPARE(f.label("_month_lbl")->text(), QString("December  2025"));
    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QCOMPARE(f.label("_month_lbl")->text(), QString("January  2026"));
    QCOMPARE(f.view().year(), 2026);
    QCOMPARE(f.view().month(), 1);

    const std::vector<MonthRecord> months = get_all_months();
    // Forward, back and forward again touches two months, so the count stays at 2. January at the
    // front means the later month is listed first.
    QCOMPARE(months.size(), std::size_t(2));
    QCOMPARE(months.front().id, january.id);

    // From January the first step back lands on the existing December and the second creates
    // November, which takes the count from 2 to 3.
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
    QCOMPARE(f.label("_month_lbl")->text(), QString("November  2025"));
    QCOMPARE(get_all_months().size(), std::size_t(3));
}

void DashboardTest::a_new_month_is_seeded_from_the_one_before() {
    DashboardFixture f;
    const MonthRecord december = f.december();
    update_month_income(december.id, 1000);
    const std::int64_t rent = add_month_entry(december.id, "Rent", 600, "direct_debit", day(1));
    // Paid in December on purpose: the copy in January must come out unpaid, with no paid amount
    // or date.
    toggle_entry_paid(rent, 1, 600);
    f.open();
    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QCOMPARE(f.tree()->topLevelItemCount(), 1);
    // Name, category, due day and scheduled amount are carried over; the paid columns start again
    // as dashes.
    QCOMPARE(row_texts(f.tree(), 0),
             QStringList({"Rent", "Direct Debit", "Day 1", "£600.00", "—", "Unpaid", "—"}));
    // 1000 income less 600 scheduled carried into January, which has no income yet.
    QCOMPARE(f.card("total_savings"), QString("£-200.00"));
    // Remaining leaves out the carried sum: 0 income less 600 is -600. Total savings adds the 400
    // from December, which gives the -200 above.
    QCOMPARE(f.card("remaining"), QString("£-600.00"));
}

void DashboardTest::saves_income_typed_with_pound_sign_and_commas() {
    DashboardFixture f;
    add_month_entry(f.december().id, "Rent", 600, "direct_debit", day(1));
    f.open();
    // The pound sign and the comma have to be stripped before the text is read as 1250.5.
    f.type_income("£1,250.5");
    QTest::keyClick(f.income_field(), Qt::Key_Return);
    QCOMPARE(f.december().income, std::optional<double>(1250.5));
    QCOMPARE(f.card("income"), QString("£1,250.50"));
    // 1250.50 less the scheduled 600 is 650.50. No earlier month exists to carry from, so total
    // savings shows the same figure.
    QCOMPARE(f.card("remaining"), QString("£650.50"));
    QCOMPARE(f.card("total_savings"), QString("£650.50"));
    // Saving leaves the field as it was typed. The text is rewritten when a month is loaded, which
    // the step away and back below brings about.
    QCOMPARE(f.income_field()->text(), QString("£1,250.5"));

    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
    // A loaded income has two decimals but no pound sign or comma, unlike the card.
    QCOMPARE(f.income_field()->text(), QString("1250.50"));
}

void DashboardTest::refuses_income_that_does_not_read_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("by_return");
    QTest::newRow("empty, Save") << "" << false;
    QTest::newRow("empty, Return") << "" << true;
    QTest::newRow("abc, Save") << "abc" << false;
    QTest::newRow("abc, Return") << "abc" << true;
    QTest::newRow("infinity") << "inf" << false;
    QTest::newRow("not a number") << "nan" << true;
    QTest::newRow("two points") << "1.2.3" << false;
}

void DashboardTest::refuses_income_that_does_not_read() {
    QFETCH(QString, typed);
    QFETCH(bool, by_return);
    DashboardFixture f;
    // A known income of 500 is stored first, so a refused entry that was saved anyway would show
    // up in the store and on the card.
    update_month_income(f.december().id, 500);
    f.open();
    f.type_income(typed);
    SeenBox seen;
    // Has to be armed before the key or click, because a modal message box holds up the test until
    // something answers it.
    answer_box(&seen);
    if (by_return)
        QTest::keyClick(f.income_field(), Qt::Key_Return);
    else
        QTest::mouseClick(f.button("_save_income_btn"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("Invalid"));
    QCOMPARE(seen.text, QString("Enter a valid number for income."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(f.december().income, std::optional<double>(500));
    QCOMPARE(f.card("income"), QString("£500.00"));
    // The refused text stays in the field for correction and is not replaced by the stored 500.00.
    QCOMPARE(f.income_field()->text(), typed);
}

void DashboardTest::accepts_negative_and_zero_income() {
    DashboardFixture f;
    update_month_income(f.december().id, 500);
    f.open();
    QCOMPARE(f.income_field()->text(), QString("500.00"));

    f.type_income("-200");
    QTest::mouseClick(f.button("_save_income_btn"), Qt::LeftButton);
    QCOMPARE(f.december().income, std::optional<double>(-200));
    // The minus sign follows the pound sign in the cards' format.
    QCOMPARE(f.card("income"), QString("£-200.00"));
    // Stepping away and back reloads the field from the store, so the next check reads the saved
    // value and not the typed text.
    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
    QCOMPARE(f.income_field()->text(), QString("-200.00"));

    f.type_income("0");
    QTest::keyClick(f.income_field(), Qt::Key_Return);
    QCOMPARE(f.december().income, std::optional<double>(0));
    QCOMPARE(f.card("income"), QString("£0.00"));
    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QTest::mouseClick(f.button("_prev_btn"), Qt::LeftButton);
    // A stored zero loads as a blank field, just like income that was never set, although the
    // store holds 0 and not null.
    QCOMPARE(f.income_field()->text(), QString());
}

void DashboardTest::cards_show_the_month_totals() {
    DashboardFixture f;
    const MonthRecord november = get_or_create_month(2025, 11);
    update_month_income(november.id, 2000);
    // November ends with 2000 - 1500 = 500, the sum carried into December.
    add_month_entry(november.id, "Old", 1500, "other", std::nullopt);
    const MonthRecord december = f.december(); // opened after November: 500 carried in
    update_month_income(december.id, 1000);
    // December starts with a copy of November's entry. It is removed so that its 1500 does not
    // join the totals checked below.
    for (const MonthEntry& copied : get_month_entries(december.id))
        delete_month_entry(copied.id);
    add_month_entry(december.id, "Rent", 800, "direct_debit", day(1));
    // Scheduled and paid amounts differ so the cards reveal which one was used: the scheduled
    // 1250.50 would make total out 2,050.50.
    const std::int64_t phone = add_month_entry(december.id, "Phone", 1250.5, "credit_card", day(3));
    toggle_entry_paid(phone, 1, 1200);
    f.open();
    // Total out counts the paid entry at what was paid: 800 + 1200.
    QCOMPARE(f.card("income"), QString("£1,000.00"));
    QCOMPARE(f.card("total_out"), QString("£2,000.00"));
    // 1000 - 2000 = -1000, and the 500 from November raises total savings to -500.
    QCOMPARE(f.card("remaining"), QString("£-1,000.00"));
    QCOMPARE(f.card("total_savings"), QString("£-500.00"));
    QCOMPARE(f.label("_status_lbl")->text(), QString("1 of 2 paid"));
}

void DashboardTest::table_rows_show_each_kind_of_entry() {
    DashboardFixture f;
    const std::int64_t month = f.december().id;
    add_month_entry(month, "Rent", 100, "direct_debit", day(5));
    toggle_entry_paid(add_month_entry(month, "Phone", 100, "credit_card", day(12)), 1, 95);
    // Day 0 is displayed as a dash, like a missing day. A paid amount of 0 is displayed as £0.00,
    // which keeps it distinct from the dash of an unpaid entry.
    toggle_entry_paid(add_month_entry(month, "Gift", 30, "variable", day(0)), 1, 0);
    // With no amount given, the entry counts as paid at its scheduled 1234.50.
    toggle_entry_paid(add_month_entry(month, "Water", 1234.5, "loan", std::nullopt), 1);
    add_month_entry(month, "Cover", 38.4, "home_insurance", std::nullopt);
    f.open();

    struct Expected {
        QStringList texts;
        const char* tag;
    };
    // Rows are in display order, not insertion order: Gift was added before Water but comes after
    // it.
    const std::vector<Expected> expected = {
        {{"Rent", "Direct Debit", "Day 5", "£100.00", "—", "Unpaid", "—"}, "unpaid"},
        {{"Phone", "Credit Card", "Day 12", "£100.00", "£95.00", "✓ Paid", "2025-12-20"}, "paid"},
        {{"Water", "Loan / Debt", "—", "£1,234.50", "£1,234.50", "✓ Paid", "2025-12-20"}, "paid"},
        {{"Gift", "Variable", "—", "£30.00", "£0.00", "✓ Paid", "2025-12-20"}, "paid"},
        {{"Cover", "Home Insurance", "—", "£38.40", "—", "Unpaid", "—"}, "unpaid"},
    };
    QCOMPARE(f.tree()->topLevelItemCount(), int(expected.size()));
    // The store returns entries in the same order as the rows, so index r pairs a row with its
    // entry.
    const std::vector<MonthEntry> entries = f.december_entries();
    for (int r = 0; r < int(expected.size()); ++r) {
        QTreeWidgetItem* item = f.tree()->topLevelItem(r);
        QCOMPARE(row_texts(f.tree(), r), expected[r].texts);
        // Column 0 carries the entry's id as text, which identifies the row even if two entries
        // share a name.
        QCOMPARE(item->data(0, Qt::UserRole).toString(), QString::number(entries[r].id));
        QCOMPARE(item->data(0, theme::TAG_ROLE).toString(), QString(expected[r].tag));
        const bool paid = QString(expected[r].tag) == "paid";
        // Colours are set cell by cell, so all seven columns are checked, not just the first.
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(item->foreground(c).color(), QColor(paid ? "#4ade80" : "#fb7185"));
            QCOMPARE(item->background(c).color(), QColor(paid ? "#041a0b" : "#1a0408"));
        }
    }
    QCOMPARE(f.label("_status_lbl")->text(), QString("3 of 5 paid"));
    QCOMPARE(f.tree()->headerItem()->text(4), QString("Paid"));
    // textAlignment() also holds vertical flags; the mask leaves the horizontal part for
    // comparison.
    QCOMPARE(f.tree()->topLevelItem(0)->textAlignment(3) & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    QCOMPARE(f.tree()->topLevelItem(0)->textAlignment(2) & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
}

void DashboardTest::an_empty_month_shows_no_rows() {
    DashboardFixture f;
    f.open();
    QCOMPARE(f.tree()->topLevelItemCount(), 0);
    QCOMPARE(f.tree()->columnCount(), 7);
    QStringList headings;
    for (int c = 0; c < 7; ++c)
        headings << f.tree()->headerItem()->text(c);
    QCOMPARE(headings,
             QStringList({"Payment", "Category", "Due", "Scheduled", "Paid", "Status", "Date Paid"}));
}

void DashboardTest::a_failed_month_step_stays_on_the_month_shown() {
    DashboardFixture f;
    add_month_entry(f.december().id, "Rent", 100, "direct_debit", day(5));
    f.open();
    // Dropped after open(), so December is already on screen and the step to January is what
    // fails.
    f.run_sql("DROP TABLE month_entries");
    SeenBox seen;
    answer_box(&seen);
    QTest::mouseClick(f.button("_next_btn"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("Database Error"));
    QVERIFY(seen.text.contains("month_entries"));
    // Header, month() and rows must all still describe December: a step that fails part way may
    // not leave them on different months.
    QCOMPARE(f.label("_month_lbl")->text(), QString("December  2025"));
    QCOMPARE(f.view().month(), 12);
    QCOMPARE(f.tree()->topLevelItemCount(), 1);
    // Still usable: the next action runs and answers.
    SeenBox select;
    // No row is selected, so Edit answers with the Select notice. A separate SeenBox keeps the
    // earlier error from passing for this answer.
    answer_box(&select);
    QTest::mouseClick(f.button("_edit_btn"), Qt::LeftButton);
    QCOMPARE(select.title, QString("Select"));
}

void DashboardTest::the_table_and_its_scroll_bar_fill_the_table_card() {
    DashboardFixture f;
    f.open();
    f.view().resize(965, 720);
    f.view().show();
    // Geometry is settled once the window is shown and its pending layout events have run.
    QApplication::processEvents();
    QTreeWidget* tree = f.tree();
    auto* scroll = f.view().findChild<QWidget*>("_tree_scroll");
    QVERIFY(scroll);
    QWidget* card = tree->parentWidget();
    QCOMPARE(scroll->parentWidget(), card);
    // No band of the card's colour above, below or beside them.
    QCOMPARE(tree->geometry().top(), 0);
    QCOMPARE(tree->geometry().left(), 0);
    // QRect::bottom() is top + height - 1, so a tree filling a card 100 high ends at 99. right()
    // works the same way.
    QCOMPARE(tree->geometry().bottom(), card->height() - 1);
    QCOMPARE(scroll->geometry().top(), 0);
    QCOMPARE(scroll->geometry().bottom(), card->height() - 1);
    QCOMPARE(scroll->geometry().right(), card->width() - 1);
}

// Supplies main() and the application object that qApp refers to. The moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(DashboardTest)
#include "test_dashboard.moc"
