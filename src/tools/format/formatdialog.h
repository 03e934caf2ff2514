#pragma once
// The format dialog for drive A: the layout comes from the form; this class
// only hands back the user's choices and shows the progress.

#include "tools/format/diskformat.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFormatDialog;
}

class TFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormatDialog(QWidget *parent = nullptr);
    ~TFormatDialog() override;
    Ui::TFormatDialog *ui() const { return m_ui.get(); }

    FloppyCapacity capacity() const;
    void setCapacity(FloppyCapacity capacity);
    bool quick() const;
    void setQuick(bool quick);
    QString label() const;

    // While a format runs the choices are locked and Close becomes Cancel.
    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    void setProgress(int done, int total);

    void reject() override;

signals:
    void startRequested();
    void cancelRequested();

private:
    std::unique_ptr<Ui::TFormatDialog> m_ui;
    bool m_running = false;
};
