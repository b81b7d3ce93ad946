// Cells and check boxes are measured and drawn once for the run, and must look and
// measure exactly as the plain widgets do; the save dialog of a report is kept between exports and must
// open each time as a new one would.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include "export_dialog.h"
#include "kept_text.h"
#include "theme.h"

using namespace paylune;

namespace {

const QStringList TEXTS = {QStringLiteral("Mortgage 🏠"), QStringLiteral("Council Tax – Bristol"),
                           QStringLiteral("Café Nero ☕"), QStringLiteral("北京 language school"),
                           QStringLiteral("Gifts 🎁 and 🎄 cards, a long name cut short")};

/// A table of the texts (and an amount beside each), drawn by the given delegate or Qt's own.
std::unique_ptr<QTreeWidget> table(bool kept) {
    auto tree = std::make_unique<QTreeWidget>();
    tree->setHeaderLabels({"Entry", "Amount"});
    tree->setRootIsDecorated(false);
    tree->setColumnWidth(0, 150);
    if (kept) tree->setItemDelegate(new theme::KeptTextDelegate(tree.get()));
    for (const QString& text : TEXTS)
        new QTreeWidgetItem(tree.get(), {text, QStringLiteral("£12.50")});
    tree->resize(320, 200);
    return tree;
}

/// Runs `meet` on the modal file dialog as soon as it is up, then cancels it.
void on_file_dialog(const std::function<void(QFileDialog&)>& meet) {
    QTimer::singleShot(0, [meet] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "no file dialog opened");
        meet(*dialog);
        dialog->reject();
    });
}

} // namespace

class KeptDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }

    void cells_draw_and_measure_as_plain_ones() {
        auto plain = table(false);
        auto kept = table(true);
        // Twice: the second paint of the kept table comes from its pictures.
        for (int round = 0; round < 2; ++round) {
            const QImage expected = plain->grab().toImage();
            const QImage shown = kept->grab().toImage();
            QCOMPARE(shown.size(), expected.size());
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("round %1 differs").arg(round)));
        }
        for (int row = 0; row < TEXTS.size(); ++row)
            QCOMPARE(kept->visualItemRect(kept->topLevelItem(row)),
                     plain->visualItemRect(plain->topLevelItem(row)));
    }

    // Every cell's picture is kept: one whose check mark or background changes must be drawn anew.
    void cells_follow_their_check_mark_and_background() {
        auto plain = table(false);
        auto kept = table(true);
        for (QTreeWidget* tree : {plain.get(), kept.get()})
            for (int row = 0; row < tree->topLevelItemCount(); ++row)
                tree->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
        const auto same = [&](const char* when) {
            QVERIFY2(kept->grab().toImage() == plain->grab().toImage(), when);
        };
        same("unchecked");
        for (QTreeWidget* tree : {plain.get(), kept.get()}) {
            tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
            tree->topLevelItem(1)->setBackground(1, QColor("#30405a"));
        }
        same("one checked, one cell coloured");
        for (QTreeWidget* tree : {plain.get(), kept.get()})
            tree->topLevelItem(0)->setText(1, QStringLiteral("£13.75"));
        same("an amount changed");
    }

    void a_table_opened_again_lays_out_no_emoji_text() {
        auto first = table(true);
        first->grab();
        const int measured = theme::kept_text_measures();
        auto again = table(true);
        again->grab();
        QCOMPARE(theme::kept_text_measures(), measured);
    }

    void check_boxes_measure_as_plain_ones() {
        for (const QString& text : TEXTS) {
            QCheckBox plain(text);
            theme::KeptTextCheckBox kept(text, nullptr);
            plain.setFont(theme::ui_font(13));
            kept.setFont(theme::ui_font(13));
            QCOMPARE(kept.sizeHint(), plain.sizeHint());
            QCOMPARE(kept.minimumSizeHint(), plain.minimumSizeHint());
            QCOMPARE(kept.grab().toImage(), plain.grab().toImage());
        }
        // The size follows the font: a larger one is measured anew.
        theme::KeptTextCheckBox small(TEXTS[0], nullptr), large(TEXTS[0], nullptr);
        small.setFont(theme::ui_font(11));
        large.setFont(theme::ui_font(20));
        QVERIFY(large.sizeHint().height() > small.sizeHint().height());
    }

    void the_save_dialog_opens_as_new_each_time() {
        set_save_path_prompt({});
        QWidget window;
        window.resize(800, 600);
        window.show();
        MonthRecord month;
        month.id = 1;
        month.year = 2026;
        month.month = 12;
        QPointer<QFileDialog> first;
        QSize first_size;
        on_file_dialog([&](QFileDialog& dialog) {
            first = &dialog;
            first_size = dialog.size();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Month"));
            QCOMPARE(dialog.directory().absolutePath(), QDir(documents_folder()).absolutePath());
            QCOMPARE(dialog.defaultSuffix(), QStringLiteral("xlsx"));
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            QCOMPARE(name->text(), QStringLiteral("Paylune_December_2026"));
            // The type chosen gives its extension, so "replace?" names the file written.
            auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(types);
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("HTML file (*.html)"));
            QCOMPARE(dialog.defaultSuffix(), QStringLiteral("html"));
            name->setText(QStringLiteral("changed"));
            dialog.resize(first_size + QSize(80, 60));
            dialog.setDirectory(QDir::tempPath());
        });
        do_export(&window, month, {}, MonthSummary{});
        QVERIFY(first);
        on_file_dialog([&](QFileDialog& dialog) {
            QCOMPARE(&dialog, first.data());
            QCOMPARE(dialog.size(), first_size);
            QCOMPARE(dialog.defaultSuffix(), QStringLiteral("xlsx"));
            QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Excel workbook (*.xlsx)"));
            QCOMPARE(dialog.findChild<QLineEdit*>("fileNameEdit")->text(),
                     QStringLiteral("Paylune_December_2026"));
            QCOMPARE(dialog.directory().absolutePath(), QDir(documents_folder()).absolutePath());
            QVERIFY(!dialog.findChild<QToolButton*>("forwardButton")->isEnabled());
        });
        do_export(&window, month, {}, MonthSummary{});
    }
};

QTEST_MAIN(KeptDialogsTest)
#include "test_kept_dialogs.moc"
