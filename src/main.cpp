#include <QApplication>

#include <exception>
#include <filesystem>
#include <system_error>

#include "app.h"
#include "database.h"
#include "message_box.h"
#include "theme.h"

namespace {

// The real program's folder, symlinks resolved, known before the toolkit starts.
std::filesystem::path program_folder(const char* argv0) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) exe = std::filesystem::absolute(argv0, error);
    return exe.parent_path();
}

} // namespace

int main(int argc, char** argv) {
    paylune::set_db_path(program_folder(argv[0]) / "data" / "paylune.db");
    QApplication app(argc, argv);
    paylune::theme::apply(app);
    try {
        paylune::App window;
        window.show();
        return app.exec();
    } catch (const std::exception& failure) {
        paylune::show_box(
            nullptr, QMessageBox::Critical, "Paylune",
            QStringLiteral("Paylune could not start with its data file:\n%1\n\n%2")
                .arg(QString::fromStdString(paylune::db_path().string()), QString::fromUtf8(failure.what())));
        return 1;
    }
}
