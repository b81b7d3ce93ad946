// A cell of plain text drawn with its text laid out once gives the very pixels the style's own drawing of
// the cell gives, in every state and alignment a table shows, drawn afresh or from the kept layout of the
// same text; what it cannot draw so it leaves to the style.

#include <QtTest>

#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "plain_cell.h"
#include "theme.h"

using namespace paylune;

namespace {

// Reaches the delegate's own reading of a cell into its option.
class OptionReader : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

struct Cell {
    QString text;
    Qt::Alignment alignment;
    int width;
    QStyle::State state;
    bool plain;
};

const QStyle::State SHOWN = QStyle::State_Enabled | QStyle::State_Active;

QImage blank(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor("#123456"));
    return image;
}

} // namespace

class PlainCellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void plain_text_is_drawn_as_the_style_draws_it();
};

void PlainCellTest::plain_text_is_drawn_as_the_style_draws_it() {
    theme::register_table_style("C");
    QWidget parent;
    theme::TableCard table =
        theme::make_table_card(&parent, "_cells", {{"c", "Cell", 150, Qt::AlignLeft}}, "C");
    QTreeWidget* tree = table.tree;
    const theme::RowTag tag{QStringLiteral("due"), QColor("#fb7185"), QColor("#1a0408")};
    const std::vector<Cell> cells = {
        {"Council tax", Qt::AlignLeft | Qt::AlignVCenter, 150, SHOWN, true},
        {"£1,234.56", Qt::AlignRight | Qt::AlignVCenter, 95, SHOWN, true},
        {"Day 28", Qt::AlignHCenter | Qt::AlignVCenter, 60, SHOWN, true},
        {"—", Qt::AlignHCenter | Qt::AlignVCenter, 61, SHOWN | QStyle::State_Selected, true},
        {"Straße · Zürich · Ελλάδα", Qt::AlignLeft | Qt::AlignVCenter, 200, SHOWN | QStyle::State_MouseOver,
         true},
        {" spaced out ", Qt::AlignRight | Qt::AlignVCenter, 120, QStyle::State_Enabled, true},
        {"Not paid", Qt::AlignLeft | Qt::AlignTop, 90, QStyle::State_None, true},
        {"Selected, window in the back", Qt::AlignLeft | Qt::AlignBottom, 220,
         QStyle::State_Enabled | QStyle::State_Selected, true},
        {"A name far too long for its narrow column", Qt::AlignLeft | Qt::AlignVCenter, 80, SHOWN, false},
        {"£-9,999,999.99", Qt::AlignRight | Qt::AlignVCenter, 40, SHOWN | QStyle::State_Selected, false},
        {"two\nlines", Qt::AlignLeft | Qt::AlignVCenter, 150, SHOWN, false},
        {"", Qt::AlignLeft | Qt::AlignVCenter, 150, SHOWN, false},
        // Texts seen above in cells of other sizes and states.
        {"Council tax", Qt::AlignLeft | Qt::AlignVCenter, 70, SHOWN, false},
        {"Council tax", Qt::AlignRight | Qt::AlignVCenter, 150, SHOWN | QStyle::State_Selected, true},
        {"£1,234.56", Qt::AlignRight | Qt::AlignVCenter, 96, QStyle::State_Enabled, true},
    };
    for (const Cell& cell : cells) {
        tree->clear();
        QTreeWidgetItem* item = theme::add_row(tree, 1, {cell.text}, tag);
        item->setTextAlignment(0, cell.alignment);
        OptionReader reader;
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.widget = tree;
        option.font = tree->font();
        option.fontMetrics = tree->fontMetrics();
        option.rect = QRect(7, 3, cell.width, theme::TABLE_ROW_HEIGHT);
        option.state = cell.state;
        option.showDecorationSelected = true;
        reader.initStyleOption(&option, tree->model()->index(0, 0));

        const QSize size(cell.width + 14, theme::TABLE_ROW_HEIGHT + 6);
        QImage by_style = blank(size);
        QPainter style_painter(&by_style);
        tree->style()->drawControl(QStyle::CE_ItemViewItem, &option, &style_painter, tree);
        style_painter.end();
        // The second drawing takes the text as the first laid it out.
        for (int time = 0; time < 2; ++time) {
            QImage laid_out_once = blank(size);
            QPainter once_painter(&laid_out_once);
            const bool drawn = theme::draw_plain_cell(&once_painter, option);
            once_painter.end();

            QCOMPARE(drawn, cell.plain);
            if (drawn)
                QVERIFY2(laid_out_once == by_style, qPrintable(cell.text));
            else
                QVERIFY2(laid_out_once == blank(size),
                         qPrintable(cell.text)); // nothing drawn: the style's turn
        }
    }
}

QTEST_MAIN(PlainCellTest)
#include "test_plain_cell.moc"
