#pragma once
// What the page layout cases and the print window cases both use: the layout
// types as test data, and equal margins on all four sides.

#include "document/pagelayout.h"

#include <QMetaType>

Q_DECLARE_METATYPE(PageMargins)
Q_DECLARE_METATYPE(PageRect)
Q_DECLARE_METATYPE(PrinterMetrics)
Q_DECLARE_METATYPE(MeasureUnit)

inline PageMargins all(qint32 m) { return {m, m, m, m}; }
