#pragma once
// Where an installed or copied program finds its data folder and its logo.

#include <filesystem>
#include <string>

namespace paylune {

/// What decides where the data folder goes.
struct DataPlaceFacts {
    std::filesystem::path program_folder;
    bool store_beside_program = false; ///< program_folder/data/paylune.db exists
    bool program_folder_writable = false;
    std::string xdg_data_home;  ///< $XDG_DATA_HOME, empty when unset
    std::filesystem::path home; ///< the user's home folder, empty when unknown
};

/// Beside the program (program_folder/data) when a store is already there or the user may write the
/// folder: the portable and home-folder copies. Otherwise $XDG_DATA_HOME/paylune/data, where only an
/// absolute XDG_DATA_HOME counts, else home/.local/share/paylune/data; with no home known either, the
/// folder beside the program is all there is.
std::filesystem::path choose_data_folder(const DataPlaceFacts& facts);

/// The facts of this process (the file system, access() for the real user, the environment and the
/// password database) put through choose_data_folder.
std::filesystem::path data_folder_for(const std::filesystem::path& program_folder);

/// The logo "logo_text_round.png": beside the program, else in the installed share folder
/// (program_folder/../share/paylune); empty when neither holds it.
std::filesystem::path logo_file_for(const std::filesystem::path& program_folder);

/// The running program's own folder, symlinks resolved; argv0 is used only when /proc cannot say.
std::filesystem::path program_folder(const char* argv0);

} // namespace paylune
