// Headings are measured and drawn once per look, a table card's and a plain tree's: a heading whose font,
// text, width or sorting has changed since is measured as a style with nothing kept measures it, and drawn
// as when nothing is kept.

#include <QtTest>

#include <QHeaderView>
#include <QPixmapCache>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app_style.h"
#include "theme.h"

using namespace paylune;

namespace {

const std::vector<theme::Column>& columns() {
    static const std::vector<theme::Column> all = {
        {"month", "Month", 150, Qt::AlignLeft},
        {"amount", "Amount", 90, Qt::AlignRight},
        {"date", "Date Paid", 90, Qt::AlignHCenter},
    };
    return all;
}

// Each section's size as the header measures it now, and as a style that has kept nothing measures it.
void expect_sizes_as_measured_afresh(QHeaderView* header) {
    QList<int> kept;
    for (int c = 0; c < header->count(); ++c)
        kept << header->sectionSizeHint(c);
    theme::AppStyle fresh;
    QStyle* shared = header->style();
    header->setStyle(&fresh);
    for (int c = 0; c < header->count(); ++c)
        QCOMPARE(kept[c], header->sectionSizeHint(c));
    header->setStyle(shared);
}

QFont larger_than(QFont font) {
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 6);
    else
        font.setPointSizeF(font.pointSizeF() + 5);
    return font;
}

QImage grab_afresh(QWidget* widget) {
    QPixmapCache::clear();
    return widget->grab().toImage();
}

// A table of a table card, or a plain tree whose headings the style's base draws, sorted by a column.
struct Headed {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QTreeWidget* tree = nullptr;
    QHeaderView* header() const { return tree->header(); }
};

Headed headed(bool table) {
    Headed made;
    made.window->resize(420, 160);
    if (table) {
        theme::register_table_style("K");
        theme::TableCard card = theme::make_table_card(made.window.get(), "_table", columns(), "K");
        card.card->resize(420, 160);
        made.tree = card.tree;
    } else {
        made.tree = new QTreeWidget(made.window.get());
        made.tree->setHeaderLabels({"Month", "Amount", "Date Paid"});
        made.tree->setSortingEnabled(true);
        made.tree->resize(420, 160);
    }
    return made;
}

} // namespace

class TestKeptHeadings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void sizes_follow_the_headers_font_and_texts_data();
    void sizes_follow_the_headers_font_and_texts();
    void headings_drawn_from_their_pictures_match_headings_drawn_afresh_data();
    void headings_drawn_from_their_pictures_match_headings_drawn_afresh();
};

namespace {

void add_table_or_plain_rows() {
    QTest::addColumn<bool>("table");
    QTest::newRow("table card") << true;
    QTest::newRow("plain tree") << false;
}

} // namespace

void TestKeptHeadings::sizes_follow_the_headers_font_and_texts_data() {
    add_table_or_plain_rows();
}

void TestKeptHeadings::sizes_follow_the_headers_font_and_texts() {
    QFETCH(bool, table);
    Headed plain = headed(table);
    Headed larger = headed(table);
    larger.header()->setFont(larger_than(larger.header()->font()));
    expect_sizes_as_measured_afresh(plain.header());
    expect_sizes_as_measured_afresh(larger.header());
    for (int c = 0; c < plain.header()->count(); ++c)
        QVERIFY(larger.header()->sectionSizeHint(c) > plain.header()->sectionSizeHint(c));

    const int date_paid = plain.header()->sectionSizeHint(2);
    plain.tree->headerItem()->setText(2, QStringLiteral("Paid On"));
    expect_sizes_as_measured_afresh(plain.header());
    QVERIFY(plain.header()->sectionSizeHint(2) < date_paid);
}

void TestKeptHeadings::headings_drawn_from_their_pictures_match_headings_drawn_afresh_data() {
    add_table_or_plain_rows();
}

void TestKeptHeadings::headings_drawn_from_their_pictures_match_headings_drawn_afresh() {
    QFETCH(bool, table);
    Headed made = headed(table);
    made.window->show();
    QHeaderView* header = made.header();
    QVERIFY(grab_afresh(header) == header->grab().toImage()); // the second from the pictures of the first

    // A narrower section cuts its text; a changed text, another sorting and a larger font are drawn anew.
    const std::vector<std::function<void()>> changes = {
        [&] { header->resizeSection(0, 40); },
        [&] { made.tree->headerItem()->setText(1, QStringLiteral("Paid")); },
        [&] { made.tree->sortByColumn(1, Qt::DescendingOrder); },
        [&] { header->setFont(larger_than(header->font())); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        header->grab(); // the pictures before the change
        changes[i]();
        const QImage from_pictures = header->grab().toImage();
        const QImage afresh = grab_afresh(header);
        QCOMPARE(from_pictures.size(), afresh.size());
        QVERIFY2(from_pictures == afresh, qPrintable(QStringLiteral("change %1").arg(i)));
    }
}

QTEST_MAIN(TestKeptHeadings)
#include "test_kept_headings.moc"
