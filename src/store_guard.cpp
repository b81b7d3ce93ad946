/*
 * Turns exceptions from screen actions into message boxes and a false result. A write runs first
 * and the reload only after it, so the user is told whether the change itself was stored.
 */
#include "store_guard.h"

#include <exception>

#include "message_box.h"

namespace paylune {
namespace {

QString message_of(const std::exception& failure) {
    return QString::fromUtf8(failure.what());
}

} // namespace

bool run_store_action(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        show_box(parent, QMessageBox::Critical, STORE_ERROR_TITLE,
                 QStringLiteral("The action was not completed.\n\n%1").arg(message_of(failure)));
        return false;
    }
}

bool run_store_write(QWidget* parent, const std::function<void()>& write,
                     const std::function<void()>& reload) {
    // Reports its record as found whenever write returns, so the empty missing_text is not shown.
    return run_record_write(parent,
                            [&] {
                                write();
                                return true;
                            },
                            reload, {});
}

bool run_record_write(QWidget* parent, const std::function<bool()>& write,
                      const std::function<void()>& reload, const QString& missing_text) {
    bool found = false;
    // A throwing write has already had its box; found is read only after write returned.
    if (!run_store_action(parent, [&] { found = write(); })) return false;
    if (!found) {
        show_box(parent, QMessageBox::Information, RECORD_MISSING_TITLE, missing_text);
        run_store_action(parent, reload);
        return false;
    }
    // Not run_store_action, whose box would say the action was not completed although the write is
    // stored.
    try {
        reload();
    } catch (const std::exception& failure) {
        show_box(parent, QMessageBox::Warning, STORE_ERROR_TITLE, SAVED_NOT_REFRESHED + message_of(failure));
    }
    return true;
}

} // namespace paylune
