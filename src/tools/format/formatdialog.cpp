#include "tools/format/formatdialog.h"

#include "ui_formatdialog.h"

#include <QPushButton>

TFormatDialog::TFormatDialog(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormatDialog>()) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    for (FloppyCapacity c : {FloppyCapacity::Mb1440, FloppyCapacity::Kb720})
        m_ui->CapacityBox->addItem(QString::fromUtf8(floppyGeometry(c).name), int(c));
    // Idle, an empty bar looks like a text field: it shows only while a format runs, in the
    // room kept for it, with the share done written on it.
    QSizePolicy keep = m_ui->FormatProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_ui->FormatProgress->setSizePolicy(keep);
    m_ui->FormatProgress->setTextVisible(true);
    m_ui->FormatProgress->hide();
    setFixedSize(size().expandedTo(sizeHint()));
    setModal(true);
    connect(m_ui->StartBtn, &QPushButton::clicked, this, &TFormatDialog::startRequested);
    connect(m_ui->CloseBtn, &QPushButton::clicked, this, &TFormatDialog::reject);
}

TFormatDialog::~TFormatDialog() = default;

FloppyCapacity TFormatDialog::capacity() const {
    return FloppyCapacity(m_ui->CapacityBox->currentData().toInt());
}

void TFormatDialog::setCapacity(FloppyCapacity capacity) {
    m_ui->CapacityBox->setCurrentIndex(m_ui->CapacityBox->findData(int(capacity)));
}

bool TFormatDialog::quick() const { return m_ui->QuickFormatCheck->isChecked(); }

void TFormatDialog::setQuick(bool quick) { m_ui->QuickFormatCheck->setChecked(quick); }

QString TFormatDialog::label() const { return m_ui->VolumeLabelEdit->text(); }

void TFormatDialog::setRunning(bool running) {
    m_running = running;
    for (QWidget *w :
         {static_cast<QWidget *>(m_ui->CapacityBox), static_cast<QWidget *>(m_ui->FileSystemBox),
          static_cast<QWidget *>(m_ui->AllocationBox),
          static_cast<QWidget *>(m_ui->VolumeLabelEdit), static_cast<QWidget *>(m_ui->OptionsGroup),
          static_cast<QWidget *>(m_ui->StartBtn)})
        w->setEnabled(!running);
    m_ui->CloseBtn->setText(running ? QStringLiteral("Cancel") : QStringLiteral("&Close"));
    m_ui->FormatProgress->setValue(0);
    m_ui->FormatProgress->setVisible(running);
}

void TFormatDialog::setProgress(int done, int total) {
    m_ui->FormatProgress->setRange(0, total);
    m_ui->FormatProgress->setValue(done);
}

void TFormatDialog::reject() {
    // Escape, the close box and Cancel stop a running format; the dialog stays
    // open so the user sees how it ended.
    if (m_running) {
        emit cancelRequested();
        return;
    }
    QDialog::reject();
}
