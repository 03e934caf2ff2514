#pragma once
// The spell-checker component of the main window: given the Editor, it walks
// the text with the chosen dictionary, asks about each questioned word in its
// modeless dialog and writes the user's corrections back into the Editor.

#include "tools/spell/spellcheck.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <memory>

class ActivationTracker;
class TRichEdit;
class TSpellDialog;

class TSpellChecker : public QObject {
    Q_OBJECT
public:
    TSpellChecker(QWidget *owner, ActivationTracker *activation);
    ~TSpellChecker() override;

    // Windows language identifier used while no dictionary was chosen.
    int Language = 0;
    // The engine kind of the chosen dictionary, e.g. "hunspell".
    QString SpellerType;
    SpellOptions Options;
    QFont Font;
    QFont MisspellFont;
    QColor MisspellColor = Qt::red;
    bool ModalDialog = false;
    QString FinishMessage;
    bool ShowFinishMessage = true;
    QString Caption;

    // The dictionary the next check uses (the language box sets it).
    void setDictionary(const QString &tag, const QString &provider);
    QString dictionaryTag() const;

    // Starts a check of the Editor from its caret or selection. Returns at
    // once; the dialog carries on.
    void Check(TRichEdit *editor);

    // The dialog, once a check has shown it.
    TSpellDialog *dialog() const { return m_dialog; }
    const SpellMemory &memory() const { return m_memory; }

private:
    class EditorTarget;
    void advance();
    void finish();
    void answer(void (SpellCheckRun::*step)());
    void ensureDialog();

    QWidget *m_owner;
    ActivationTracker *m_activation;
    QString m_tag;
    std::shared_ptr<SpellEngine> m_engine;
    SpellMemory m_memory;
    std::unique_ptr<EditorTarget> m_target;
    std::unique_ptr<SpellCheckRun> m_run;
    QPointer<TRichEdit> m_editor;
    TSpellDialog *m_dialog = nullptr;
};
