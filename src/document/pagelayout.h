#pragma once
// Page arithmetic of the Print command: margins from the page-setup dialog
// become the Editor's page rectangle in printer pixels, and that rectangle
// becomes the layout rectangle in twips (1440 to the inch).

#include <QLocale>
#include <QString>
#include <QtGlobal>

// Margins as the page-setup dialog keeps them: distances of the text from the
// paper edges, in hundredths of a millimetre or thousandths of an inch.
struct PageMargins {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    friend bool operator==(const PageMargins &, const PageMargins &) = default;
};

// Edges measured from the top-left corner of the printable area. Right <=
// left or bottom <= top counts as empty: the whole printable area.
struct PageRect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    bool isEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PageRect &, const PageRect &) = default;
};

// What the arithmetic needs of the printer, all in device pixels.
struct PrinterMetrics {
    qint32 dpiX = 0;
    qint32 dpiY = 0;
    qint32 offX = 0;      // paper's left edge to the printable area
    qint32 offY = 0;      // paper's top edge to the printable area
    qint32 pageWidth = 0; // printable area
    qint32 pageHeight = 0;
};

// The unit of the dialog's lengths; the numbers are those the dialog reports.
enum class MeasureUnit { Millimeters = 1, Inches = 2 };
// U.S. measures give inches, everything else millimetres.
MeasureUnit effectiveUnit(QLocale::MeasurementSystem system);

// The margins the first Print offers, in either unit.
inline constexpr qint32 InitialMargin = 2000;

PageRect InchMarginsToPageRect(const PageMargins &thousandthsInch, const PrinterMetrics &printer);
PageRect MetricMarginsToPageRect(const PageMargins &hundredthsMm, const PrinterMetrics &printer);
// Hundredths of a millimetre to the nearest thousandth of an inch.
qint32 metricToInch(qint32 hundredthsMm);

// The layout rectangle in twips for a page rectangle; an empty page rectangle
// stands for the whole printable area.
PageRect layoutRectTwips(const PageRect &pageRect, const PrinterMetrics &printer);
// Twips back to device pixels along an axis of the given resolution.
qint32 twipsToPixels(qint32 twips, qint32 dpi);

// Where printing to a PDF file puts the file unless the user says otherwise:
// beside the document with the suffix .pdf (a relative caption names a file
// in the current folder), or in the home folder for a document without a
// file.
QString defaultPdfPath(const QString &caption, const QString &homePath);
