#pragma once
// The page-setup dialog: margins in the locale's unit, paper, orientation and
// the printer, which is one of the system's printers or a PDF file.

#include "document/pagelayout.h"

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(const QPrinter &printer, const PageMargins &margins, MeasureUnit unit,
                    QWidget *parent = nullptr);

    PageMargins margins() const;
    // Makes the chosen printer, paper and orientation the printer's own.
    void applyTo(QPrinter &printer) const;

    // The entry of the printer box that stands for printing to a PDF file.
    static QString pdfPrinterText();

private:
    bool pdfChosen() const;
    void printerChanged();
    void updateMinimumMargins();
    void browse();

    MeasureUnit m_unit;
    QComboBox *m_printerBox;
    QLineEdit *m_pdfFile;
    QPushButton *m_browse;
    QComboBox *m_paperBox;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QDoubleSpinBox *m_left;
    QDoubleSpinBox *m_right;
    QDoubleSpinBox *m_top;
    QDoubleSpinBox *m_bottom;
    QPrinter m_probe;
};
