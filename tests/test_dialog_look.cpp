// The dialogs' fields, menus, buttons, check boxes, message boxes and tooltips are drawn by the program's
// style. Each kind is drawn twice, once under the application style sheet that used to give the dialogs
// their look and once under the style, and the two pictures must match pixel for pixel, sizes included.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>

#include "app_style.h"
#include "theme.h"

using namespace paylune;

namespace {

// The look the dialogs had from one application-wide sheet: the reference the style must draw.
QString reference_sheet() {
    // The button rules apply to buttons inside a dialog or message box. Their min-width covers the
    // content alone, so with 14 pixels of padding on each side a dialog button is at least 88
    // wide.
    return QStringLiteral(R"(
QDialog, QMessageBox { background-color: #242424; color: #dce4ee; }
QDialog QLabel, QMessageBox QLabel { color: #dce4ee; background: transparent; }
QLineEdit { background-color: #343638; color: #dce4ee; border: 2px solid #565b5e; border-radius: 6px; padding: 2px 6px;
    selection-background-color: #1f6aa5; }
QComboBox { background-color: #1f6aa5; color: #dce4ee; border: none; border-radius: 6px; padding: 4px 8px; }
QComboBox:hover { background-color: #144870; }
QComboBox QAbstractItemView { background-color: #2b2b2b; color: #dce4ee; selection-background-color: #1f6aa5; border: none; }
QCheckBox { color: #dce4ee; spacing: 8px; }
QDialog QPushButton, QMessageBox QPushButton { background-color: #1f6aa5; color: #dce4ee; border: none; border-radius: 6px;
    padding: 6px 14px; min-width: 60px; }
QDialog QPushButton:hover, QMessageBox QPushButton:hover { background-color: #144870; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QToolTip { background-color: #2b2b2b; color: #dce4ee; border: 1px solid #565b5e; }
)");
}

// Tests that keep two pictures in an array use the comparison with Look::style as the index, so
// the sheet is at 0 and the style at 1.
enum class Look { sheet, style };

// The sheet is cleared first so that nothing from the previous look remains. theme::apply runs for
// both looks, which gives them the same starting point, and the sheet look then swaps in Fusion
// and lays the reference sheet over it.
void use(Look look) {
    qApp->setStyleSheet(QString());
    theme::apply(*qApp);
    if (look == Look::sheet) {
        qApp->setStyle(QStyleFactory::create("Fusion"));
        qApp->setStyleSheet(reference_sheet());
    }
}

// A null image means that the widget could not be shown or hovered. The hint is the widget's size
// hint in draw, while the tooltip, list and message box tests store the real size there.
struct Picture {
    QImage image;
    QSize hint;
};

// A specimen: builds its widgets into the dialog and returns the widget whose picture is compared.
using Specimen = std::function<QWidget*(QDialog&)>;

// The margins are set outright so that a style's default margins cannot move the widget. In the
// 320 pixel dialog a widget that fills the column is 300 wide. The dialog owns the layout and the
// widget and deletes both.
QWidget* in_column(QDialog& dialog, QWidget* widget) {
    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(10, 10, 10, 10);
    column->addWidget(widget);
    return widget;
}

// The form's "Cancel": under the old sheet a push button with a sheet of its own, which the sheet's least
// width for dialog buttons stretched to 68; now the program's painted button, at the same 68.
QPushButton* cancel_as_drawn(QDialog& dialog) {
    QPushButton* cancel = nullptr;
    // A specimen is not told which look is in use. An empty application sheet identifies the style
    // look, because use() sets a sheet for the other one.
    if (qApp->styleSheet().isEmpty()) {
        cancel = theme::make_button(&dialog, QStringLiteral("Cancel"), 68, 30, theme::CANCEL_BUTTON, 6, 13);
    } else {
        cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        // The dialog sheet's min-width of 60 still applies to this button, and the 4 pixels of
        // padding on each side bring it to 68, the width requested in the other branch.
        cancel->setFixedSize(100, 30);
        cancel->setFont(theme::ui_font(13));
        cancel->setStyleSheet(QStringLiteral("QPushButton { background-color: #475569; color: #dce4ee; "
                                             "border: none; border-radius: 6px; padding: 0px 4px; }"));
    }
    // The form's button row looks the button up by this name when it fills its layout.
    cancel->setObjectName(QStringLiteral("cancel"));
    return cancel;
}

// The pointer rests on the widget once it is shown.
const char* const HOVER = "hovered_in_test";
// This just marks the widget. The pointer is moved later by draw, because a widget has no position
// on screen before its dialog is shown.
void hover(QWidget* widget) {
    widget->setProperty(HOVER, true);
}

// The look is set before the dialog exists, so the widgets are built and polished under it from
// the start. The dialog lives on the stack, and the specimen's widgets go with it on return.
Picture draw(Look look, const Specimen& specimen, bool whole_dialog) {
    use(look);
    QDialog dialog;
    dialog.resize(320, 160);
    QWidget* widget = specimen(dialog);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return {};
    QApplication::processEvents();
    if (widget->property(HOVER).toBool()) {
        QTest::mouseMove(widget, widget->rect().center());
        // Moving the pointer does not mark the widget as hovered until the enter event arrives, so
        // this waits up to two seconds for it. The repaint after that makes the picture show the
        // hovered state.
        if (!QTest::qWaitFor([widget] { return widget->underMouse(); }, 2000)) return {};
        widget->update();
        QApplication::processEvents();
    }
    // What the user sees: the dialog's own picture, or the part of it the widget covers.
    const QRect area =
        whole_dialog ? dialog.rect() : QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
    // The grab goes through the dialog so that its background shows behind rounded corners.
    // Converting to one format keeps the later pixel comparison on equal terms.
    return {dialog.grab(area).toImage().convertToFormat(QImage::Format_ARGB32), widget->sizeHint()};
}

// Returns an empty text when the pictures match. Sizes are compared first, because reading the
// second picture at the first one's coordinates could otherwise fall outside it.
QString first_difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    int count = 0;
    QString first;
    // The scan goes row by row, so the reported position is the leftmost differing pixel of the
    // topmost differing row.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                // The text is built for the first difference alone, while the count goes on. The
                // colour names leave out alpha, so two equal names in a failure mean that the
                // pixels differ in alpha.
                if (count++ == 0)
                    first = QStringLiteral("(%1,%2) %3 against %4")
                                .arg(x)
                                .arg(y)
                                .arg(QColor(a.pixel(x, y)).name(), QColor(b.pixel(x, y)).name());
            }
    return count == 0 ? QString() : QStringLiteral("%1 pixels differ, first at %2").arg(count).arg(first);
}

// Writes nothing unless PAYLUNE_LOOK_DIR names a folder. The tests call it before they compare, so
// the pictures are on disk even when the comparison fails.
void keep_for_inspection(const QString& name, const Picture& sheet, const Picture& style) {
    const QString folder = qEnvironmentVariable("PAYLUNE_LOOK_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    sheet.image.save(folder + "/" + name + "-sheet.png");
    style.image.save(folder + "/" + name + "-style.png");
}

QLineEdit* field(QDialog& dialog, const QString& text) {
    auto* entry = new QLineEdit(text, &dialog);
    entry->setMinimumHeight(28);
    return entry;
}

// The second item is chosen, so the picture shows a current text other than the one a new menu
// would start with.
QComboBox* menu(QDialog& dialog) {
    auto* box = new QComboBox(&dialog);
    box->addItems({QStringLiteral("Direct Debit"), QStringLiteral("Other")});
    box->setCurrentIndex(1);
    box->setMinimumHeight(28);
    return box;
}

} // namespace

// Qt Test runs each slot whose name ends in _data first and feeds its rows to the slot of the same
// name. The tests share no members: each one sets the look it needs through use().
class DialogLookTest : public QObject {
    Q_OBJECT

private slots:
    void matches_the_sheet_data();
    void matches_the_sheet();
    void tooltip_matches_the_sheet();
    void open_menu_list_matches_the_sheet_data();
    void open_menu_list_matches_the_sheet();
    void message_box_matches_the_sheet();
};

// whole_dialog is true where the widget's place or natural size is part of the check, so a shift
// shows against the background. It is false where the area covered by the widget is enough.
void DialogLookTest::matches_the_sheet_data() {
    QTest::addColumn<Specimen>("specimen");
    QTest::addColumn<bool>("whole_dialog");

    QTest::newRow("label on the dialog")
        << Specimen([](QDialog& d) { return in_column(d, new QLabel(QStringLiteral("Amount (£):"), &d)); })
        << true;
    QTest::newRow("field with text") << Specimen([](QDialog& d) {
        return in_column(d, field(d, QStringLiteral("Council Tax")));
    }) << false;
    QTest::newRow("empty field with a placeholder") << Specimen([](QDialog& d) {
        QLineEdit* entry = field(d, QString());
        entry->setPlaceholderText(QStringLiteral("e.g. 450.00"));
        return in_column(d, entry);
    }) << false;
    QTest::newRow("focused field with its text selected") << Specimen([](QDialog& d) {
        QLineEdit* entry = field(d, QStringLiteral("168.00"));
        // Focus is requested before the dialog is shown. Qt remembers the request and gives the
        // field focus once the window becomes active.
        entry->setFocus();
        entry->selectAll();
        return in_column(d, entry);
    }) << false;
    QTest::newRow("hovered field") << Specimen([](QDialog& d) {
        QLineEdit* entry = field(d, QStringLiteral("Energy"));
        hover(entry);
        return in_column(d, entry);
    }) << false;
    QTest::newRow("field at its own size") << Specimen([](QDialog& d) {
        auto* column = new QVBoxLayout(&d);
        auto* entry = new QLineEdit(QStringLiteral("3250.00"), &d);
        // The alignment stops the layout from stretching the field, so it is drawn at its size
        // hint and a difference in that size becomes visible.
        column->addWidget(entry, 0, Qt::AlignLeft | Qt::AlignTop);
        return entry;
    }) << true;
    QTest::newRow("menu") << Specimen([](QDialog& d) { return in_column(d, menu(d)); }) << false;
    QTest::newRow("hovered menu") << Specimen([](QDialog& d) {
        QComboBox* box = menu(d);
        hover(box);
        return in_column(d, box);
    }) << false;
    QTest::newRow("menu at its own size") << Specimen([](QDialog& d) {
        auto* column = new QVBoxLayout(&d);
        QComboBox* box = menu(d);
        // Undoes the least height of 28 set by menu(), which could hide a difference in the height
        // the look itself asks for.
        box->setMinimumHeight(0);
        column->addWidget(box, 0, Qt::AlignLeft | Qt::AlignTop);
        return box;
    }) << true;
    QTest::newRow("checked check box") << Specimen([](QDialog& d) {
        auto* box = new QCheckBox(QStringLiteral("Active"), &d);
        box->setChecked(true);
        return in_column(d, box);
    }) << true;
    QTest::newRow("unchecked check box") << Specimen([](QDialog& d) {
        return in_column(d, new QCheckBox(QStringLiteral("Add Groceries"), &d));
    }) << true;
    QTest::newRow("dialog button") << Specimen([](QDialog& d) {
        auto* column = new QVBoxLayout(&d);
        auto* button = new QPushButton(QStringLiteral("OK"), &d);
        column->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        return button;
    }) << true;
    QTest::newRow("hovered dialog button with a long text") << Specimen([](QDialog& d) {
        auto* column = new QVBoxLayout(&d);
        // The text is wider than the 60 pixel minimum, so the width here follows the text and its
        // padding, while the short OK button rests on the minimum.
        auto* button = new QPushButton(QStringLiteral("Apply the Selected Changes"), &d);
        hover(button);
        column->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        return button;
    }) << true;
    QTest::newRow("form button at a fixed height") << Specimen([](QDialog& d) {
        auto* button = new QPushButton(QStringLiteral("Mark Paid"), &d);
        button->setFixedHeight(30);
        button->setMinimumWidth(100);
        return in_column(d, button);
    }) << true;
    QTest::newRow("form's button row") << Specimen([](QDialog& d) {
        auto* row = new QHBoxLayout(&d);
        row->setSpacing(10);
        auto* confirm = new QPushButton(QStringLiteral("Save"), &d);
        confirm->setFixedHeight(30);
        confirm->setMinimumWidth(100);
        // Buttons in a dialog are auto-default unless told otherwise, and one of them could then
        // be drawn as the default button. Turning this off for both keeps them in their plain
        // state.
        confirm->setAutoDefault(false);
        cancel_as_drawn(d)->setAutoDefault(false);
        row->addWidget(confirm);
        row->addWidget(d.findChild<QPushButton*>(QStringLiteral("cancel")));
        row->addStretch(1);
        // The size hint compared is that of Save. Cancel is checked through the pixels alone,
        // since its two versions are built in different ways.
        return confirm;
    }) << true;
    QTest::newRow("dialog button box") << Specimen([](QDialog& d) {
        // The box creates its own buttons, so this row also checks that they come without icons,
        // as the sheet demands.
        return in_column(d, new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d));
    }) << true;
}

void DialogLookTest::matches_the_sheet() {
    QFETCH(Specimen, specimen);
    QFETCH(bool, whole_dialog);
    const Picture sheet = draw(Look::sheet, specimen, whole_dialog);
    const Picture style = draw(Look::style, specimen, whole_dialog);
    // A null reference must stop the test, or two failed pictures would count as equal. A null
    // style picture needs no check of its own, as its invalid hint differs from the reference's.
    QVERIFY(!sheet.image.isNull());
    keep_for_inspection(QString::fromUtf8(QTest::currentDataTag()).replace(' ', '_'), sheet, style);
    // The size hint is compared before the pixels, because a wrong size would also upset the
    // picture and hide the simpler cause.
    QCOMPARE(style.hint, sheet.hint);
    const QString difference = first_difference(sheet.image, style.image);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void DialogLookTest::tooltip_matches_the_sheet() {
    Picture pictures[2];
    for (Look look : {Look::sheet, Look::style}) {
        use(look);
        QDialog owner;
        owner.resize(200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), QStringLiteral("Due on the 21st"), &owner);
        QWidget* tip = nullptr;
        // Qt offers no access to the tooltip widget, so it is found by its internal class name
        // among the visible top-level widgets. The macro repeats the search until one appears and
        // leaves it in tip.
        QTRY_VERIFY((tip = [] {
                        for (QWidget* top : QApplication::topLevelWidgets())
                            if (top->inherits("QTipLabel") && top->isVisible()) return top;
                        return static_cast<QWidget*>(nullptr);
                    }()) != nullptr);
        pictures[look == Look::style] = {tip->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                                         tip->size()};
        // A hidden tip label deletes itself, so it is watched through a guarded pointer.
        const QPointer<QWidget> shown_tip(tip);
        QToolTip::hideText();
        // The tooltip must be gone before the next look is applied, or the search in the next
        // round could find the old one. A null pointer means it has already been deleted.
        QTRY_VERIFY(!shown_tip || !shown_tip->isVisible());
    }
    keep_for_inspection("tooltip", pictures[0], pictures[1]);
    QCOMPARE(pictures[1].hint, pictures[0].hint);
    const QString difference = first_difference(pictures[0].image, pictures[1].image);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Covers a list that fits and one that has to scroll. Rows count from zero, so 30 selects Category
// 31, far enough down that the list must open scrolled to it.
void DialogLookTest::open_menu_list_matches_the_sheet_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");

    QTest::newRow("two items, the last chosen") << QStringList{"Direct Debit", "Other"} << 1;
    QStringList categories;
    for (int i = 1; i <= 40; ++i)
        categories << QStringLiteral("Category %1").arg(i);
    // More items than the screen holds: the list scrolls.
    QTest::newRow("more items than it shows") << categories << 30;
}

void DialogLookTest::open_menu_list_matches_the_sheet() {
    QFETCH(QStringList, items);
    QFETCH(int, current);
    Picture pictures[2];
    for (Look look : {Look::sheet, Look::style}) {
        use(look);
        QDialog dialog;
        dialog.resize(320, 100);
        QComboBox* box = menu(dialog);
        // The two items from menu() are replaced by the row's own, and the current index is set
        // last because clearing the menu resets it.
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(current);
        in_column(dialog, box);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        box->showPopup();
        // The list opens in a window of its own, apart from the dialog, so the picture is taken
        // from the window that holds the view.
        QWidget* popup = box->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QApplication::processEvents();
        // The real size of the list is kept in place of a hint, which also checks how many rows
        // each look makes room for.
        pictures[look == Look::style] = {popup->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                                         popup->size()};
        // The list is closed before the dialog and its menu are destroyed at the end of this
        // round.
        box->hidePopup();
    }
    keep_for_inspection(QStringLiteral("menu_list_%1").arg(items.size()), pictures[0], pictures[1]);
    QCOMPARE(pictures[1].hint, pictures[0].hint);
    const QString difference = first_difference(pictures[0].image, pictures[1].image);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void DialogLookTest::message_box_matches_the_sheet() {
    Picture pictures[2];
    for (Look look : {Look::sheet, Look::style}) {
        use(look);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Import Error"),
                        QStringLiteral("The statement has no amount column."),
                        QMessageBox::Yes | QMessageBox::No);
        // No is made the default instead of the box choosing one, so the same button is drawn as
        // default under both looks.
        box.setDefaultButton(QMessageBox::No);
        // show() returns at once, whereas exec() would wait for an answer that nobody gives in a
        // test.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QApplication::processEvents();
        pictures[look == Look::style] = {box.grab().toImage().convertToFormat(QImage::Format_ARGB32),
                                         box.size()};
    }
    keep_for_inspection("message_box", pictures[0], pictures[1]);
    QCOMPARE(pictures[1].hint, pictures[0].hint);
    const QString difference = first_difference(pictures[0].image, pictures[1].image);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The macro creates the QApplication before the tests run, which use() relies on through qApp. The
// moc output is included below because the class with Q_OBJECT is declared in a source file, not a
// header.
QTEST_MAIN(DialogLookTest)
#include "test_dialog_look.moc"
