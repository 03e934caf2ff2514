/*
 * Lets the user choose printer, paper, orientation and margins, starting from a given printer and
 * margins. The choices stay in the controls until the caller fetches them with margins() and
 * applyTo(). A change of printer refills the paper list, and a change of printer, paper or
 * orientation is tried out on m_probe, a printer of the dialog's own, whose smallest margins
 * become the lower limits of the margin boxes. The last entry of the printer box stands for the
 * PDF file, and pdfChosen() relies on that position.
 */
#include "widgets/pagesetupdialog.h"

#include "widgets/accessiblenames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Paper a PDF file can take; a real printer lists its own.
const QPageSize::PageSizeId PdfSizes[] = {
    QPageSize::A3,     QPageSize::A4,    QPageSize::A5,        QPageSize::B5,
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid,
};

// The dialog's numbers are hundredths of a millimetre or thousandths of an
// inch; the boxes show millimetres and inches.
int scaleOf(MeasureUnit unit) { return unit == MeasureUnit::Inches ? 1000 : 100; }

QDoubleSpinBox *marginBox(const QString &name, qint32 value, MeasureUnit unit, QWidget *parent) {
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(unit == MeasureUnit::Inches ? 3 : 2);
    box->setRange(0, unit == MeasureUnit::Inches ? 99.999 : 999.99);
    box->setSingleStep(unit == MeasureUnit::Inches ? 0.1 : 1.0);
    box->setValue(double(value) / scaleOf(unit));
    return box;
}

// The inverse of marginBox(). Rounding is needed because the product can fall just short of a
// whole number: 0.29 * 100 gives 28.999..., which a plain cast would make 28.
qint32 marginOf(const QDoubleSpinBox *box, MeasureUnit unit) {
    return qint32(std::lround(box->value() * scaleOf(unit)));
}

// Widens a line edit to show its whole text, up to a limit, instead of
// only the end of a long path. The size hint is room for 17 "x" inside the
// frame and margins.
void fitToText(QLineEdit *edit, int maxCharacters) {
    const QFontMetrics metrics = edit->fontMetrics();
    const int hint = edit->sizeHint().width();
    // What remains of the hint without its 17 characters is frame and margins. With a hint of 140
    // and an "x" of 7 that is 21, so a text of 300 asks for a width of 323.
    const int around = hint - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
    const int text =
        qMin(metrics.horizontalAdvance(edit->text()), metrics.averageCharWidth() * maxCharacters);
    edit->setMinimumWidth(qMax(hint, around + text + 2)); // 2: room for the cursor at the end
}
} // namespace

QString PageSetupDialog::pdfPrinterText() { return QStringLiteral("Print to PDF file"); }

