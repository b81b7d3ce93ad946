// The painted frames, buttons and labels against the style sheets they stand in for: each is drawn beside
// a widget carrying the sheet, in every state the user can bring about, and the pictures must match.

#include <QtTest>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app.h"
#include "gui_support.h"
#include "painted.h"
#include "support/files.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// QString's arg() fills the lowest numbered marker still open, so the order of the calls matters:
// the two-string call takes %1 and %2 together, then the radius becomes %3 and the hover name %4.
// The pressed rule stands after the hover rule and weighs the same, so a button held down under
// the pointer falls back to its plain fill.
QString button_sheet(const QColor& fill, const QColor& hover, int radius) {
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px; "
                          "padding: 0px 4px; }"
                          "QPushButton:hover { background-color: %4; }"
                          "QPushButton:pressed { background-color: %1; }")
        .arg(fill.name(), theme::DEFAULT_TEXT.name())
        .arg(radius)
        .arg(hover.name());
}

// There is no pressed rule here, so a button held down under the pointer keeps the hover colour,
// unlike one drawn by button_sheet().
QString nav_sheet(const QColor& fill, const QColor& text) {
    // QColor::name() leaves alpha out, so a transparent colour would come out as solid black; the
    // word is written instead.
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 8px; "
                          "text-align: left; padding-left: 10px; }"
                          "QPushButton:hover { background-color: #13132e; }")
        .arg(fill.alpha() == 0 ? QStringLiteral("transparent") : fill.name(), text.name());
}

// A card in the given colour holding two widgets of one size side by side, the sheet's at the left and the
// painted one at the right, 6 from the card's edges and each other.
struct Stage {
    // Owns both widgets once hold() has made them its children.
    std::unique_ptr<theme::FillFrame> card;
    QSize slot;
    Stage(const QColor& colour, QSize size)
        : card(std::make_unique<theme::FillFrame>(nullptr, colour, 0)), slot(size) {
        // Three gaps of 6 across and two down: for a slot of 90 by 32 the card is 198 by 44.
        card->resize(2 * size.width() + 18, size.height() + 12);
    }
    // With a slot 90 wide, side 0 starts at x 6 and side 1 at 6 + 96 = 102.
    QRect place(int side) const { return QRect(QPoint(6 + side * (slot.width() + 6), 6), slot); }
    // Call it before show(): a child given to a parent that is not shown yet appears along with
    // it, while one added later would stay hidden.
    template <typename W> W* hold(W* widget, int side) {
        widget->setParent(card.get());
        // Set after the parent, because setParent() moves the widget to the parent's origin.
        widget->setGeometry(place(side));
        return widget;
    }
    // False when the window system does not expose the card in time; the tests check it before
    // they move the pointer or take pictures.
    bool show() {
        card->show();
        return QTest::qWaitForWindowExposed(card.get());
    }
    // The slot with a margin of 4 around it, so that the corners show what is beneath them.
    QImage picture(int side) const {
        // The margin of 4 is less than the gap of 6, so the neighbour stays out of the picture.
        // RGB32 makes each pixel opaque, so pixel values compare as plain colours.
        return card->grab(place(side).adjusted(-4, -4, 4, 4)).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Counts the pixels that are not exactly equal, with no tolerance. Sizes that differ give -1,
// which fails the tests' comparison with 0 instead of reading outside an image.
int differing_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// The data table carries these as int, and the test casts them back.
enum class Pointer { away, over, pressed_over, pressed_away };

// Moves the pointer onto the button or off it (onto its window's corner), and holds it down or not.
bool put(QPushButton* button, Pointer pointer) {
    // The loop below ends on this value, after first going to the opposite place.
    const bool over = pointer == Pointer::over || pointer == Pointer::pressed_over;
    // Crossing the button's edge on the way, so that it sees the pointer come or go.
    for (bool onto : {!over, over}) {
        if (onto)
            QTest::mouseMove(button, button->rect().center());
        else
            QTest::mouseMove(button->window(), QPoint(1, 1));
        // Lets the event loop deliver the enter or leave event before the next move.
        QTest::qWait(5);
    }
    // setDown() gives the held look without a mouse press, so no click is sent and no release is
    // owed. It also clears a hold left by an earlier call.
    button->setDown(pointer == Pointer::pressed_over || pointer == Pointer::pressed_away);
    button->update();
    // False when the button did not notice the pointer where it was put; callers verify this, so a
    // picture in the wrong state is not compared.
    return button->underMouse() == over;
}

// QColor::rgb() has full alpha, just as a pixel of an RGB32 picture has, so the two can be
// compared directly.
QRgb rgb(const QColor& colour) {
    return colour.rgb();
}

} // namespace

// Each matching test brings the sheet's widget and the painted one into the same state, takes a
// picture of each and wants no pixel to differ. A few single pixels are then checked against known
// colours, since two pictures could agree and both be wrong.
class PaintedTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }

    void coloured_buttons_match_their_sheet_data();
    void coloured_buttons_match_their_sheet();
    void sidebar_buttons_match_their_sheet();
    void labels_and_cards_match_their_sheet_data();
    void labels_and_cards_match_their_sheet();
    void repainting_the_window_decodes_no_emoji_again();
};

