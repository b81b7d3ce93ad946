// A table filled at once holds every row exactly as one filled row by row: the same texts, id keys,
// alignments, colours and tags in every cell.

#include <QtTest>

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
};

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
    const QAbstractItemModel* expected = one_by_one.tree->model();
    const QAbstractItemModel* actual = at_once.tree->model();
    for (int r = 0; r < expected->rowCount(); ++r) {
        for (int c = 0; c < expected->columnCount(); ++c) {
            const QMap<int, QVariant> want = expected->itemData(expected->index(r, c));
            const QMap<int, QVariant> got = actual->itemData(actual->index(r, c));
            QCOMPARE(got.keys(), want.keys());
            for (int role : want.keys())
                QCOMPARE(got.value(role), want.value(role));
        }
    }
    QCOMPARE(at_once.tree->topLevelItem(3)->data(0, Qt::UserRole).toString(),
             QStringLiteral("1234567890123"));
    theme::add_rows(at_once.tree, {}, tag); // nothing to add changes nothing
    QCOMPARE(at_once.tree->topLevelItemCount(), static_cast<int>(rows.size()));
}

QTEST_MAIN(TestTableRows)
#include "test_table_rows.moc"
