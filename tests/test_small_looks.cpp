// The undo notice, the dashboard's income field, the coloured labels of the dialogs and the month fill
// dialog's list, each drawn beside (or in place of) the style sheet it used to carry: the pictures must
// match.

#include <QtTest>

#include <QCheckBox>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "app_style.h"
#include "month_fill_dialog.h"
#include "painted.h"
#include "theme.h"
#include "undo_notice.h"

using namespace paylune;

namespace {

// Both sides of a comparison go through here, so they share one pixel format. RGB32 has no alpha,
// which leaves only the visible colours to compare.
QImage picture_of(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Call it before QCOMPARE, which leaves the test function on a mismatch. The expected picture is
// saved as name_sheet.png and the other as name_drawn.png in the temporary folder; rows that share
// a name overwrite each other's files.
void keep_if_different(const QImage& seen, const QImage& expected, const QString& name) {
    if (seen == expected) return;
    expected.save(QDir::temp().filePath(name + "_sheet.png"));
    seen.save(QDir::temp().filePath(name + "_drawn.png"));
}

// False means the window was not exposed in time, so callers wrap this in QVERIFY before taking a
// picture.
bool show(QWidget* window) {
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

// Nine additions with ids and days 1 to 9 and amounts from 10.5 to 94.5, plus one removal with its
// reason, so that neither list of the dialog is empty.
MonthFillPlan plan_with_both_lists() {
    MonthFillPlan plan;
    plan.month_id = 7;
    for (int i = 1; i <= 9; ++i) {
        RecurringPayment payment;
        payment.id = i;
        payment.name = "Payment " + std::to_string(i);
        payment.amount = 10.5 * i;
        payment.day_of_month = i;
        plan.additions.push_back(payment);
    }
    MonthEntry entry;
    entry.id = 40;
    entry.month_id = 7;
    entry.name = "Gym";
    entry.amount = 30;
    plan.removals.push_back({entry, "no longer active"});
    return plan;
}

} // namespace

// Qt Test runs initTestCase once before the rest. A slot ending in _data fills a table, and the
// slot of the same name without that ending then runs once for each row, reading it with QFETCH.
class SmallLooksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        theme::apply(*qApp);
        // The text cursor stays shown, so a focused field's picture does not depend on the moment.
        QApplication::setCursorFlashTime(0);
    }
    void undo_notice_matches_its_sheet_data();
    void undo_notice_matches_its_sheet();
    void income_field_matches_its_sheet_data();
    void income_field_matches_its_sheet();
    void dialog_labels_keep_their_colours();
    void month_fill_list_shows_the_dialog_through();
};

void SmallLooksTest::undo_notice_matches_its_sheet_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("opacity");
    QTest::newRow("short") << "Undone: add 'Rent'" << 1.0;
    QTest::newRow("long, with emoji") << "Redone: edit '🎉 Birthday party fund for the whole family'" << 1.0;
    // The partly transparent row shows whether the notice blends with what lies behind it as the
    // sheet version does.
    QTest::newRow("fading") << "Undone: delete 'Gym'" << 0.4;
}

void SmallLooksTest::undo_notice_matches_its_sheet() {
    QFETCH(QString, text);
    QFETCH(double, opacity);
    // Each version gets an equal frame of its own, so both can stand at the same coordinates and
    // the whole frames can be compared.
    auto area = [] {
        auto* frame = new theme::FillFrame(nullptr, theme::BG, 0);
        frame->resize(640, 120);
        return std::unique_ptr<QWidget>(frame);
    };
    const std::unique_ptr<QWidget> sheet_area = area();
    auto* sheet = new QLabel(text, sheet_area.get());
    sheet->setObjectName("_undo_notice");
    sheet->setFont(theme::ui_font(12));
    sheet->setAlignment(Qt::AlignCenter);
    sheet->setStyleSheet(
        QStringLiteral("QLabel#_undo_notice { background-color: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 8px; padding: 8px 16px; }")
            .arg(theme::CARD.name(), theme::TEXT.name(), theme::ACCENT.name()));
    // The sheet label carries an opacity effect even at 1.0, because the notice has one too and
    // both should be painted by the same route.
    auto* fade = new QGraphicsOpacityEffect(sheet);
    fade->setOpacity(opacity);
    sheet->setGraphicsEffect(fade);
    sheet->adjustSize();
    // Centred, with 24 pixels left below. A label of 200 by 36 would go to x = (640 - 200) / 2 =
    // 220 and y = 120 - 36 - 24 = 60.
    sheet->move((640 - sheet->width()) / 2, 120 - sheet->height() - 24);

    const std::unique_ptr<QWidget> drawn_area = area();
    auto* notice = new UndoNotice(drawn_area.get());
    notice->announce(text);
    // Sets the row's opacity directly after the announcement instead of waiting for a fade to
    // reach it. The cast is unchecked and relies on the notice's effect being an opacity effect.
    static_cast<QGraphicsOpacityEffect*>(notice->graphicsEffect())->setOpacity(opacity);

    QVERIFY(show(sheet_area.get()));
    QVERIFY(show(drawn_area.get()));
    // Compared before the pictures, so that a wrong size or place is reported in numbers.
    QCOMPARE(notice->geometry(), sheet->geometry());
    const QImage expected = picture_of(sheet_area.get());
    const QImage seen = picture_of(drawn_area.get());
    keep_if_different(seen, expected, "undo_notice");
    QCOMPARE(seen, expected);
}

