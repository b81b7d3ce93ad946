// A table's headings are measured and drawn once per look: a heading whose font, text, width or state has
// changed since is measured as a style with nothing kept measures it, and drawn as when nothing is kept.

#include <QtTest>

#include <QHeaderView>
#include <QPixmapCache>
#include <QTreeWidget>

#include <functional>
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

} // namespace

class TestKeptHeadings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void sizes_follow_the_headers_font_and_texts();
    void headings_drawn_from_their_pictures_match_headings_drawn_afresh();
};

void TestKeptHeadings::sizes_follow_the_headers_font_and_texts() {
    theme::register_table_style("K");
    QWidget window;
    theme::TableCard plain = theme::make_table_card(&window, "_plain", columns(), "K");
    theme::TableCard larger = theme::make_table_card(&window, "_larger", columns(), "K");
    larger.tree->header()->setFont(larger_than(larger.tree->header()->font()));
    expect_sizes_as_measured_afresh(plain.tree->header());
    expect_sizes_as_measured_afresh(larger.tree->header());
    for (int c = 0; c < plain.tree->header()->count(); ++c)
        QVERIFY(larger.tree->header()->sectionSizeHint(c) > plain.tree->header()->sectionSizeHint(c));

    const int date_paid = plain.tree->header()->sectionSizeHint(2);
    plain.tree->headerItem()->setText(2, QStringLiteral("Paid On"));
    expect_sizes_as_measured_afresh(plain.tree->header());
    QVERIFY(plain.tree->header()->sectionSizeHint(2) < date_paid);
}

void TestKeptHeadings::headings_drawn_from_their_pictures_match_headings_drawn_afresh() {
    theme::register_table_style("K");
    QWidget window;
    window.resize(420, 160);
    theme::TableCard card = theme::make_table_card(&window, "_pictured", columns(), "K");
    card.card->resize(420, 160);
    window.show();
    QHeaderView* header = card.tree->header();
    QVERIFY(grab_afresh(header) == header->grab().toImage()); // the second from the pictures of the first

    // A narrower section cuts its text; a changed text and a larger font are drawn anew.
    const std::vector<std::function<void()>> changes = {
        [&] { header->resizeSection(0, 40); },
        [&] { card.tree->headerItem()->setText(1, QStringLiteral("Paid")); },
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