// Builds the controls first, then fills in what depends on other choices in the order printer,
// paper, smallest margins. The change signals are connected at the very end, so that no handler
// runs while a control it reads is still missing.
PageSetupDialog::PageSetupDialog(const QPrinter &printer, const PageMargins &margins,
                                 MeasureUnit unit, QWidget *parent)
    : QDialog(parent), m_unit(unit), m_probe(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Page Setup"));

    auto *paperGroup = new QGroupBox(QStringLiteral("Paper"), this);
    m_paperBox = new QComboBox(paperGroup);
    m_paperBox->setObjectName(QStringLiteral("PaperSize"));
    auto *paperForm = new QFormLayout(paperGroup);
    paperForm->addRow(QStringLiteral("Si&ze:"), m_paperBox);

    auto *orientationGroup = new QGroupBox(QStringLiteral("Orientation"), this);
    m_portrait = new QRadioButton(QStringLiteral("&Portrait"), orientationGroup);
    m_portrait->setObjectName(QStringLiteral("Portrait"));
    m_landscape = new QRadioButton(QStringLiteral("L&andscape"), orientationGroup);
    m_landscape->setObjectName(QStringLiteral("Landscape"));
    auto *orientationLayout = new QVBoxLayout(orientationGroup);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)
        ->setChecked(true);

    auto *marginGroup =
        new QGroupBox(unit == MeasureUnit::Inches ? QStringLiteral("Margins (inches)")
                                                  : QStringLiteral("Margins (millimeters)"),
                      this);
    m_left = marginBox(QStringLiteral("LeftMargin"), margins.left, unit, marginGroup);
    m_right = marginBox(QStringLiteral("RightMargin"), margins.right, unit, marginGroup);
    m_top = marginBox(QStringLiteral("TopMargin"), margins.top, unit, marginGroup);
    m_bottom = marginBox(QStringLiteral("BottomMargin"), margins.bottom, unit, marginGroup);
    auto *marginGrid = new QGridLayout(marginGroup);
    const std::pair<const char *, QDoubleSpinBox *> cells[] = {
        {"&Left:", m_left}, {"&Right:", m_right}, {"&Top:", m_top}, {"&Bottom:", m_bottom}};
    // Two label and box pairs to a row: cell 3 lands in row 1, columns 2 and 3. The buddy makes
    // the label's access key move the focus to its box.
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromLatin1(cells[i].first), marginGroup);
        label->setBuddy(cells[i].second);
        marginGrid->addWidget(label, i / 2, (i % 2) * 2);
        marginGrid->addWidget(cells[i].second, i / 2, (i % 2) * 2 + 1);
    }

    auto *printerGroup = new QGroupBox(QStringLiteral("Printer"), this);
    m_printerBox = new QComboBox(printerGroup);
    m_printerBox->setObjectName(QStringLiteral("PrinterBox"));
    // The default printer goes first and is skipped in the loop, so it is not listed twice.
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    if (!defaultName.isEmpty())
        m_printerBox->addItem(defaultName, defaultName);
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        if (name != defaultName)
            m_printerBox->addItem(name, name);
    // Has to stay the last entry: pdfChosen() and the choice of the current entry below find it by
    // position.
    m_printerBox->addItem(pdfPrinterText(), QString());
    // A printer that does not print to a file yet offers the document's
    // own name, should the user switch to a PDF file.
    QString pdfFile = printer.outputFileName();
    if (pdfFile.isEmpty() && !printer.docName().isEmpty())
        pdfFile = defaultPdfPath(printer.docName(),
                                 QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    m_pdfFile = new QLineEdit(pdfFile, printerGroup);
    m_pdfFile->setObjectName(QStringLiteral("PdfFile"));
    // Measures the text the edit holds now, so it comes after the path is set; later changes do
    // not resize the edit.
    fitToText(m_pdfFile, 60);
    m_browse = new QPushButton(QStringLiteral("Bro&wse..."), printerGroup);
    m_browse->setObjectName(QStringLiteral("PdfBrowse"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pdfFile, 1);
    fileRow->addWidget(m_browse);
    auto *printerForm = new QFormLayout(printerGroup);
    printerForm->addRow(QStringLiteral("&Name:"), m_printerBox);
    auto *fileLabel = new QLabel(QStringLiteral("&File:"), printerGroup);
    // The field of this row is a layout, so the form cannot link the label to the line edit by
    // itself.
    fileLabel->setBuddy(m_pdfFile);
    printerForm->addRow(fileLabel, fileRow);
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    const int current =
        pdf ? m_printerBox->count() - 1 : m_printerBox->findData(printer.printerName());
    // findData() gives -1 for a printer that is not in the list; the PDF entry then takes its
    // place. It exists even on a system without printers, so the index is valid.
    m_printerBox->setCurrentIndex(current < 0 ? m_printerBox->count() - 1 : current);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The dialog has no help topic: the button is there but does nothing.
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    help->setEnabled(false);
    // The access keys the desktop's theme would give them, given here so
    // that no other control of the dialog takes one of them whatever the
    // theme (O was Portrait's under GTK).
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    help->setText(QStringLiteral("&Help"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(paperGroup, 1);
    top->addWidget(orientationGroup);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(marginGroup);
    layout->addWidget(printerGroup);
    layout->addWidget(buttons);

    // Called by hand, since its signal is not connected yet. It fills the paper list, which must
    // be there before the printer's paper can be looked up in it.
    printerChanged();
    const int paper = m_paperBox->findData(int(printer.pageLayout().pageSize().id()));
    // A paper the list does not offer leaves the first entry chosen.
    if (paper >= 0)
        m_paperBox->setCurrentIndex(paper);
    updateMinimumMargins();
    connect(m_printerBox, &QComboBox::currentIndexChanged, this, &PageSetupDialog::printerChanged);
    connect(m_paperBox, &QComboBox::currentIndexChanged, this,
            &PageSetupDialog::updateMinimumMargins);
    // One button's signal is enough: the two exclude each other, so a switch either way toggles
    // Portrait.
    connect(m_portrait, &QRadioButton::toggled, this, &PageSetupDialog::updateMinimumMargins);
    connect(m_browse, &QPushButton::clicked, this, &PageSetupDialog::browse);
}

bool PageSetupDialog::pdfChosen() const {
    return m_printerBox->currentIndex() == m_printerBox->count() - 1;
}

PageMargins PageSetupDialog::margins() const {
    // Filled by position in the order left, top, right, bottom, which is not the order in which
    // the constructor makes the boxes.
    return {marginOf(m_left, m_unit), marginOf(m_top, m_unit), marginOf(m_right, m_unit),
            marginOf(m_bottom, m_unit)};
}

// Serves the caller's printer as well as m_probe, so whatever is set here also counts when the
// smallest margins are worked out. The margins are not part of it; the caller gets them from
// margins().
void PageSetupDialog::applyTo(QPrinter &printer) const {
    if (pdfChosen()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdfFile->text());
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(m_printerBox->currentData().toString());
    }
    // Set after the printer, so that paper and orientation land on the one just chosen. With an
    // empty paper list the data is invalid and the printer keeps its page size.
    const QVariant paper = m_paperBox->currentData();
    if (paper.isValid())
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper.toInt())));
    printer.setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape
                                                        : QPageLayout::Portrait);
}