void SmallLooksTest::income_field_matches_its_sheet_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focused");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("an amount") << "2500.00" << false;
    QTest::newRow("an amount, focused") << "2500.00" << true;
    QTest::newRow("too long for the field, focused") << "123456789012345.67" << true;
}

void SmallLooksTest::income_field_matches_its_sheet() {
    QFETCH(QString, text);
    QFETCH(bool, focused);
    // Builds the same card and field each time; only the way the field gets its look differs.
    auto stage = [&](bool with_sheet) {
        auto card = std::make_unique<theme::FillFrame>(nullptr, theme::CARD, 0);
        card->resize(130, 52);
        auto* field = new QLineEdit(text, card.get());
        field->setObjectName("_income_entry");
        field->setGeometry(10, 10, 110, 32);
        field->setFont(theme::ui_font(13));
        // Both branches ask for the same colours and for 6 pixels of space at the left and right,
        // none above or below.
        if (with_sheet)
            field->setStyleSheet(
                QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 2px solid %3; "
                               "border-radius: 6px; padding: 0px 6px; }")
                    .arg(theme::CARD.name(), theme::DEFAULT_TEXT.name(), theme::BORDER.name()));
        else
            theme::set_field_look(field, theme::CARD, theme::BORDER, QMargins(6, 0, 6, 0));
        return card;
    };
    QImage pictures[2];
    // The sheet version comes first and lands in pictures[0], the drawn one in pictures[1]. Each
    // card is destroyed at the end of its round, so the two windows never compete for the focus.
    for (bool with_sheet : {true, false}) {
        const std::unique_ptr<QWidget> card = stage(with_sheet);
        QVERIFY(show(card.get()));
        if (focused) {
            card->activateWindow();
            auto* field = card->findChild<QLineEdit*>();
            field->setFocus();
            // Window activation can arrive later through the event loop, and a picture taken
            // before it would show an unfocused field.
            QTRY_VERIFY(field->hasFocus());
        }
        pictures[with_sheet ? 0 : 1] = picture_of(card.get());
    }
    keep_if_different(pictures[1], pictures[0], "income_field");
    QCOMPARE(pictures[1], pictures[0]);
}

void SmallLooksTest::dialog_labels_keep_their_colours() {
    QDialog dialog;
    dialog.resize(400, 80);
    const QColor colours[] = {theme::SECONDARY_TEXT, QColor("#fb7185")};
    // Each round adds one row: the sheet label at x = 10 and the drawn one at x = 210, both at y =
    // 10, then both at y = 40. Equal sizes let the two be cut out and compared.
    for (int i = 0; i < 2; ++i) {
        auto* sheet = new QLabel(QStringLiteral("Scheduled: £1,234.50 | Amount: column 3"), &dialog);
        sheet->setFont(theme::ui_font(11));
        sheet->setGeometry(10, 10 + 30 * i, 180, 24);
        sheet->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colours[i].name()));
        auto* drawn = new QLabel(sheet->text(), &dialog);
        drawn->setFont(theme::ui_font(11));
        drawn->setGeometry(210, 10 + 30 * i, 180, 24);
        theme::set_label_colour(drawn, colours[i]);
    }
    QVERIFY(show(&dialog));
    // One picture of the dialog serves for all the cuts, so both labels of a pair are seen over
    // the same background at the same moment.
    const QImage whole = picture_of(&dialog);
    for (int i = 0; i < 2; ++i) {
        const QImage expected = whole.copy(10, 10 + 30 * i, 180, 24);
        const QImage seen = whole.copy(210, 10 + 30 * i, 180, 24);
        keep_if_different(seen, expected, QStringLiteral("dialog_label_%1").arg(i));
        QCOMPARE(seen, expected);
    }
}

// The list's old sheet made the scroll area and its widget transparent; put back on the same dialog, it
// must change nothing.
void SmallLooksTest::month_fill_list_shows_the_dialog_through() {
    MonthFillDialog dialog(nullptr, plan_with_both_lists(), QStringLiteral("June 2025"));
    QVERIFY(show(&dialog));
    auto* scroll = dialog.findChild<QScrollArea*>("_fill_list");
    QVERIFY(scroll);
    // The focus is fixed on one box before either picture, so its focus mark appears in both.
    scroll->findChild<QCheckBox*>("add_2")->setFocus();
    QTRY_VERIFY(scroll->findChild<QCheckBox*>("add_2")->hasFocus());
    // Taken first, because the steps below change this same dialog.
    const QImage seen = picture_of(&dialog);
    // Filling is switched on for both widgets, so any transparency in the second picture has to
    // come from the sheet.
    scroll->viewport()->setAutoFillBackground(true);
    scroll->widget()->setAutoFillBackground(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Lets the events caused by the new sheet be handled before the second picture.
    QTest::qWait(20);
    const QImage expected = picture_of(&dialog);
    keep_if_different(seen, expected, "month_fill");
    QCOMPARE(seen, expected);
}

QTEST_MAIN(SmallLooksTest)
#include "test_small_looks.moc"
