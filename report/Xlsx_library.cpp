#include "report/Xlsx_library.h"

#include "platform/Shared_library.h"

namespace {

bool Find_All(const Shared_Library &library, Xlsx_Library &xlsx)
{
    return library.Find("workbook_new_opt", xlsx.workbook_new_opt) &&
        library.Find("workbook_add_worksheet", xlsx.workbook_add_worksheet) &&
        library.Find("workbook_add_format", xlsx.workbook_add_format) &&
        library.Find("workbook_close", xlsx.workbook_close) &&
        library.Find("lxw_workbook_free", xlsx.lxw_workbook_free) &&
        library.Find("format_set_bold", xlsx.format_set_bold) &&
        library.Find("format_set_bottom", xlsx.format_set_bottom) &&
        library.Find("format_set_bg_color", xlsx.format_set_bg_color) &&
        library.Find("format_set_font_color", xlsx.format_set_font_color) &&
        library.Find("format_set_num_format", xlsx.format_set_num_format) &&
        library.Find("worksheet_set_column", xlsx.worksheet_set_column) &&
        library.Find("worksheet_write_string", xlsx.worksheet_write_string) &&
        library.Find("worksheet_write_number", xlsx.worksheet_write_number) &&
        library.Find("worksheet_freeze_panes", xlsx.worksheet_freeze_panes) &&
        library.Find("worksheet_autofilter", xlsx.worksheet_autofilter) &&
        library.Find("worksheet_conditional_format_range", xlsx.worksheet_conditional_format_range);
}

} // namespace

const Xlsx_Library *Load_Xlsx_Library()
{
    static const Shared_Library library(TK360R_XLSXWRITER_SONAME);
    static Xlsx_Library xlsx;
    static const bool found = Find_All(library, xlsx);
    return found ? &xlsx : nullptr;
}
