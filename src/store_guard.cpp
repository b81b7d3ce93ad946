#include "store_guard.h"

#include <exception>

#include "message_box.h"

namespace paylune {

bool run_store_action(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        show_box(
            parent, QMessageBox::Critical, STORE_ERROR_TITLE,
            QStringLiteral("The action was not completed.\n\n%1").arg(QString::fromUtf8(failure.what())));
        return false;
    }
}

} // namespace paylune
