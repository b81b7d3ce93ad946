// The tables, drawn by the program's style, against the style sheet they used to carry: the same card is
// built twice, once as the screens build it and once with the sheet, and the pictures and measurements
// must match in every state the user can bring about.

#include <QtTest>

#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>

#include "empty_hint.h"
#include "theme.h"

using namespace paylune;

namespace {

// Builds the sheet from the theme's colours. %1 fills both the plain and the alternate background,
// so striped rows look alike. The 10px heading padding is written into the sheet itself; any other
// value appends a second section rule, which wins because it comes later and replaces the padding
// alone: 5 gives "padding: 0px 5px" and leaves the colours and bold font as they were.
QString table_sheet(int heading_padding) {
    return QStringLiteral(R"(
QTreeView { background-color: %1; alternate-background-color: %1; color: %2; border: none; outline: 0;
    selection-background-color: %3; selection-color: %4; }
QTreeView::item { height: 30px; }
QHeaderView { background-color: %5; border: none; }
QHeaderView::section { background-color: %5; color: %6; font-weight: bold; border: none; padding: 0px 10px;
    height: 30px; }
)")
               .arg(theme::ROW_BG.name(), theme::TEXT.name(), theme::SELECTED_BG.name(),
                    theme::SELECTED_TEXT.name(), theme::HEADING_BG.name(), theme::HEADING_TEXT.name()) +
           (heading_padding == theme::HEADING_PADDING
                ? QString()
                : QStringLiteral("QHeaderView::section { padding: 0px %1px; }").arg(heading_padding));
}

const std::vector<theme::Column>& columns() {
    static const std::vector<theme::Column> all = {
        {"name", "Name", 150, Qt::AlignLeft},
        {"amount", "Amount", 90, Qt::AlignRight},
        {"day", "Due Day", 60, Qt::AlignCenter},
        // Narrower than its bold heading: the heading is cut.
        {"notes", "Last Payment", 40, Qt::AlignLeft},
    };
    return all;
}

// The window is handed to make_table_card as the parent, so it must stay alive for as long as the
// card's pointers are used.
struct Table {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    theme::TableCard card;
};

// A card as a screen builds it; with the sheet, the tree is left to the sheet alone, as it used to be.
std::unique_ptr<Table> make_table(const QString& prefix, int heading_padding, bool with_sheet, int rows) {
    auto table = std::make_unique<Table>();
    table->window->resize(420, 200);
    // Registered before the card is made, since the card is made under this prefix. The test
    // builds two tables with one prefix, so the same registration runs twice.
    theme::register_table_style(prefix, heading_padding);
    table->card = theme::make_table_card(table->window.get(), "_tree", columns(), prefix);
    table->card.card->setGeometry(0, 0, 420, 200);
    QTreeWidget* tree = table->card.tree;
    if (with_sheet) {
        // An invalid QVariant removes a dynamic property. Together with the two default palettes
        // this clears what the card had set on the tree, so the sheet's colours and padding are
        // not mixed with the theme's.
        tree->setProperty(theme::TABLE_HEADING_PADDING, QVariant());
        tree->setPalette(QPalette());
        tree->header()->setPalette(QPalette());
        tree->setStyleSheet(table_sheet(heading_padding));
    }
    new EmptyTableHint(tree, QStringLiteral("No payments yet — click to add one"), "_empty_hint", {});
    const theme::RowTag plain{"plain", theme::TEXT, std::nullopt};
    const theme::RowTag tinted{"tinted", QColor("#34d399"), QColor("#102a22")};
    // With 8 rows, r = 1, 4 and 7 are tinted. Row 1 is also the one selected in State::selected,
    // so the selection is compared over a row with colours of its own, while the focused row 2 and
    // the hovered row 3 are plain.
    for (int r = 0; r < rows; ++r)
        theme::add_row(tree, r + 1,
                       {QStringLiteral("Payment %1 with a long name").arg(r),
                        QStringLiteral("£1,%1.50").arg(r), QString::number(r + 1), QStringLiteral("Notes")},
                       r % 3 == 1 ? tinted : plain);
    return table;
}

enum class State { plain, selected, focused, hovered, empty };

// Selecting, focusing and hovering reach for rows 1, 2 and 3, so these states need at least four
// rows. Plain and empty do nothing beyond showing the window; the caller tells them apart by the
// number of rows.
void bring_about(Table& table, State state) {
    QTreeWidget* tree = table.card.tree;
    table.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.window.get()));
    switch (state) {
    case State::plain:
    case State::empty:
        break;
    case State::selected:
        tree->setCurrentItem(tree->topLevelItem(1));
        break;
    case State::focused:
        tree->setCurrentItem(tree->topLevelItem(2));
        tree->setFocus();
        // The window system may grant focus later than it is asked for, so this is retried until
        // it arrives.
        QTRY_VERIFY(tree->hasFocus());
        break;
    case State::hovered: {
        const QRect row = tree->visualItemRect(tree->topLevelItem(3));
        // visualItemRect answers in the viewport's coordinates, so the mouse is moved over the
        // viewport and not the tree.
        QTest::mouseMove(tree->viewport(), row.center());
        // Runs the event loop for a moment, so the hover is handled before the picture is taken.
        QTest::qWait(20);
        break;
    }
    }
}

