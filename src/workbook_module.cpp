// The workbook module: lays out the one-sheet XLSX workbook the core composed, with libxlsxwriter.
// It is a library of its own, opened when the first workbook is written, so that libxlsxwriter and
// what it brings (libminizip, libcrypto) are not loaded at every start. It uses no function of the
// core: only the records and ExportError, which live in headers.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>

#include <locale.h>
#include <xlsxwriter.h>

#include "export.h"
#include "workbook.h"

namespace paylune::report {
namespace {

constexpr lxw_color_t DARK = 0x1A1A2E;
constexpr lxw_color_t BLUE = 0x0F3460;
constexpr lxw_color_t CATF = 0xE0E7FF;
constexpr lxw_color_t PAIDF = 0xDCFCE7;
constexpr lxw_color_t UNPF = 0xFEF2F2;
constexpr lxw_color_t BORDER_COLOUR = 0xD1D5DB;
constexpr lxw_color_t GREEN = 0x16A34A;
constexpr lxw_color_t RED = 0xDC2626;
// libxlsxwriter reads a colour of 0 as "not set"; this is its value for real black.
constexpr lxw_color_t BLACK = LXW_COLOR_BLACK;
constexpr const char* MONEY_FORMAT = "\xC2\xA3#,##0.00";

struct Font {
    lxw_color_t color = LXW_COLOR_UNSET;
    bool bold = false;
    double size = 0;
};

constexpr Font WH{0xFFFFFF, true};
constexpr Font DK{DARK, true};
constexpr Font TITLE_FONT{0xFFFFFF, true, 14};

// Every mix of properties needs its own lxw_format, so cells ask for a Style and get a shared format.
struct Style {
    lxw_color_t fill = LXW_COLOR_UNSET;
    Font font;
    std::uint8_t align = LXW_ALIGN_NONE;
    bool vertical_centre = false;
    bool border = false;
    std::string num_format;

    auto key() const {
        return std::tuple(fill, font.color, font.bold, font.size, align, vertical_centre, border, num_format);
    }
    bool operator<(const Style& other) const { return key() < other.key(); }
};

/// A filled, bold, vertically centred cell without a border: title, summary header and category rows.
Style banner_style(lxw_color_t fill, const Font& font, std::uint8_t align) {
    Style style;
    style.fill = fill;
    style.font = font;
    style.align = align;
    style.vertical_centre = true;
    return style;
}

using CellValue = std::variant<std::string, double>;

class Sheet {
public:
    Sheet(lxw_workbook* book, const std::string& title, const std::filesystem::path& target)
        : _book(book), _target(target) {
        _sheet = workbook_add_worksheet(book, title.c_str());
        if (!_sheet)
            throw ExportError("Could not add the sheet \"" + title + "\" to " + _target.string() + ".");
    }

