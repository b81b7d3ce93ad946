// A table filled at once holds every row exactly as one filled row by row: the same texts, id keys,
// alignments, colours and tags in every cell; and its cells drawn from their kept pictures look as drawn
// afresh.

#include <QtTest>

#include <QPixmapCache>
#include <QTreeWidget>

#include "theme.h"

using namespace paylune;

namespace {

const std::vector<theme::Column>& columns() {
    static const std::vector<theme::Column> all = {
        {"month", "Month", 150, Qt::AlignLeft},
        {"amount", "Amount", 90, Qt::AlignRight},
        {"date", "Date", 90, Qt::AlignHCenter},
    };
    return all;
}

} // namespace

class TestTableRows : public QObject {
    Q_OBJECT
private slots:
    void rows_added_at_once_match_rows_added_one_by_one();
    void rows_of_their_own_tags_and_tooltips_match_rows_added_one_by_one();
    void cells_drawn_from_their_pictures_match_cells_drawn_afresh();
};

namespace {

void compare_every_role(const QTreeWidget* expected_tree, const QTreeWidget* actual_tree) {
    const QAbstractItemModel* expected = expected_tree->model();
    const QAbstractItemModel* actual = actual_tree->model();
    QCOMPARE(actual->rowCount(), expected->rowCount());
    for (int r = 0; r < expected->rowCount(); ++r) {
        for (int c = 0; c < expected->columnCount(); ++c) {
            const QMap<int, QVariant> want = expected->itemData(expected->index(r, c));
            const QMap<int, QVariant> got = actual->itemData(actual->index(r, c));
            QCOMPARE(got.keys(), want.keys());
            for (int role : want.keys())
                QCOMPARE(got.value(role), want.value(role));
        }
    }
}

} // namespace

void TestTableRows::rows_added_at_once_match_rows_added_one_by_one() {
    theme::register_table_style("T");
    QWidget parent;
    theme::TableCard one_by_one = theme::make_table_card(&parent, "_one_by_one", columns(), "T");
    theme::TableCard at_once = theme::make_table_card(&parent, "_at_once", columns(), "T");
    const theme::RowTag tag{QStringLiteral("late"), QColor("#f43f5e"), QColor("#2a0f16")};
    // The third row is shorter than the first, the shape the others are cloned from.
    const std::vector<theme::TableRow> rows = {
        {41, {"June 2025", "£240.00", "—"}},
        {7, {"May 2025", "£1,240.50", "2025-05-31"}},
        {-3, {"April 2025", "£0.00"}},
        {1234567890123, {"March 2025", "", "2025-03-01"}},
    };
    for (const theme::TableRow& row : rows)
        theme::add_row(one_by_one.tree, row.id, row.texts, tag);
    theme::add_rows(at_once.tree, rows, tag);

    QCOMPARE(at_once.tree->topLevelItemCount(), static_cast<int>(rows.size()));
    compare_every_role(one_by_one.tree, at_once.tree);
    QCOMPARE(at_once.tree->topLevelItem(3)->data(0, Qt::UserRole).toString(),
             QStringLiteral("1234567890123"));
    theme::add_rows(at_once.tree, {}, tag); // nothing to add changes nothing
    QCOMPARE(at_once.tree->topLevelItemCount(), static_cast<int>(rows.size()));
}

// The payments' and the dashboard's rows: tags differing row by row, a tooltip on one cell (empty for some
// rows) or on every cell, a first row with tooltips the rows cloned after it must not take.
void TestTableRows::rows_of_their_own_tags_and_tooltips_match_rows_added_one_by_one() {
    theme::register_table_style("T");
    QWidget parent;
    theme::TableCard one_by_one = theme::make_table_card(&parent, "_one_by_one", columns(), "T");
    theme::TableCard at_once = theme::make_table_card(&parent, "_at_once", columns(), "T");
    const theme::RowTag active{QStringLiteral("active"), QColor("#e2e8f0"), std::nullopt};
    const theme::RowTag inactive{QStringLiteral("inactive"), QColor("#475569"), QColor("#0d0d1a")};
    const std::vector<theme::TableRow> rows = {
        {5, {"Mortgage 🏠", "£950.00", "Day 1"}, &inactive, {{1, "Paid off in 3 months"}}},
        {6, {"Petrol ⛽", "£60.00", "—"}, nullptr, {{1, ""}}},
        {7, {"Gym", "£25.00", "Day 9"}, &inactive, {}},
        {8,
         {"Phone", "£12.50", "Day 3"},
         &active,
         {{0, "Due in 2 days"}, {1, "Due in 2 days"}, {2, "Due in 2 days"}}},
        {9, {"Water", "£30.00"}, &inactive, {{2, "past the texts"}}},
        {10, {"Broadband", "£28.00", "Day 20"}, nullptr, {{0, "Overdue"}}},
    };
    for (const theme::TableRow& row : rows) {
        QTreeWidgetItem* item =
            theme::add_row(one_by_one.tree, row.id, row.texts, row.tag ? *row.tag : active);
        for (const auto& [column, tip] : row.tooltips)
            item->setToolTip(column, tip);
    }
    theme::add_rows(at_once.tree, rows, active);
    compare_every_role(one_by_one.tree, at_once.tree);
}

// Each cell is drawn once into a picture shown on later paints: a cell whose text, tag or selection has
// changed since must show as a table drawn with no pictures kept.
void TestTableRows::cells_drawn_from_their_pictures_match_cells_drawn_afresh() {
    theme::register_table_style("P");
    QWidget window;
    window.resize(400, 200);
    theme::TableCard card = theme::make_table_card(&window, "_pictured", columns(), "P");
    card.card->resize(400, 200);
    const theme::RowTag unpaid{QStringLiteral("unpaid"), QColor("#e2e8f0"), QColor("#1e293b")};
    const theme::RowTag paid{QStringLiteral("paid"), QColor("#86efac"), QColor("#14321f")};
    theme::add_row(card.tree, 1, {"Mortgage 🏠", "£875.50", "—"}, unpaid);
    theme::add_row(card.tree, 2, {"Council Tax", "£142.00", "—"}, unpaid);
    theme::add_row(card.tree, 3, {"Netflix", "£10.99", "2025-06-12"}, unpaid);
    window.show();
    card.card->grab(); // the pictures of the first state
    card.tree->clear();
    theme::add_row(card.tree, 1, {"Mortgage 🏠", "£875.50", "2025-06-02"}, paid);
    theme::add_row(card.tree, 2, {"Council Tax", "£142.00", "—"}, unpaid);
    theme::add_row(card.tree, 3, {"Netflix", "£10.99", "2025-06-12"}, paid);
    card.tree->setCurrentItem(card.tree->topLevelItem(1));
    const QImage from_pictures = card.card->grab().toImage();
    QPixmapCache::clear();
    const QImage afresh = card.card->grab().toImage();
    QCOMPARE(from_pictures.size(), afresh.size());
    QVERIFY(from_pictures == afresh);
}

QTEST_MAIN(TestTableRows)
#include "test_table_rows.moc"
