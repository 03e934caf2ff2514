#include "document/pagelayout.h"

#include "base/appinfo.h"
#include "base/nativepath.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace {
// Products are formed before the division, in 64 bits so that a huge margin
// cannot wrap round; the result saturates at the 32-bit range. C++ division
// truncates toward zero.
qint32 clamp32(qint64 v) {
    if (v > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (v < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

qint64 scaled(qint32 value, qint32 mul, qint32 div) {
    return div == 0 ? 0 : qint64(value) * mul / div;
}
} // namespace

MeasureUnit effectiveUnit(QLocale::MeasurementSystem system) {
    return system == QLocale::ImperialUSSystem ? MeasureUnit::Inches : MeasureUnit::Millimeters;
}

PageRect InchMarginsToPageRect(const PageMargins &m, const PrinterMetrics &p) {
    return {clamp32(scaled(m.left, p.dpiX, 1000) - p.offX),
            clamp32(scaled(m.top, p.dpiY, 1000) - p.offY),
            clamp32(qint64(p.pageWidth) - scaled(m.right, p.dpiX, 1000) + p.offX),
            clamp32(qint64(p.pageHeight) - scaled(m.bottom, p.dpiY, 1000) + p.offY)};
}

qint32 metricToInch(qint32 hundredthsMm) {
    return clamp32(std::llround(double(hundredthsMm) / 2.54));
}

PageRect MetricMarginsToPageRect(const PageMargins &m, const PrinterMetrics &p) {
    return InchMarginsToPageRect(
        {metricToInch(m.left), metricToInch(m.top), metricToInch(m.right), metricToInch(m.bottom)},
        p);
}

PageRect layoutRectTwips(const PageRect &r, const PrinterMetrics &p) {
    if (r.isEmpty())
        return {0, 0, clamp32(scaled(p.pageWidth, 1440, p.dpiX)),
                clamp32(scaled(p.pageHeight, 1440, p.dpiY))};
    return {clamp32(scaled(r.left, 1440, p.dpiX)), clamp32(scaled(r.top, 1440, p.dpiY)),
            clamp32(scaled(r.right, 1440, p.dpiX)), clamp32(scaled(r.bottom, 1440, p.dpiY))};
}

qint32 twipsToPixels(qint32 twips, qint32 dpi) { return clamp32(scaled(twips, dpi, 1440)); }

QString defaultPdfPath(const QString &caption, const QString &homePath) {
    // A document opened by a relative name (from the command line) is named
    // so in the caption; its folder is the current one.
    const QFileInfo doc(caption.isEmpty() || caption == UntitledCaption
                            ? QString()
                            : QDir::cleanPath(absolutePath(caption)));
    if (doc.isAbsolute() && !doc.fileName().isEmpty())
        return doc.dir().filePath(doc.completeBaseName() + QStringLiteral(".pdf"));
    return QDir(homePath).filePath(QStringLiteral("Untitled.pdf"));
}
