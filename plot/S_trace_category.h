#pragma once

#include <QLoggingCategory>

// The developers' trace lines of the chart and the report: the category tk360r.trace, whose
// debug messages are off unless QT_LOGGING_RULES (or a rules file) switches them on, for
// example QT_LOGGING_RULES="tk360r.trace.debug=true".
Q_DECLARE_LOGGING_CATEGORY(Trace_Category)

// The model's trace lines follow the category: written when its debug messages are enabled.
void Follow_Trace_Category();