// Five kinds of button in four pointer states make 20 rows. They vary the text, the size, the
// radius and the background the corners must let through.
void PaintedTest::coloured_buttons_match_their_sheet_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("pixel_size");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("pointer");
    const std::vector<Pointer> pointers = {Pointer::away, Pointer::over, Pointer::pressed_over,
                                           Pointer::pressed_away};
    // Matches the order of the pointers above; the loop uses one index for both.
    const char* names[] = {"away", "over", "pressed", "pressed-away"};
    for (std::size_t p = 0; p < pointers.size(); ++p) {
        const int pointer = static_cast<int>(pointers[p]);
        QTest::addRow("edit %s", names[p]) << QStringLiteral("✏  Edit") << QSize(90, 32)
                                           << theme::SECONDARY_BUTTON << 6 << 12 << theme::CARD << pointer;
        QTest::addRow("delete %s", names[p])
            << QStringLiteral("🗑  Delete") << QSize(96, 32) << theme::DESTRUCTIVE_BUTTON << 6 << 12
            << theme::CARD << pointer;
        QTest::addRow("plain %s", names[p])
            << QStringLiteral("Save") << QSize(70, 30) << theme::ACCENT << 8 << 13 << theme::BG << pointer;
        // A radius of 18 on a square of 36 makes a full circle, the hardest case for the edge
        // pixels.
        QTest::addRow("step %s", names[p]) << QStringLiteral("◀") << QSize(36, 36) << theme::NEUTRAL_BUTTON
                                           << 18 << 16 << theme::CARD << pointer;
        // The label needs more room than 80 pixels give, so the painted button must cut it off
        // just where the sheet's does.
        QTest::addRow("wide text %s", names[p])
            << QStringLiteral("📥  Export Selected Month Now") << QSize(80, 30) << theme::MARK_PAID_BUTTON << 6
            << 12 << theme::CARD << pointer;
    }
}

