#pragma once
// Shared helpers for the Qt Test programs: a fresh store per test and answering modal windows.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "clock.h"
#include "database.h"

namespace paylune::testing {

/// A fresh database in its own temporary folder, made current for the store; init_db has run.
class TempStore {
public:
    TempStore() {
        set_db_path(std::filesystem::path(_dir.path().toStdString()) / "data" / "paylune.db");
        init_db();
    }
    ~TempStore() { set_fixed_clock(std::nullopt); }
    std::filesystem::path folder() const { return _dir.path().toStdString(); }

private:
    QTemporaryDir _dir;
};

/// Arms a handler for the next modal window of type T; call it before the call that blocks in exec().
/// The handler may use QVERIFY/QCOMPARE: a window it leaves open is rejected so exec() cannot hang.
template <typename T>
void when_modal(std::function<void(T*)> handler, bool* seen = nullptr, int timeout_ms = 5000) {
    if (seen) *seen = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QDeadlineTimer deadline(timeout_ms);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        T* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window && !deadline.hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (seen) *seen = (window != nullptr);
        if (!window) return;
        handler(window);
        if (window->isVisible()) window->done(QDialog::Rejected);
    });
    timer->start();
}

/// What a message box showed, and the button pressed to close it.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

/// Answers the next message box with the given button and records what it showed.
inline void answer_box(SeenBox* seen, QMessageBox::StandardButton button = QMessageBox::Ok) {
    when_modal<QMessageBox>([=](QMessageBox* box) {
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        if (QAbstractButton* b = box->button(button)) b->click();
    });
}

/// The texts of one table row, column by column.
inline QStringList row_texts(const QTreeWidget* tree, int row) {
    QStringList texts;
    const QTreeWidgetItem* item = tree->topLevelItem(row);
    for (int c = 0; item && c < tree->columnCount(); ++c) texts << item->text(c);
    return texts;
}

} // namespace paylune::testing
