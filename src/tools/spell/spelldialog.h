#pragma once
// The spell-check dialog: the reason, the paragraph with the questioned word
// (the only part the user can edit), the suggestions and the buttons. It
// holds no logic: the checker feeds it a spot and hears the user's answer.

#include <QDialog>
#include <QTextEdit>
#include <memory>

namespace Ui {
class TSpellDialog;
}

// The paragraph around the questioned word; only the word can be edited.
class TSpellContextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TSpellContextEdit(QWidget *parent = nullptr);

    void setSpot(const QString &before, const QString &word, const QString &after);
    void setWordFormat(const QFont &font, const QColor &color);
    void clearSpot();
    QString word() const;
    bool isEdited() const { return word() != m_original; }
    // Puts the questioned word back.
    void undoEdit();

signals:
    void wordEdited(bool edited);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild(const QString &word);
    void recolour();
    bool insideWord(int from, int to) const;

    QString m_before, m_after, m_original, m_lastWord;
    int m_wordStart = 0;
    int m_wordEnd = 0;
    bool m_updating = false;
    bool m_strayEdit = false;
    QFont m_wordFont;
    QColor m_wordColor = Qt::red;
};

class TSpellDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSpellDialog(QWidget *parent = nullptr);
    ~TSpellDialog() override;
    Ui::TSpellDialog *ui() const { return m_ui.get(); }

    void setFonts(const QFont &font, const QFont &misspellFont, const QColor &misspellColor);
    void showSpot(const QString &reason, const QString &before, const QString &word,
                  const QString &after, const QStringList &suggestions);
    // After the dialog lost the focus: empty, only Start and Cancel work.
    void suspend();
    bool isSuspended() const { return m_suspended; }
    // The questioned word as the check found it.
    QString word() const { return m_word; }
    // The word as edited, else the selected suggestion, else the word itself.
    QString replacement() const;
    // Shows the dialog centred on the screen, in front, with the focus.
    void present();

    void reject() override;

signals:
    void changeRequested(const QString &replacement);
    void changeAllRequested(const QString &replacement);
    void skipRequested();
    void skipAllRequested();
    void addRequested();
    void cancelRequested();
    void startRequested();
    void focusLost();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setAnswering(bool answering);

    std::unique_ptr<Ui::TSpellDialog> m_ui;
    QString m_word;
    bool m_suspended = false;
};
