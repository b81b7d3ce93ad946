// The history's detail label, laid out once per text, against QLabel itself: the same size, the same widest
// line and the same pixels for the texts a month's detail holds, and after going back to a text shown before.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <memory>

#include "laid_out_label.h"
#include "theme.h"

using namespace paylune;

namespace {

// A month's detail as history_detail_text writes it, with the names a household may give.
const QString DETAIL = QStringLiteral("Income:              £  3,250.00\n"
                                      "Savings brought in:  £    891.52\n"
                                      "\n"
                                      "Total outgoings:     £  2,342.58\n"
                                      "──────────────────────────────────\n"
                                      "PAYMENTS\n"
                                      "  Mortgage 🏠                   £1,150.00  D 1  PAID  \n"
                                      "  Ελληνικά lessons            £   25.00       UNPAID\n"
                                      "  北京 language school        £   35.00  D12  PAID  \n"
                                      "  Piano (0% finance) 🎹       £   30.00  D 3  UNPAID\n"
                                      "  Café Nero ☕ & Søren's Gym   £   12.40  D28  PAID  \n"
                                      "  Home & contents – Åsa      £   18.00  D 5  PAID  ");

/// The detail's label beside a plain QLabel set up the same way, on a card-coloured parent.
struct Pair {
    // The card is declared before the labels because they are built as its children, and members
    // are initialised in the order they are declared. It also owns them and deletes them with
    // itself.
    QWidget card;
    QLabel* plain = new QLabel(&card);
    LaidOutLabel* laid = new LaidOutLabel(&card);

    Pair() {
        card.setAutoFillBackground(true);
        QPalette palette = card.palette();
        palette.setColor(QPalette::Window, theme::CARD);
        card.setPalette(palette);
        // Both labels get the same settings, so a difference in size or pixels can only come from
        // how the text is laid out. The cast gives the braced list a single element type.
        for (QLabel* label : {plain, static_cast<QLabel*>(laid)}) {
            label->setTextFormat(Qt::PlainText);
            label->setFont(theme::mono_font(11));
            theme::set_label_colour(label, theme::SECONDARY_TEXT);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
    // Nothing here is in a layout, so each label is sized by hand: the width is given and the
    // height comes from the label's own size hint. A wrong hint therefore also shows up as
    // pictures of different sizes.
    void show(const QString& text, int width) {
        plain->setText(text);
        laid->set_laid_out_text(text);
        for (QLabel* label : {plain, static_cast<QLabel*>(laid)}) {
            label->setFixedWidth(width);
            label->resize(width, label->sizeHint().height());
        }
    }
};

// The image is filled with the card's colour and the label rendered without its window background,
// so both labels are drawn over the same known pixels.
QImage picture_of(QLabel* label) {
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(theme::CARD);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Measures line by line, since a line break has no place in a single advance. Trailing spaces
// count and an empty line gives 0, so a text of blank lines has a widest line of 0.
int widest_measured(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

class TestLaidOutLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }
    void draws_and_measures_as_qlabel_data();
    void draws_and_measures_as_qlabel();
    void a_text_shown_again_draws_as_before();
    void a_new_font_lays_the_text_out_again();
};

// Qt Test calls this before the test of the same name and runs that test once for each row, so
// every text gets a new pair of labels with nothing laid out before.
void TestLaidOutLabel::draws_and_measures_as_qlabel_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("month detail") << DETAIL << 420;
    QTest::newRow("narrower than its lines") << DETAIL << 200;
    QTest::newRow("one line") << QStringLiteral("PAYMENTS") << 420;
    // Splits into six lines, the first two and the last empty, and is far wider than the 4 pixels
    // it is given.
    QTest::newRow("blank lines and trailing spaces") << QStringLiteral("\n\nA  \n   \nB\n") << 4;
    QTest::newRow("emoji only") << QStringLiteral("🏠🎹☕\n🎁") << 120;
    // Left to QLabel: tabs are expanded to stops, carriage returns shown as spaces.
    QTest::newRow("tab and carriage return") << QStringLiteral("Rent\t£ 650.00\r\nGas\t£ 40.00") << 300;
}

void TestLaidOutLabel::draws_and_measures_as_qlabel() {
    QFETCH(QString, text);
    QFETCH(int, width);
    Pair pair;
    pair.show(text, width);
    QCOMPARE(pair.laid->sizeHint(), pair.plain->sizeHint());
    QCOMPARE(pair.laid->minimumSizeHint(), pair.plain->minimumSizeHint());
    // QLabel has no such figure to compare with, so the widest line is checked against the font's
    // own metrics.
    QCOMPARE(pair.laid->widest_line(), widest_measured(text, pair.laid->font()));
    QCOMPARE(pair.laid->text(), text);
    QCOMPARE(picture_of(pair.laid), picture_of(pair.plain));
}

void TestLaidOutLabel::a_text_shown_again_draws_as_before() {
    Pair pair;
    pair.show(DETAIL, 420);
    const QImage first = picture_of(pair.laid);
    // Six other texts come between the two showings of the detail. Both markers take the same
    // number, so month 3 reads "Month 3" and "£ 3.00", and no two texts are alike.
    for (int month = 0; month < 6; ++month)
        pair.show(QStringLiteral("Month %1\n  Gifts 🎁  £ %1.00").arg(month), 420);
    pair.show(QStringLiteral("Savings 🎁\n  £ 12.00"), 420);
    QCOMPARE(picture_of(pair.laid), picture_of(pair.plain));
    pair.show(DETAIL, 420);
    // Compared with the picture taken at the start, so whether the layout was kept or made again,
    // going back to the text must give the very same pixels.
    QCOMPARE(picture_of(pair.laid), first);
    QCOMPARE(pair.laid->sizeHint(), pair.plain->sizeHint());
}

void TestLaidOutLabel::a_new_font_lays_the_text_out_again() {
    Pair pair;
    pair.show(DETAIL, 420);
    const QSize before = pair.laid->sizeHint();
    // The font changes while the text stays the same, so a layout found again by its text alone
    // would still have the old font's size and glyphs.
    for (QLabel* label : {pair.plain, static_cast<QLabel*>(pair.laid)})
        label->setFont(theme::mono_font(15));
    pair.show(DETAIL, 560);
    // Shows that the larger font took effect; the comparisons with the plain label follow from
    // there.
    QVERIFY(pair.laid->sizeHint().height() > before.height());
    QCOMPARE(pair.laid->sizeHint(), pair.plain->sizeHint());
    QCOMPARE(pair.laid->widest_line(), widest_measured(DETAIL, pair.laid->font()));
    QCOMPARE(picture_of(pair.laid), picture_of(pair.plain));
}

QTEST_MAIN(TestLaidOutLabel)
#include "test_laid_out_label.moc"
