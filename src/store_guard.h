#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace paylune {

/// Title of the box that shows a failed store call.
inline const QString STORE_ERROR_TITLE = QStringLiteral("Database Error");
/// Opens the box of a write that was stored although the screen could not read it back; the failure's
/// message follows.
inline const QString SAVED_NOT_REFRESHED = QStringLiteral("Saved, but the screen could not be refreshed: ");
/// Title of the box that says the record a command acted on has gone from the file.
inline const QString RECORD_MISSING_TITLE = QStringLiteral("Not Found");

/// Runs a screen action that calls the store. A failure abandons the action and is shown in an error
/// box owned by parent, so the window stays usable and no failure passes silently. True when it ran through.
bool run_store_action(QWidget* parent, const std::function<void()>& action);

/// Runs a screen command that writes to the store, then reloads the screen. A failed write is shown as
/// run_store_action shows it. A failed reload after the write committed says the change was saved, so the
/// user does not repeat it; the screen keeps what it showed until its next load. True when the write was
/// stored.
bool run_store_write(QWidget* parent, const std::function<void()>& write,
                     const std::function<void()>& reload);

/// As run_store_write, for a write to one record that tells whether the record was there: when it was not
/// (another program deleted it), missing_text is shown and the screen reloaded, so the row goes.
bool run_record_write(QWidget* parent, const std::function<bool()>& write,
                      const std::function<void()>& reload, const QString& missing_text);

} // namespace paylune
