#pragma once
// Answers the program's questions by script and records what was asked, so
// tests drive commands without real dialogs.

#include "widgets/prompts.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QQueue>
#include <QStringList>
#include <functional>

class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    QStringList messages;     // plain message boxes shown
    QStringList informations; // information boxes shown, as "title: text"
    QStringList errors;       // error boxes shown, as the box shows them
    QStringList startupErrors;
    QStringList questions;   // confirmation boxes shown
    QStringList inputs;      // input box titles shown
    QStringList inputNotes;  // the notes under the fields of the input boxes that have one
    QStringList inputValues; // the values the input boxes were filled with
    int fontDialogs = 0;
    int colorDialogs = 0;
    int pageSetups = 0;

    QQueue<Answer> answers;                        // confirmation answers; Dismissed when empty
    QQueue<std::optional<QString>> inputAnswers;   // nullopt is Cancel
    QQueue<std::optional<FontChoice>> fontAnswers; // nullopt is Cancel
    QQueue<std::optional<QColor>> colorAnswers;    // nullopt is Cancel
    QList<FileRequest> openRequests;               // Open dialogs shown
    QList<FileRequest> saveRequests;               // Save dialogs shown
    QQueue<std::optional<FileChoice>> openAnswers; // nullopt is Cancel; Cancel when empty
    QQueue<std::optional<FileChoice>> saveAnswers; // nullopt is Cancel; Cancel when empty
    std::optional<FontChoice> lastFontOffered;
    std::optional<QColor> lastColorOffered;
    QQueue<std::optional<PageMargins>> pageSetupAnswers; // nullopt is Cancel
    std::function<void(QPrinter &)> choosePrinter;       // run on OK, as the user's printer choice
    std::optional<PageMargins> lastMarginsOffered;
    std::optional<MeasureUnit> lastUnitOffered;
    QStringList pdfFilesOffered; // each page-setup dialog's PDF file; empty for a printer
    QList<int> previewPages;     // each print preview's page count, as Qt's preview counts
    QQueue<bool> previewAnswers; // true is the preview's Print button; closed when empty

    void showMessage(const QString &text) override { messages << text; }
    void showInformation(const QString &title, const QString &text) override {
        informations << title + QStringLiteral(": ") + text;
    }
    void showError(const QString &text) override { errors << errorBoxText(text); }
    void showStartupError(const QString &text) override { startupErrors << text; }
    Answer confirm(const QString &question) override {
        questions << question;
        return answers.isEmpty() ? Answer::Dismissed : answers.dequeue();
    }
    std::optional<QString> input(const QString &title, const QString &, const QString &value,
                                 int) override {
        inputs << title;
        if (inputAnswers.isEmpty())
            return value;
        return inputAnswers.dequeue();
    }
    std::optional<QString> inputWithNote(const QString &title, const QString &prompt,
                                         const QString &value, const QString &note) override {
        inputNotes << prompt + QLatin1Char('|') + note;
        inputValues << value;
        return input(title, prompt, value, 0);
    }
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override {
        ++fontDialogs;
        lastFontOffered = initial;
        return fontAnswers.isEmpty() ? std::nullopt : fontAnswers.dequeue();
    }
    std::optional<FileChoice> openFileName(const FileRequest &request) override {
        openRequests << request;
        return openAnswers.isEmpty() ? std::nullopt : openAnswers.dequeue();
    }
    std::optional<FileChoice> saveFileName(const FileRequest &request) override {
        saveRequests << request;
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.dequeue();
    }
    std::optional<QColor> chooseColor(const QColor &initial) override {
        ++colorDialogs;
        lastColorOffered = initial;
        return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.dequeue();
    }
    bool pageSetup(QPrinter &printer, PageMargins &margins, MeasureUnit unit) override {
        ++pageSetups;
        lastMarginsOffered = margins;
        lastUnitOffered = unit;
        pdfFilesOffered << (printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                          : QString());
        const std::optional<PageMargins> answer =
            pageSetupAnswers.isEmpty() ? std::nullopt : pageSetupAnswers.dequeue();
        if (!answer)
            return false;
        if (choosePrinter)
            choosePrinter(printer);
        margins = *answer;
        return true;
    }
    // Qt's own preview widget, off screen, counts the pages painted.
    bool printPreview(QPrinter &printer, const PagePainter &paint) override {
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&paint](QPrinter *target) { paint(*target); });
        preview.updatePreview();
        previewPages << preview.pageCount();
        return !previewAnswers.isEmpty() && previewAnswers.dequeue();
    }
};