void PageSetupDialog::printerChanged() {
    const bool pdf = pdfChosen();
    m_pdfFile->setEnabled(pdf);
    m_browse->setEnabled(pdf);
    // Read before the list is cleared, so that a paper both printers know stays chosen. On the
    // first call the list is empty and the first paper gets chosen.
    const QVariant keep = m_paperBox->currentData();
    QList<QPageSize> sizes;
    if (pdf) {
        for (QPageSize::PageSizeId id : PdfSizes)
            sizes.append(QPageSize(id));
    } else {
        sizes =
            QPrinterInfo::printerInfo(m_printerBox->currentData().toString()).supportedPageSizes();
    }
    // Clearing and refilling change the current entry; unblocked, that would run
    // updateMinimumMargins() on a half-filled list. The call at the end makes up for the blocked
    // signal.
    const QSignalBlocker quiet(m_paperBox);
    m_paperBox->clear();
    // A custom size is left out because the list stores the id alone, which says nothing of its
    // width and height.
    for (const QPageSize &size : sizes)
        if (size.id() != QPageSize::Custom)
            m_paperBox->addItem(size.name(), int(size.id()));
    const int again = m_paperBox->findData(keep);
    m_paperBox->setCurrentIndex(again >= 0 ? again : 0);
    updateMinimumMargins();
}

// The boxes do not go below the margins the printer cannot print in.
void PageSetupDialog::updateMinimumMargins() {
    // Asks the dialog's own printer, so the caller's stays untouched even if the user cancels.
    applyTo(m_probe);
    QPageLayout layout = m_probe.pageLayout();
    // The smallest margins come in the layout's own unit. Making them the margins of this copy
    // lets margins() convert them to the dialog's unit.
    layout.setMargins(layout.minimumMargins());
    const QMarginsF least =
        layout.margins(m_unit == MeasureUnit::Inches ? QPageLayout::Inch : QPageLayout::Millimeter);
    const double step = 1.0 / scaleOf(m_unit);
    // Rounded up to a step the box can show: 4.233 millimetres become 4.24, as 4.23 would lie in
    // the strip the printer cannot reach. A box with a smaller value is raised to the new limit
    // and keeps that value if the limit later drops.
    m_left->setMinimum(std::ceil(least.left() / step) * step);
    m_right->setMinimum(std::ceil(least.right() / step) * step);
    m_top->setMinimum(std::ceil(least.top() / step) * step);
    m_bottom->setMinimum(std::ceil(least.bottom() / step) * step);
}

void PageSetupDialog::browse() {
    // The question about an existing file comes once, when the dialog is
    // confirmed, whether the name was typed or picked here.
    QFileDialog dialog(this, QStringLiteral("Print to PDF file"), m_pdfFile->text(),
                       QStringLiteral("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    labelFileDialogBoxes(dialog);
    // Cancelling leaves the path in the edit as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_pdfFile->setText(dialog.selectedFiles().constFirst());
}