void PaintedTest::coloured_buttons_match_their_sheet() {
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(QColor, fill);
    QFETCH(int, radius);
    QFETCH(int, pixel_size);
    QFETCH(QColor, background);
    QFETCH(int, pointer);
    // make_button() is told the fill alone, so it has to arrive at this same hover colour: 25%
    // brighter, or 60% for a fill with lightness under 40, where the smaller step would hardly
    // show.
    const QColor hover = fill.lighter(fill.lightness() < 40 ? 160 : 125);

    Stage stage(background, size);
    auto* sheet_button = stage.hold(new QPushButton(text), 0);
    sheet_button->setFixedSize(size);
    // The sheet names no font, so it is set here; otherwise the two texts would differ in size.
    sheet_button->setFont(theme::ui_font(pixel_size));
    sheet_button->setStyleSheet(button_sheet(fill, hover, radius));
    QPushButton* painted = stage.hold(
        theme::make_button(nullptr, text, size.width(), size.height(), fill, radius, pixel_size), 1);
    QCOMPARE(painted->text(), text);
    QVERIFY(stage.show());

    // There is one pointer, so each button is photographed right after its own turn. Moving it to
    // the second button takes it off the first.
    QVERIFY(put(sheet_button, Pointer(pointer)));
    const QImage expected = stage.picture(0);
    QVERIFY(put(painted, Pointer(pointer)));
    const QImage seen = stage.picture(1);
    QCOMPARE(differing_pixels(seen, expected), 0);

    // What the user sees: the hover fill only while the pointer is over and the button not held down, the
    // card's colour in the rounded corner.
    const QColor shown = Pointer(pointer) == Pointer::over ? hover : fill;
    // One pixel inside the left edge at half height: (5, 20) for a button of 90 by 32.
    QCOMPARE(seen.pixel(4 + 1, 4 + size.height() / 2), rgb(shown));
    // The slot's own top left pixel, which lies outside the rounded corner.
    QCOMPARE(seen.pixel(4, 4), rgb(background));
    // The second lowest row, below the text: (49, 34) for a button of 90 by 32.
    QCOMPARE(seen.pixel(4 + size.width() / 2, 4 + size.height() - 2), rgb(shown));
}

// Tests the buttons of a real App window rather than ones made for the purpose, so their fonts,
// sizes and active state are those the program sets.
void PaintedTest::sidebar_buttons_match_their_sheet() {
    TempStore store;
    App app(QString::fromStdString((store.folder() / "no_logo.png").string()));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QWidget* sidebar = app.findChild<QWidget*>("sidebar");
    for (const QString& key : {QStringLiteral("dashboard"), QStringLiteral("payments")}) {
        auto* button = app.findChild<QPushButton*>(key);
        // The dashboard is the screen in view after start-up, so its button must have the selected
        // look and the payments button the plain one.
        const bool active = key == QStringLiteral("dashboard");
        for (Pointer pointer : {Pointer::away, Pointer::over, Pointer::pressed_over}) {
            // The sheet's button stands in the sidebar's empty middle, beside the real one.
            auto* sheet_button = new QPushButton(button->text(), sidebar);
            // The same x and size as the real button, so that the text falls on the same pixels.
            sheet_button->setGeometry(
                QRect(QPoint(button->mapTo(sidebar, QPoint(0, 0)).x(), 300), button->size()));
            sheet_button->setFont(theme::ui_font(13));
            sheet_button->setStyleSheet(active ? nav_sheet(QColor("#16163a"), theme::SELECTED_TEXT)
                                               : nav_sheet(Qt::transparent, theme::SECONDARY_TEXT));
            // The sidebar is on screen already, so a child added now stays hidden until it is
            // shown.
            sheet_button->show();
            QVERIFY(put(sheet_button, pointer));
            // Grabbed through the sidebar, because a transparent button needs the colour beneath
            // it in the picture.
            const QImage expected =
                sidebar->grab(sheet_button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
            // Removed before the next round puts another one in the same place.
            delete sheet_button;
            QVERIFY(put(button, pointer));
            const QImage seen = sidebar->grab(QRect(button->mapTo(sidebar, QPoint(0, 0)), button->size()))
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            QCOMPARE(differing_pixels(seen, expected), 0);
            // Over and held over share the hover colour, as nav_sheet() has no pressed rule. Away,
            // the active button shows its own fill and the other one the sidebar.
            const QColor fill = pointer != Pointer::away ? QColor("#13132e")
                                : active                 ? QColor("#16163a")
                                                         : theme::SIDEBAR;
            // x 4 lies left of the text, which starts after a padding of 10.
            QCOMPARE(seen.pixel(4, button->height() / 2), rgb(fill));
        }
        // Releases the button too; the last state of the loop left it held down.
        QVERIFY(put(button, Pointer::away));
    }
}

// The rows mix emoji alone, emoji with text and text alone, on square cards and on cards with a
// radius of 10.
void PaintedTest::labels_and_cards_match_their_sheet_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixel_size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("card");
    QTest::addColumn<int>("radius");
    QTest::addRow("brand") << QStringLiteral("💷") << 28 << false << theme::TEXT << theme::SIDEBAR << 0;
    QTest::addRow("title") << QStringLiteral("📅  Monthly History") << 16 << true << theme::TEXT
                           << theme::TOPBAR << 0;
    QTest::addRow("card icon") << QStringLiteral("💰") << 18 << false << theme::TEXT << theme::CARD << 10;
    QTest::addRow("card value") << QStringLiteral("£1,234.56") << 22 << true << theme::ACCENT << theme::CARD
                                << 10;
    QTest::addRow("muted") << QStringLiteral("Income  £") << 13 << false << theme::MUTED << theme::CARD << 10;
}

