#pragma once
// Answers the program's questions by script and records what was asked, so
// tests drive commands without real dialogs.

#include "app/prompts.h"

#include <QQueue>
#include <QStringList>

class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    QStringList messages;  // plain message boxes shown
    QStringList errors;    // error boxes shown, as the box shows them
    QStringList startupErrors;
    QStringList questions; // confirmation boxes shown
    QStringList inputs;    // input box titles shown
    int fontDialogs = 0;
    int colorDialogs = 0;

    QQueue<Answer> answers;                        // confirmation answers; Dismissed when empty
    QQueue<std::optional<QString>> inputAnswers;   // nullopt is Cancel
    QQueue<std::optional<FontChoice>> fontAnswers; // nullopt is Cancel
    QQueue<std::optional<QColor>> colorAnswers;    // nullopt is Cancel
    std::optional<FontChoice> lastFontOffered;
    std::optional<QColor> lastColorOffered;

    void showMessage(const QString &text) override { messages << text; }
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
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override {
        ++fontDialogs;
        lastFontOffered = initial;
        return fontAnswers.isEmpty() ? std::nullopt : fontAnswers.dequeue();
    }
    std::optional<QColor> chooseColor(const QColor &initial) override {
        ++colorDialogs;
        lastColorOffered = initial;
        return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.dequeue();
    }
};
