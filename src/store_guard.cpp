#include "store_guard.h"

#include <QMessageBox>

#include <exception>

namespace paylune {

bool run_store_action(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        QMessageBox::critical(parent, STORE_ERROR_TITLE,
                              QStringLiteral("The action was not completed.\n\n%1")
                                  .arg(QString::fromUtf8(failure.what())));
        return false;
    }
}

} // namespace paylune
