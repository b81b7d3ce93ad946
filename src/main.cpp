#include <QApplication>
#include <QCoreApplication>

#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "app.h"
#include "backup.h"
#include "database.h"
#include "message_box.h"
#include "single_instance.h"
#include "theme.h"

namespace {

// The real program's folder, symlinks resolved, known before the toolkit starts.
std::filesystem::path program_folder(const char* argv0) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) exe = std::filesystem::absolute(argv0, error);
    return exe.parent_path();
}

/// The backup commands of the command line; other arguments are left to the toolkit.
struct BackupOptions {
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::filesystem::path> restore;
    bool list_backups = false;
    std::string error;
};

BackupOptions read_backup_options(int argc, char** argv) {
    BackupOptions options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool has_value = index + 1 < argc;
        if (argument == "--list-backups") {
            options.list_backups = true;
        } else if (argument == "--restore" || argument == "--data-dir") {
            if (!has_value) {
                options.error = argument + " needs a path";
                break;
            }
            (argument == "--restore" ? options.restore : options.data_dir) = std::filesystem::path(argv[++index]);
        } else if (argument.starts_with("--data-dir=")) {
            options.data_dir = std::filesystem::path(argument.substr(std::strlen("--data-dir=")));
        }
    }
    if (options.restore && options.list_backups) options.error = "--restore and --list-backups go one at a time";
    return options;
}

QString folder_text(const std::filesystem::path& folder) {
    return QString::fromStdString(folder.string());
}

/// Restores a backup unless a window is open on the data folder; holds the folder's lock meanwhile.
int restore_command(int& argc, char** argv, const std::filesystem::path& data_dir,
                    const std::filesystem::path& backup) {
    QCoreApplication application(argc, argv);
    paylune::SingleInstance guard(folder_text(data_dir));
    switch (guard.lock()) {
    case paylune::SingleInstance::Lock::taken: break;
    case paylune::SingleInstance::Lock::held_elsewhere:
        std::cerr << "Paylune: cannot restore while Paylune is open on " << data_dir.string()
                  << ": close its window first" << std::endl;
        return 1;
    case paylune::SingleInstance::Lock::unavailable:
        std::cerr << "Paylune: cannot restore into " << data_dir.string() << ": "
                  << guard.lock_error().toStdString() << std::endl;
        return 1;
    }
    return paylune::restore_backup_command(data_dir, backup, std::cout, std::cerr);
}

int run_window(int& argc, char** argv, const std::filesystem::path& data_dir) {
    QApplication app(argc, argv);
    paylune::SingleInstance instance(folder_text(data_dir));
    switch (instance.start()) {
    case paylune::SingleInstance::Lock::taken: break;
    case paylune::SingleInstance::Lock::held_elsewhere:
        if (instance.ask_running_to_raise()) return 0;
        std::cerr << "Paylune: Paylune is already open on " << data_dir.string() << " but did not answer"
                  << std::endl;
        return 1;
    case paylune::SingleInstance::Lock::unavailable:
        // The store reports what is wrong with the folder; the window opens without the lock.
        std::cerr << "Paylune: no lock on " << data_dir.string() << ": " << instance.lock_error().toStdString()
                  << std::endl;
        break;
    }
    paylune::theme::apply(app);
    try {
        paylune::init_db();
        paylune::report_backup_failure(paylune::take_daily_backup(paylune::db_path()));
        paylune::App window;
        QObject::connect(&instance, &paylune::SingleInstance::raise_requested, &window,
                         [&window] { paylune::bring_to_front(window); });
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

} // namespace

int main(int argc, char** argv) {
    const BackupOptions options = read_backup_options(argc, argv);
    if (!options.error.empty()) {
        std::cerr << "Paylune: " << options.error << std::endl;
        return 2;
    }
    const std::filesystem::path data_dir =
        options.data_dir ? std::filesystem::absolute(*options.data_dir) : program_folder(argv[0]) / "data";
    paylune::set_db_path(data_dir / "paylune.db");
    if (options.list_backups) return paylune::list_backups_command(data_dir, std::cout, std::cerr);
    if (options.restore) return restore_command(argc, argv, data_dir, *options.restore);
    return run_window(argc, argv, data_dir);
}