    // Rows and columns are counted from 1, as a spreadsheet shows them.
    void write(int row, int column, const CellValue& value, const Style& style) {
        lxw_format* format = format_for(style);
        // libxlsxwriter copies text and numbers into the sheet's XML as they are: bytes that are no
        // UTF-8, or an infinite amount, would make a workbook no program can open.
        if (const auto* text = std::get_if<std::string>(&value)) {
            if (!fits_xml(*text)) refuse(row, column, "text that is not valid UTF-8");
            check(worksheet_write_string(_sheet, row - 1, column - 1, text->c_str(), format));
        } else {
            if (!std::isfinite(std::get<double>(value))) refuse(row, column, "an amount too large to write");
            check(worksheet_write_number(_sheet, row - 1, column - 1, std::get<double>(value), format));
        }
    }
    void merge(int row, int first_column, int last_column, const std::string& text, const Style& style) {
        check(worksheet_merge_range(_sheet, row - 1, first_column - 1, row - 1, last_column - 1, text.c_str(),
                                    format_for(style)));
    }
    void row_height(int row, double height) { check(worksheet_set_row(_sheet, row - 1, height, nullptr)); }
    void column_width(int column, double width) {
        check(worksheet_set_column(_sheet, column - 1, column - 1, width, nullptr));
    }

private:
    lxw_format* format_for(const Style& style) {
        auto known = _formats.find(style);
        if (known != _formats.end()) return known->second;
        lxw_format* format = workbook_add_format(_book);
        if (!format)
            throw ExportError("Could not build the workbook for " + _target.string() + ": out of memory.");
        apply(format, style);
        _formats.emplace(style, format);
        return format;
    }
    static void apply(lxw_format* format, const Style& style) {
        if (style.fill != LXW_COLOR_UNSET) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, style.fill);
        }
        if (style.font.bold) format_set_bold(format);
        if (style.font.color != LXW_COLOR_UNSET) format_set_font_color(format, style.font.color);
        if (style.font.size > 0) format_set_font_size(format, style.font.size);
        if (style.align != LXW_ALIGN_NONE) format_set_align(format, style.align);
        if (style.vertical_centre) format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (style.border) {
            format_set_border(format, LXW_BORDER_THIN);
            format_set_border_color(format, BORDER_COLOUR);
        }
        if (!style.num_format.empty()) format_set_num_format(format, style.num_format.c_str());
    }
    // Well-formed UTF-8 without the two code points XML forbids (U+FFFE, U+FFFF).
    static bool fits_xml(std::string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            auto byte = [&](std::size_t k) {
                return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
            };
            unsigned lead = byte(i);
            std::size_t extra = lead < 0x80                    ? 0
                                : lead >= 0xC2 && lead <= 0xDF ? 1
                                : lead >= 0xE0 && lead <= 0xEF ? 2
                                : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                               : 4;
            if (extra == 4) return false;
            unsigned code = extra == 0 ? lead : lead & (0x3F >> extra);
            for (std::size_t k = 1; k <= extra; ++k) {
                if ((byte(i + k) & 0xC0) != 0x80) return false;
                code = (code << 6) | (byte(i + k) & 0x3F);
            }
            const unsigned least[] = {0, 0x80, 0x800, 0x10000};
            if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
                code == 0xFFFE || code == 0xFFFF)
                return false;
            i += extra + 1;
        }
        return true;
    }
    [[noreturn]] void refuse(int row, int column, const char* what) const {
        throw ExportError("Could not build the workbook for " + _target.string() + ": the cell " +
                          std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(row) +
                          " holds " + what + ".");
    }
    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR)
            throw ExportError("Could not build the workbook for " + _target.string() + ": " +
                              lxw_strerror(error));
    }

    lxw_workbook* _book;
    lxw_worksheet* _sheet = nullptr;
    std::filesystem::path _target;
    std::map<Style, lxw_format*> _formats;
};

/// The table cell writer: value, optional fill and font, the given horizontal alignment, vertical
/// centre and the thin border.
void hcell(Sheet& sheet, int row, int column, const CellValue& value, std::optional<lxw_color_t> fill = {},
           std::optional<Font> font = {}, std::uint8_t align = LXW_ALIGN_LEFT,
           const std::string& num_format = {}) {
    Style style;
    if (fill) style.fill = *fill;
    if (font) style.font = *font;
    style.align = align;
    style.vertical_centre = true;
    style.border = true;
    style.num_format = num_format;
    sheet.write(row, column, value, style);
}

void write_title(Sheet& sheet, const std::string& title) {
    sheet.merge(1, 1, 5, title, banner_style(DARK, TITLE_FONT, LXW_ALIGN_CENTER));
    sheet.row_height(1, 28);
}

void write_summary_row(Sheet& sheet, int row, const std::string& label, double figure, bool bold,
                       lxw_color_t colour = BLACK) {
    Style label_style;
    label_style.font.bold = bold;
    Style figure_style;
    figure_style.font = Font{colour, bold};
    figure_style.num_format = MONEY_FORMAT;
    sheet.write(row, 1, label, label_style);
    sheet.write(row, 2, figure, figure_style);
}

void write_summary(Sheet& sheet, const MonthSummary& summary) {
    sheet.merge(3, 1, 2, "SUMMARY", banner_style(BLUE, WH, LXW_ALIGN_LEFT));
    write_summary_row(sheet, 4, "Income", summary.income, true);
    write_summary_row(sheet, 5, "Savings brought in", summary.savings_in, false);
    write_summary_row(sheet, 7, "Total outgoings", summary.total_out, false);
    write_summary_row(sheet, 8, "  Paid", summary.total_paid, false);
    write_summary_row(sheet, 9, "  Still unpaid", summary.total_unpaid, false);
    write_summary_row(sheet, 11, "Remaining", summary.remaining, true, summary.remaining >= 0 ? GREEN : RED);
    write_summary_row(sheet, 12, "TOTAL SAVINGS", summary.total_savings, true);
}

void write_header_row(Sheet& sheet) {
    const char* const headings[] = {"Name", "Amount", "Due Day", "Status", "Date Paid"};
    for (int column = 1; column <= 5; ++column)
        hcell(sheet, 14, column, std::string(headings[column - 1]), DARK, WH, LXW_ALIGN_CENTER);
    sheet.row_height(14, 22);
}

