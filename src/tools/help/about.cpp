#include "tools/help/about.h"

#include "tools/help/decorations.h"
#include "tools/help/helpviewer.h"
#include "tools/help/zusatz.h"
#include "ui_about.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::TAboutBox>()) {
    Q_INIT_RESOURCE(about);
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(size());
    m_makerStyle = m_ui->Label4->styleSheet();
    updateMakerColor();
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);
    // The manual's own pages open in the help window; anything else goes to
    // the desktop's handler for its kind of address.
    for (WebLinkLabel *link : {m_ui->EmailLink, m_ui->WebLink})
        connect(link, &WebLinkLabel::activated, this, [](const QUrl &url) {
            if (url.scheme() == QStringLiteral("qthelp"))
                HelpViewer::instance().showUrl(url.toString());
            else
                QDesktopServices::openUrl(url);
        });
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::BitBtn1Click() { accept(); }

void TAboutBox::BitBtn2Click() {
    if (!m_info)
        return;
    // Shown above the open About box and usable at once: the modal box lets
    // through the windows that belong to it.
    m_info->setOwnerWindow(this);
    m_info->show();
    m_info->raise();
    m_info->activateWindow();
}

void TAboutBox::done(int result) {
    emit closing();
    QDialog::done(result);
}

void TAboutBox::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateMakerColor();
}

void TAboutBox::updateMakerColor() {
    // Navy on a light window as designed; on a dark one navy would vanish.
    if (!m_makerStyle)
        return;
    const QColor navy(0x00, 0x00, 0x80);
    const QString sheet =
        *m_makerStyle + QStringLiteral(" color: %1;").arg(readableOnWindow(navy, palette()).name());
    if (m_ui->Label4->styleSheet() != sheet)
        m_ui->Label4->setStyleSheet(sheet);
}

void TAboutBox::keyPressEvent(QKeyEvent *event) {
    // No cancel button: Escape does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + qMax(0, (area.width() - width()) / 2),
             area.y() + qMax(0, (area.height() - height()) / 2));
    }
    m_ui->BitBtn1->setFocus();
}
