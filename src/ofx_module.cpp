// The OFX module: reads a statement file's transactions with libofx. It is a library of its own, opened
// when the first OFX or QFX statement is read, so that libofx and OpenSP (libosp) beneath it are not
// loaded at every start. It uses no function of the core: only the record of ofx_reader.h.
#include <cstring>
#include <exception>
#include <new>
#include <type_traits>

#include <libofx/libofx.h>

#include "ofx_reader.h"

#if defined(__SANITIZE_ADDRESS__)
#define PAYLUNE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAYLUNE_ASAN 1
#endif
#endif
#ifdef PAYLUNE_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace paylune {
namespace {

int keep_transaction(const OfxTransactionData data, void* sink) {
    OfxTransaction t;
    t.has_amount = data.amount_valid != 0;
    t.amount = data.amount;
    if (data.name_valid) t.name.assign(data.name, strnlen(data.name, sizeof data.name));
    if (data.memo_valid) t.memo.assign(data.memo, strnlen(data.memo, sizeof data.memo));
    static_cast<std::vector<OfxTransaction>*>(sink)->push_back(std::move(t));
    return 0;
}

void parse_with_libofx(const char* file, std::vector<OfxTransaction>& transactions) {
    // libofx prints its parser's findings to the console unless told not to.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    ofx_show_position = 0;
#ifdef PAYLUNE_ASAN
    // libofx 0.10.9 loses a few hundred bytes of its own on some malformed files; that is its fault to
    // mend, not ours, and the sanitizer builds must still find the leaks of this program.
    __lsan::ScopedDisabler libofx_own_leaks;
#endif
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, keep_transaction, &transactions);
    libofx_proc_file(context, file, OFX);
    libofx_free_context(context);
}

} // namespace
} // namespace paylune

// Nothing may leave the module as an exception: every failure comes back as its message.
extern "C" __attribute__((visibility("default"))) bool
paylune_read_ofx_v1(const char* file, std::vector<paylune::OfxTransaction>& transactions,
                    std::string& failure) {
    static_assert(std::is_same_v<decltype(&paylune_read_ofx_v1), paylune::ReadOfxTransactions>);
    try {
        paylune::parse_with_libofx(file, transactions);
        return true;
    } catch (const std::bad_alloc&) {
        failure = "The OFX file could not be read: out of memory.";
    } catch (const std::exception& error) {
        failure = std::string("The OFX file could not be read: ") + error.what();
    }
    return false;
}
