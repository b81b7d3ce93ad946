#include <QApplication>

#include <exception>
#include <filesystem>
#include <iostream>

#include "app.h"
#include "backup.h"
#include "command_line.h"
#include "data_location.h"
#include "database.h"
#include "first_frame.h"
#include "message_box.h"
#include "single_instance.h"
#include "theme.h"

namespace {

QString folder_text(const std::filesystem::path& folder) {
    return QString::fromStdString(folder.string());
}

int run_window(int& argc, char** argv, const std::filesystem::path& data_dir) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PAYLUNE_APP_ID));
    QApplication::setWindowIcon(paylune::app_icon());
    paylune::SingleInstance instance(folder_text(data_dir));
    switch (instance.start()) {
    case paylune::SingleInstance::Lock::taken:
        break;
    case paylune::SingleInstance::Lock::held_elsewhere:
        if (instance.ask_running_to_raise()) return 0;
        std::cerr << "Paylune: Paylune is already open on " << data_dir.string() << " but did not answer"
                  << std::endl;
        return 1;
    case paylune::SingleInstance::Lock::unavailable:
        // The store reports what is wrong with the folder; the window opens without the lock.
        std::cerr << "Paylune: no lock on " << data_dir.string() << ": "
                  << instance.lock_error().toStdString() << std::endl;
        break;
    }
    paylune::theme::apply(app);
    try {
        // The window prepares the store; the month it opens on, when new, is seeded before the backup.
        paylune::App window;
        QObject::connect(&instance, &paylune::SingleInstance::raise_requested, &window,
                         [&window] { paylune::bring_to_front(window); });
        window.show();
        // Today's backup waits for the first frame, and any store use before it takes it first.
        paylune::defer_daily_backup(paylune::db_path());
        paylune::after_first_frame(window, [] { paylune::take_pending_daily_backup(); });
        const int code = app.exec();
        paylune::take_pending_daily_backup();
        return code;
    } catch (const std::exception& failure) {
        paylune::show_box(
            nullptr, QMessageBox::Critical, "Paylune",
            QStringLiteral("Paylune could not start with its data file:\n%1\n\n%2")
                .arg(QString::fromStdString(paylune::db_path().string()), QString::fromUtf8(failure.what())));
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // The command line is read before any QApplication: its commands need no display.
    const paylune::command_line::StartPlan plan =
        paylune::command_line::read(argc, argv, paylune::program_folder(argv[0]));
    if (!plan.open_window) return plan.exit_code;
    paylune::set_db_path(plan.data_folder / "paylune.db");
    return run_window(argc, argv, plan.data_folder);
}