// RGB32 has no alpha, so both pictures are compared as opaque colours.
QImage picture(const Table& table) {
    return table.card.card->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TableLookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void tables_match_their_sheet_data();
    void tables_match_their_sheet();
};

void TableLookTest::tables_match_their_sheet_data() {
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("state");
    for (int padding : {theme::HEADING_PADDING, theme::NARROW_HEADING_PADDING}) {
        const QByteArray wide =
            padding == theme::HEADING_PADDING ? "headings padded 10" : "headings padded 5";
        QTest::newRow(wide + ", plain") << padding << int(State::plain);
        QTest::newRow(wide + ", a row selected") << padding << int(State::selected);
        QTest::newRow(wide + ", focused") << padding << int(State::focused);
        QTest::newRow(wide + ", a row under the mouse") << padding << int(State::hovered);
        QTest::newRow(wide + ", empty, with its hint") << padding << int(State::empty);
    }
}

void TableLookTest::tables_match_their_sheet() {
    QFETCH(int, padding);
    QFETCH(int, state);
    const QString prefix = QStringLiteral("look%1").arg(padding);
    const int rows = State(state) == State::empty ? 0 : 8;
    auto drawn = make_table(prefix, padding, false, rows);
    auto sheet = make_table(prefix, padding, true, rows);

    // Measured before either window is shown.
    for (int c = 0; c < static_cast<int>(columns().size()); ++c)
        QCOMPARE(drawn->card.tree->header()->sectionSizeHint(c),
                 sheet->card.tree->header()->sectionSizeHint(c));
    QCOMPARE(drawn->card.tree->header()->sizeHint(), sheet->card.tree->header()->sizeHint());
    QCOMPARE(theme::column_text_needs(drawn->card.tree, columns()),
             theme::column_text_needs(sheet->card.tree, columns()));

    // The windows take turns: the sheet's is hidden before the other is shown, so the two do not
    // compete for focus or the mouse.
    bring_about(*sheet, State(state));
    const QImage expected = picture(*sheet);
    sheet->window->hide();
    bring_about(*drawn, State(state));
    const QImage seen = picture(*drawn);
    // An empty table has no first item to measure.
    if (rows > 0)
        QCOMPARE(drawn->card.tree->visualItemRect(drawn->card.tree->topLevelItem(0)),
                 sheet->card.tree->visualItemRect(sheet->card.tree->topLevelItem(0)));
    // Saved before the comparison, because a failing QCOMPARE leaves the function at once. The
    // file names are fixed, so a later failing case replaces the pictures of an earlier one.
    if (seen != expected) {
        expected.save(QDir::temp().filePath("table_look_sheet.png"));
        seen.save(QDir::temp().filePath("table_look_drawn.png"));
    }
    QCOMPARE(seen, expected);
}

QTEST_MAIN(TableLookTest)
#include "test_table_look.moc"