void write_entry_row(Sheet& sheet, int row, const MonthEntry& entry) {
    bool paid = entry.paid();
    lxw_color_t fill = paid ? PAIDF : UNPF;
    bool has_day = entry.day_of_month && *entry.day_of_month != 0;
    std::string date = entry.date_paid.value_or("");
    hcell(sheet, row, 1, entry.name, fill);
    hcell(sheet, row, 2, entry.amount, fill, std::nullopt, LXW_ALIGN_RIGHT, MONEY_FORMAT);
    hcell(sheet, row, 3, has_day ? "Day " + std::to_string(*entry.day_of_month) : "\u2014", fill);
    hcell(sheet, row, 4, std::string(paid ? "Paid" : "Unpaid"), fill);
    hcell(sheet, row, 5, date.empty() ? "\u2014" : date, fill);
}

void write_groups(Sheet& sheet, const std::vector<WorkbookGroup>& groups) {
    int row = 15;
    for (const WorkbookGroup& group : groups) {
        sheet.merge(row++, 1, 5, group.heading, banner_style(CATF, DK, LXW_ALIGN_LEFT));
        for (const MonthEntry& entry : group.entries)
            write_entry_row(sheet, row++, entry);
    }
}

void set_column_widths(Sheet& sheet) {
    const double widths[] = {30, 14, 10, 10, 14};
    for (int column = 1; column <= 5; ++column)
        sheet.column_width(column, widths[column - 1]);
}

// Owns the workbook until close(); libxlsxwriter frees it in workbook_close, even when saving fails.
class Workbook {
public:
    Workbook(const std::filesystem::path& temp_path, const std::filesystem::path& target) : _target(target) {
        _book = workbook_new(temp_path.c_str());
        if (!_book) throw ExportError("Could not start a workbook for " + _target.string() + ".");
    }
    ~Workbook() {
        if (_book) lxw_workbook_free(_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return _book; }
    void close() {
        errno = 0;
        lxw_error error = workbook_close(_book);
        const int cause = errno;
        _book = nullptr;
        if (error == LXW_NO_ERROR) return;
        // The library's file errors say only that a file operation failed; errno holds why.
        const bool file_error = error == LXW_ERROR_CREATING_XLSX_FILE ||
                                error == LXW_ERROR_CREATING_TMPFILE || error == LXW_ERROR_READING_TMPFILE ||
                                error == LXW_ERROR_ZIP_FILE_OPERATION || error == LXW_ERROR_ZIP_FILE_ADD ||
                                error == LXW_ERROR_ZIP_CLOSE;
        throw ExportError("Could not write " + _target.string() + ": " +
                          (file_error && cause != 0 ? std::strerror(cause) : lxw_strerror(error)));
    }

private:
    lxw_workbook* _book = nullptr;
    std::filesystem::path _target;
};

// libxlsxwriter prints numbers with the C library's formatting, which follows the process locale: under
// a comma-decimal one the sheet would hold "1500,25" and no reader would open it. This thread works in
// the "C" locale while the object lives.
class ClassicNumbers {
public:
    ClassicNumbers() {
        // The whole "C" locale, from no base: glibc hands back its built-in object and allocates nothing
        // (one built on a copy of the current locale leaks inside glibc when LOCPATH is set).
        _classic = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (!_classic)
            throw ExportError("Could not set up number formatting for the workbook: out of memory.");
        _previous = ::uselocale(_classic);
    }
    ~ClassicNumbers() {
        ::uselocale(_previous);
        ::freelocale(_classic);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    locale_t _classic = locale_t(0);
    locale_t _previous = locale_t(0);
};

void write_workbook(const WorkbookContent& content, const std::filesystem::path& file,
                    const std::filesystem::path& target) {
    ClassicNumbers classic_numbers;
    Workbook book(file, target);
    Sheet sheet(book.get(), content.sheet_name, target);
    write_title(sheet, content.title);
    write_summary(sheet, content.summary);
    write_header_row(sheet);
    write_groups(sheet, content.groups);
    set_column_widths(sheet);
    book.close();
}

} // namespace
} // namespace paylune::report

// Nothing may leave the module as an exception: every failure comes back as its message.
extern "C" __attribute__((visibility("default"))) bool
paylune_write_workbook_v1(const paylune::report::WorkbookContent& content, const char* file,
                          const char* target, std::string& failure) {
    static_assert(std::is_same_v<decltype(&paylune_write_workbook_v1), paylune::report::WriteWorkbook>);
    try {
        paylune::report::write_workbook(content, file, target);
        return true;
    } catch (const std::bad_alloc&) {
        failure = std::string("Could not build the workbook for ") + target + ": out of memory.";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    return false;
}
