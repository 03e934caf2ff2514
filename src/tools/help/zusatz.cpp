#include "tools/help/zusatz.h"

#include "tools/help/decorations.h"
#include "ui_zusatz.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

TInfoForm::TInfoForm(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::TInfoForm>()) {
    m_ui->setupUi(this);
    m_textStyle = m_ui->Memo1->styleSheet();
    updateTextColor();
    // Modeless and beside the main window: a window of its own, not a child dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setModal(false);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TInfoForm::BitBtn1Click);
}

TInfoForm::~TInfoForm() = default;

void TInfoForm::BitBtn1Click() { hide(); }

void TInfoForm::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateTextColor();
}

void TInfoForm::updateTextColor() {
    // Navy on the light button colour as designed; a dark theme gets a colour that reads on
    // its button colour, where navy would vanish.
    const QColor navy(0x00, 0x00, 0x80);
    const QColor ink = readableOn(navy, palette().color(QPalette::Button), palette());
    const QString sheet = m_textStyle + QStringLiteral(" color: %1;").arg(ink.name());
    if (m_ui->Memo1->styleSheet() != sheet)
        m_ui->Memo1->setStyleSheet(sheet);
}

void TInfoForm::setOwnerWindow(QWidget *owner) {
    if (!owner)
        owner = parentWidget();
    winId(); // the native window must exist to take an owner
    if (QWindow *window = windowHandle())
        window->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
}

void TInfoForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Centred on the screen when it first opens; later it keeps its place.
    if (!m_placed) {
        m_placed = true;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            const QRect frame = frameGeometry();
            move(area.x() + qMax(0, (area.width() - frame.width()) / 2),
                 area.y() + qMax(0, (area.height() - frame.height()) / 2));
        }
    }
    m_ui->BitBtn1->setFocus();
}
