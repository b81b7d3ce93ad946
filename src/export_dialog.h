#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "records.h"

class QWidget;

namespace paylune {

/// Asks for the path to save to; an empty result means the user cancelled.
using SavePathPrompt =
    std::function<QString(QWidget* parent, const QString& title, const QString& initial_name,
                          const QString& default_suffix, const QString& filters)>;
/// Replaces the save dialog (for tests); an empty function restores the real one.
void set_save_path_prompt(SavePathPrompt prompt);

/// Asks for a path, writes the month in the format its extension names and says how it went.
void do_export(QWidget* parent_window, const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
               const MonthSummary& summary);

} // namespace paylune
