#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "records.h"

class QWidget;

namespace paylune {

/// What the save dialog gave: the path as typed and the file type chosen, such as "HTML file (*.html)".
/// An empty path means the user cancelled; a path given without a type is taken as it is.
struct SaveChoice {
    SaveChoice(QString chosen_path = {}, QString chosen_type = {})
        : path(std::move(chosen_path)), file_type(std::move(chosen_type)) {}
    QString path;
    QString file_type;
};

/// Asks for the path to save to and the file type, starting from the initial name and the file types
/// (";;" between them; the first is offered, with default_suffix as its extension).
using SavePathPrompt =
    std::function<SaveChoice(QWidget* parent, const QString& title, const QString& initial_name,
                             const QString& default_suffix, const QString& filters)>;
/// Replaces the save dialog (for tests); an empty function restores the real one.
void set_save_path_prompt(SavePathPrompt prompt);

/// The path to write: a file name with no dot in it takes the extension of the file type chosen.
QString path_for_choice(const SaveChoice& choice);
/// Where the save dialog first opens: the user's documents folder, or home when there is none.
QString documents_folder();

/// Asks for a path, writes the month in the format its extension names and says how it went.
void do_export(QWidget* parent_window, const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
               const MonthSummary& summary);

} // namespace paylune
