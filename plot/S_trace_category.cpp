/*
 * Each call copies the category's current debug state to the model's trace switch.
 */
#include "plot/S_trace_category.h"

#include "model/S_trace.h"

Q_LOGGING_CATEGORY(Trace_Category, "tk360r.trace", QtInfoMsg)

void Follow_Trace_Category()
{
    Set_Trace_Enabled(Trace_Category().isDebugEnabled());
}
