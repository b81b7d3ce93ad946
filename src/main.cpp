#include <QApplication>
#include <QMessageBox>

#include <exception>

#include "app.h"
#include "command_line.h"
#include "data_location.h"
#include "database.h"
#include "theme.h"

int main(int argc, char** argv) {
    // The command line is read before any QApplication: its commands need no display.
    const paylune::command_line::StartPlan plan =
        paylune::command_line::read(argc, argv, paylune::program_folder(argv[0]));
    if (!plan.open_window) return plan.exit_code;
    paylune::set_db_path(plan.data_folder / "paylune.db");
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PAYLUNE_APP_ID));
    QApplication::setWindowIcon(paylune::app_icon());
    paylune::theme::apply(app);
    try {
        paylune::App window;
        window.show();
        return app.exec();
    } catch (const std::exception& failure) {
        QMessageBox::critical(nullptr, "Paylune",
                              QStringLiteral("Paylune could not start with its data file:\n%1\n\n%2")
                                  .arg(QString::fromStdString(paylune::db_path().string()),
                                       QString::fromUtf8(failure.what())));
        return 1;
    }
}
