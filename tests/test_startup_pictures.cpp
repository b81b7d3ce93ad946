// The pictures read at start-up, each from its PNG file alone: the sidebar's logo, shown as the smooth
// scaling of the whole picture to 140 wide, and the window icon with every size built in.
#include <QtTest>

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app.h"
#include "gui_support.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

QString real_logo() {
    return QString::fromUtf8(std::getenv("PAYLUNE_SOURCE_DIR")) + "/assets/logo_text_round.png";
}

/// Soft-edged discs on a transparent ground, with an alpha ramp: every alpha from 0 to 255 occurs.
QString soft_picture(const TempStore& store) {
    QImage image(333, 97, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < image.width(); ++x)
        image.setPixelColor(x, 0, QColor(200, 40, 90, x * 255 / (image.width() - 1)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(20, 180, 60, 160));
    painter.drawEllipse(QRectF(10.5, 8.3, 120.2, 80.1));
    painter.setBrush(QColor(250, 250, 10, 90));
    painter.drawEllipse(QRectF(150.7, 3.1, 170.4, 90.6));
    painter.end();
    const QString path = QString::fromStdString((store.folder() / "soft.png").string());
    image.save(path, "PNG");
    return path;
}

/// The logo as it was always shown: the whole picture loaded, then smoothly scaled.
QImage smooth_scaling_of(const QString& path) {
    const QImage whole(path);
    return QPixmap::fromImage(whole)
        .scaled(140, logo_height_for(whole.width(), whole.height()), Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation)
        .toImage();
}

} // namespace

class StartupPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void shown_pixels_are_the_smooth_scaling_of_the_picture_data() {
        QTest::addColumn<bool>("real");
        QTest::newRow("the logo") << true;
        QTest::newRow("soft edges") << false;
    }
    void shown_pixels_are_the_smooth_scaling_of_the_picture() {
        QFETCH(bool, real);
        TempStore store;
        const QString path = real ? real_logo() : soft_picture(store);
        App app(path);
        auto* logo = app.findChild<QLabel*>("_logo_lbl");
        QVERIFY(logo);
        const QImage shown = logo->pixmap().toImage();
        const QImage expected = smooth_scaling_of(path);
        QVERIFY(!expected.isNull());
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown.format(), expected.format());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != expected.pixel(x, y)) ++differing;
        QCOMPARE(differing, 0);
    }

    void window_icon_holds_every_size_built_in_with_its_pixels() {
        const QIcon icon = app_icon();
        const QList<int> sizes = {16, 24, 32, 48, 64, 128};
        QList<QSize> expected;
        for (int size : sizes)
            expected << QSize(size, size);
        QCOMPARE(icon.availableSizes(), expected);
        for (int size : sizes) {
            // As a pixmap, as the icon holds it (premultiplied, so partly transparent pixels round).
            const QPixmap built_in(QStringLiteral(":/icons/paylune-%1.png").arg(size));
            QVERIFY(!built_in.isNull());
            QCOMPARE(icon.pixmap(QSize(size, size)).toImage(), built_in.toImage());
        }
    }

    // The file is read as PNG and nothing else: a picture of another kind under the name is no logo.
    void picture_of_another_kind_is_left_out() {
        TempStore store;
        const QString path = QString::fromStdString((store.folder() / "logo.png").string());
        QImage image(280, 70, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path, "JPEG"));
        App app(path);
        QVERIFY(!app.findChild<QLabel*>("_logo_lbl"));
        QCOMPARE(app.findChild<QLabel*>("_version_lbl")->text(), QString("v1.1"));
    }
};

QTEST_MAIN(StartupPicturesTest)
#include "test_startup_pictures.moc"
