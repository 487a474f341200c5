#include "report/Zip_library.h"

#include "platform/Shared_library.h"

namespace {

bool Find_All(const Shared_Library &library, Zip_Library &zip)
{
    return library.Find("zip_error_init", zip.zip_error_init) && library.Find("zip_error_set", zip.zip_error_set) &&
        library.Find("zip_error_fini", zip.zip_error_fini) &&
        library.Find("zip_error_to_data", zip.zip_error_to_data) && library.Find("zip_stat_init", zip.zip_stat_init) &&
        library.Find("zip_source_function_create", zip.zip_source_function_create) &&
        library.Find("zip_source_function", zip.zip_source_function) &&
        library.Find("zip_source_buffer", zip.zip_source_buffer) &&
        library.Find("zip_source_free", zip.zip_source_free) &&
        library.Find("zip_open_from_source", zip.zip_open_from_source) &&
        library.Find("zip_file_add", zip.zip_file_add) &&
        library.Find("zip_set_file_compression", zip.zip_set_file_compression) &&
        library.Find("zip_register_cancel_callback_with_state", zip.zip_register_cancel_callback_with_state) &&
        library.Find("zip_close", zip.zip_close) && library.Find("zip_discard", zip.zip_discard);
}

} // namespace

const Zip_Library *Load_Zip_Library()
{
    static const Shared_Library library(TK360R_LIBZIP_SONAME);
    static Zip_Library zip;
    static const bool found = Find_All(library, zip);
    return found ? &zip : nullptr;
}