void PaintedTest::labels_and_cards_match_their_sheet() {
    QFETCH(QString, text);
    QFETCH(int, pixel_size);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    QFETCH(QColor, card);
    QFETCH(int, radius);
    const QSize card_size(260, 60);

    // The card and the label in their sheets at the left, painted at the right, on the window's background.
    Stage stage(theme::BG, card_size);
    auto* sheet_card = stage.hold(new QFrame, 0);
    // QLabel derives from QFrame, so a sheet for every QFrame would also restyle the label inside.
    // The name limits it to the card.
    sheet_card->setObjectName("sheetcard");
    sheet_card->setStyleSheet(
        QStringLiteral("QFrame#sheetcard { background-color: %1; border: none; border-radius: %2px; }")
            .arg(card.name())
            .arg(radius));
    auto* sheet_label = new QLabel(text, sheet_card);
    sheet_label->setFont(theme::ui_font(pixel_size, bold));
    sheet_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    sheet_label->setGeometry(14, 10, 230, 40);

    QFrame* painted_card = stage.hold(theme::make_frame(nullptr, card, radius, "card"), 1);
    QLabel* painted_label = theme::make_label(painted_card, text, pixel_size, colour, bold);
    painted_label->setGeometry(14, 10, 230, 40);
    QVERIFY(stage.show());
    QCOMPARE(painted_label->text(), text);
    // Shows that the match below does not come from a sheet on the painted label.
    QVERIFY(painted_label->styleSheet().isEmpty());

    const QImage seen = stage.picture(1);
    QCOMPARE(differing_pixels(seen, stage.picture(0)), 0);
    // Above the label, which starts at y 10, so this is bare card: pixel (134, 7).
    QCOMPARE(seen.pixel(4 + card_size.width() / 2, 4 + 3), rgb(card));
    // A square card fills its corner pixel; a rounded one leaves it to the window's background.
    QCOMPARE(seen.pixel(4, 4), rgb(radius > 0 ? theme::BG : card));
    // A second drawing, from the kept picture, is the same.
    painted_label->repaint();
    QCOMPARE(differing_pixels(stage.picture(1), seen), 0);
}
// Counts how many emoji pictures were made, as making them again would not show in what is
// painted.
void PaintedTest::repainting_the_window_decodes_no_emoji_again() {
    TempStore store;
    App app(QString::fromStdString((store.folder() / "no_logo.png").string()));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // repaint() draws at once, where update() would only schedule it, so the counter read next
    // includes this drawing.
    app.repaint();
    const int after_first = theme::emoji_pictures_made();
    // Without this the test would also pass if nothing had been counted at all.
    QVERIFY(after_first > 0);
    for (int i = 0; i < 3; ++i)
        app.repaint();
    QCOMPARE(theme::emoji_pictures_made(), after_first);
}

QTEST_MAIN(PaintedTest)
#include "test_painted.moc"
