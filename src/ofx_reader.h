#pragma once
// What the OFX module hands back: the transactions libofx read from a statement file, in the file's
// order. The program and the module are built together; the entry point's name carries the layout's
// version, so a module of another build is refused, not misread.

#include <string>
#include <vector>

namespace paylune {

/// One STMTTRN as libofx read it: its payee converted from the file's character set, its entities decoded.
struct OfxTransaction {
    bool has_amount = false;
    double amount = 0;
    std::string name;
    std::string memo;
};

/// Reads the file's transactions into transactions; on failure returns false with the reason in failure.
using ReadOfxTransactions = bool (*)(const char* file, std::vector<OfxTransaction>& transactions,
                                     std::string& failure);

/// The module's file name and the name of its entry point (a ReadOfxTransactions).
inline constexpr const char* OFX_MODULE_FILE = "paylune-ofx.so";
inline constexpr const char* OFX_ENTRY_POINT = "paylune_read_ofx_v1";

} // namespace paylune
