// What the window's start-up spares must change nothing the user sees: a label measured once has the
// sizes QLabel gives, a fixed-size sidebar button takes its place in a layout as before, and a logo read on
// another thread is shown with the same pixels as one read in place.
#include <QtTest>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <future>

#include "app.h"
#include "gui_support.h"
#include "painted.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

struct LabelCase {
    QString text;
    int pixel_size = 13;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int margin = 0;
    QMargins contents;
    int minimum_width = 0;
    bool word_wrap = false;
};

LabelCase label_case(const QString& text, int pixel_size, bool bold = false,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, int margin = 0,
                     const QMargins& contents = {}, int minimum_width = 0, bool word_wrap = false) {
    return {text, pixel_size, bold, alignment, margin, contents, minimum_width, word_wrap};
}

// The same settings on a label of either kind.
void set_up(QLabel& label, const LabelCase& c) {
    label.setFont(theme::ui_font(c.pixel_size, c.bold));
    label.setAlignment(c.alignment);
    label.setMargin(c.margin);
    label.setContentsMargins(c.contents);
    label.setMinimumWidth(c.minimum_width);
    label.setWordWrap(c.word_wrap);
}

} // namespace

Q_DECLARE_METATYPE(LabelCase)

class StartMeasuresTest : public QObject {
    Q_OBJECT

private slots:
    void label_sizes_are_qlabels_data() {
        QTest::addColumn<LabelCase>("label");
        QTest::newRow("emoji alone, 18 px") << label_case(QStringLiteral("💰"), 18);
        QTest::newRow("emoji alone, 28 px") << label_case(QStringLiteral("💷"), 28);
        QTest::newRow("emoji before words") << label_case(QStringLiteral("📊   Dashboard"), 13);
        QTest::newRow("bold figure") << label_case(QStringLiteral("£1,234,567.89"), 22, true);
        QTest::newRow("plain words") << label_case(QStringLiteral("Income  £"), 13);
        QTest::newRow("two lines") << label_case(QStringLiteral("Total Out\n💵 Remaining"), 11);
        QTest::newRow("right to left") << label_case(QStringLiteral("שלום עולם"), 13);
        QTest::newRow("empty") << label_case(QString(), 13);
        QTest::newRow("right aligned, margin")
            << label_case(QStringLiteral("🏦 Total Savings"), 11, false, Qt::AlignRight | Qt::AlignBottom, 3);
        QTest::newRow("centred, contents margins")
            << label_case(QStringLiteral("📤"), 18, false, Qt::AlignCenter, 0, QMargins(2, 5, 7, 1));
        QTest::newRow("wider minimum")
            << label_case(QStringLiteral("💳"), 13, false, Qt::AlignLeft, 0, QMargins(), 90);
        QTest::newRow("word wrap, left to QLabel")
            << label_case(QStringLiteral("A long caption 📅 that wraps over lines"), 13, false, Qt::AlignLeft,
                          0, QMargins(), 0, true);
        QTest::newRow("rich text, left to QLabel") << label_case(QStringLiteral("<b>Bold</b> 💷"), 13);
    }
    // Each label's hints against those of a plain QLabel set up alike, before and after a change of text.
    void label_sizes_are_qlabels() {
        QFETCH(LabelCase, label);
        QWidget holder;
        theme::EmojiLabel measured(label.text, &holder);
        QLabel reference(label.text, &holder);
        set_up(measured, label);
        set_up(reference, label);
        QCOMPARE(measured.sizeHint(), reference.sizeHint());
        QCOMPARE(measured.minimumSizeHint(), reference.minimumSizeHint());
        measured.setText(label.text + QStringLiteral(" 💶 more"));
        reference.setText(label.text + QStringLiteral(" 💶 more"));
        QCOMPARE(measured.sizeHint(), reference.sizeHint());
        QCOMPARE(measured.minimumSizeHint(), reference.minimumSizeHint());
        measured.setFont(theme::ui_font(label.pixel_size + 5, !label.bold));
        reference.setFont(theme::ui_font(label.pixel_size + 5, !label.bold));
        QCOMPARE(measured.sizeHint(), reference.sizeHint());
    }

    // A row of labels of either kind, laid out in the same width, puts each in the same place.
    void labels_take_the_same_places_in_a_layout() {
        const QStringList texts = {QStringLiteral("💰"), QStringLiteral("Income"), QStringLiteral("£0.00"),
                                   QStringLiteral("🗑  Delete")};
        auto lay_out = [&](bool painted) {
            auto holder = std::make_unique<QWidget>();
            auto* row = new QHBoxLayout(holder.get());
            for (const QString& text : texts) {
                QLabel* label =
                    painted ? new theme::EmojiLabel(text, holder.get()) : new QLabel(text, holder.get());
                label->setFont(theme::ui_font(18));
                row->addWidget(label);
            }
            row->addStretch(1);
            holder->resize(holder->sizeHint().width() + 40, 60);
            holder->layout()->activate();
            QList<QRect> places;
            for (QLabel* label : holder->findChildren<QLabel*>())
                places << label->geometry();
            return places;
        };
        QCOMPARE(lay_out(true), lay_out(false));
    }

    // A sidebar button is fixed in size: in a column it stands where a QPushButton of that size does.
    void fixed_size_button_takes_its_place() {
        auto place_in_column = [](QPushButton* button) {
            QWidget column;
            auto* box = new QVBoxLayout(&column);
            box->setContentsMargins(14, 3, 14, 3);
            button->setParent(&column);
            button->setFont(theme::ui_font(13));
            button->setFixedSize(187, 42);
            box->addWidget(button);
            column.resize(215, 200);
            column.layout()->activate();
            return std::pair(button->geometry(), column.minimumSizeHint());
        };
        const QString text = QStringLiteral(" 📊   Dashboard");
        QCOMPARE(place_in_column(new theme::FillButton(text, nullptr, theme::ButtonLook{})),
                 place_in_column(new QPushButton(text)));
        theme::FillButton free_button(text, nullptr, theme::ButtonLook{});
        QPushButton reference(text);
        free_button.setFont(theme::ui_font(13));
        reference.setFont(theme::ui_font(13));
        QCOMPARE(free_button.sizeHint(), reference.sizeHint());
    }

    // The logo read on another thread, as the program does at start, shows the pixels of one read in place.
    void logo_read_on_another_thread_is_the_same_picture() {
        TempStore store;
        const QString path = QString::fromUtf8(qgetenv("PAYLUNE_SOURCE_DIR")) + "/assets/logo_text_round.png";
        const std::shared_future<QImage> ready = std::async(std::launch::async, shown_logo_of, path).share();
        App early(path, ready);
        App in_place(path);
        const QLabel* shown_early = early.findChild<QLabel*>("_logo_lbl");
        const QLabel* shown_in_place = in_place.findChild<QLabel*>("_logo_lbl");
        QVERIFY(shown_early && shown_in_place);
        QCOMPARE(shown_early->pixmap().toImage(), shown_in_place->pixmap().toImage());
        QCOMPARE(shown_early->pixmap().size(),
                 QSize(140, logo_height_for(QImage(path).width(), QImage(path).height())));
        // A logo that could not be read leaves the block without it, as in place.
        const std::shared_future<QImage> none =
            std::async(std::launch::async, shown_logo_of, path + ".missing").share();
        App without(path + ".missing", none);
        QVERIFY(!without.findChild<QLabel*>("_logo_lbl"));
        QVERIFY(without.findChild<QLabel*>("_version_lbl"));
    }
};

QTEST_MAIN(StartMeasuresTest)
#include "test_start_measures.moc"
