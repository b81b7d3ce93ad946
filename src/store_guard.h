#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace paylune {

/// Title of the box that shows a failed store call.
inline const QString STORE_ERROR_TITLE = QStringLiteral("Database Error");

/// Runs a screen action that calls the store. A failure abandons the action and is shown in an error
/// box owned by parent, so the window stays usable and no failure passes silently. True when it ran through.
bool run_store_action(QWidget* parent, const std::function<void()>& action);

} // namespace paylune
