/*
 * Asks the user and shows messages through modal Qt dialogs, behind a Prompts object that can be
 * swapped at run time. Callers reach it through Prompts::current(). Each DialogPrompts method
 * builds its dialog on the stack, blocks in exec() and hands back a plain value; an empty optional
 * or false stands for a dialog the user did not accept. Message boxes and the input box also log
 * their text before they open, while the font, colour, file and page dialogs do not. runGuarded
 * turns an exception from a handler into an error box shown by the same current object.
 */
#include "app/prompts.h"

#include "app/appinfo.h"
#include "app/platformerror.h"
#include "appearance/pagesetupdialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

// Each box's kind, title and text as one line, for the system tests, which
// switch the category on (QT_LOGGING_RULES) instead of reading the box by OCR.
Q_LOGGING_CATEGORY(lcPrompt, "vornemo.prompt", QtWarningMsg)

namespace {
// Not owned: whoever installs an object keeps it alive until another one, or null, is installed.
Prompts *installed = nullptr;

void report(const QString &kind, const QString &title, const QString &text) {
    // Debug output is off by default because the category starts at warning level, so the JSON is
    // normally not built at all.
    if (!lcPrompt().isDebugEnabled())
        return;
    const QJsonObject line{{QStringLiteral("kind"), kind},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("text"), text}};
    // Compact JSON escapes line breaks inside the text, which keeps a box of several lines on one
    // log line. The "%s" keeps percent signs in the text from being read as format directives.
    qCDebug(lcPrompt, "%s", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
}

// Reports a message box as it opens and runs it.
int execReported(QMessageBox &box) {
    // The report has to come before exec(), which does not return until the box is closed.
    report(box.objectName(), box.windowTitle(), box.text());
    return box.exec();
}

// An open modal dialog comes first, so that a box raised from within it belongs to that dialog and
// not to a window it blocks. The result is null when the application has no active window; the box
// then has no parent.
QWidget *dialogParent() {
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}
} // namespace

Prompts &Prompts::current() {
    // Built at the first call and kept until the program ends, even while another object is
    // installed.
    static DialogPrompts real;
    return installed ? *installed : real;
}

// Null brings back the real dialogs.
void Prompts::install(Prompts *prompts) { installed = prompts; }

QString errorBoxText(const QString &text) {
    // Compares character codes: letters and digits lie above the full stop, so "Disk full" becomes
    // "Disk full.", while a text ending in ".", "!" or ")" stays as it is. back() needs the check
    // for an empty text before it.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void DialogPrompts::showMessage(const QString &text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, text, QMessageBox::Ok, dialogParent());
    box.setObjectName(QStringLiteral("MessageBox"));
    execReported(box);
}

void DialogPrompts::showInformation(const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, dialogParent());
    box.setObjectName(QStringLiteral("InformationBox"));
    execReported(box);
}

Prompts::Answer DialogPrompts::confirm(const QString &question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::NoButton, dialogParent());
    box.setObjectName(QStringLiteral("ConfirmBox"));
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    // Escape and the close box must not count as "No": a hidden button takes them.
    QPushButton *dismiss = box.addButton(QMessageBox::Cancel);
    dismiss->hide();
    box.setEscapeButton(dismiss);
    // Enter answers Yes.
    box.setDefaultButton(yes);
    execReported(box);
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Dismissed;
}

void DialogPrompts::showError(const QString &text) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, errorBoxText(text), QMessageBox::Ok,
                    dialogParent());
    box.setObjectName(QStringLiteral("ErrorBox"));
    execReported(box);
}

void DialogPrompts::showStartupError(const QString &text) {
    // Has no parent window and shows the text as given, without the full stop errorBoxText may
    // add.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("StartupErrorBox"));
    execReported(box);
}

// Accepting an emptied field returns an empty string, whereas cancelling returns nullopt; callers
// must keep the two apart. A maxLength of zero or less sets no limit.
std::optional<QString> DialogPrompts::input(const QString &title, const QString &prompt,
                                            const QString &value, int maxLength) {
    QInputDialog box(dialogParent());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(value);
    if (auto *edit = box.findChild<QLineEdit *>()) {
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        // Typing then replaces the suggested value at once.
        edit->selectAll();
    }
    report(box.objectName(), title, prompt);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

namespace {
// The sixteen text colours a font dialog offers.
const std::pair<const char *, QRgb> TextColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF},
};

// Qt's font dialog has no colour choice: a colour box joins its effects group.
QComboBox *addColorChoice(QFontDialog &dialog, const QColor &initial) {
    // Relies on the inner widgets of Qt's own font dialog. Without a group box that has a layout
    // the result is null, and chooseFont keeps the initial colour.
    auto *effects = dialog.findChild<QGroupBox *>();
    if (!effects || !effects->layout())
        return nullptr;
    auto *box = new QComboBox(effects);
    box->setObjectName(QStringLiteral("FontColorBox"));
    bool found = false;
    for (const auto &[name, rgb] : TextColors) {
        QPixmap swatch(14, 10);
        swatch.fill(QColor(rgb));
        // A QColor made from a QRgb ignores the alpha byte, so the table's values come out opaque.
        box->addItem(QIcon(swatch), QString::fromLatin1(name), QColor(rgb));
        if (QColor(rgb) == initial.toRgb())
            found = true;
    }
    // A colour outside the table gets an entry of its own; otherwise accepting the dialog
    // untouched would lose it.
    if (!found && initial.isValid()) {
        QPixmap swatch(14, 10);
        swatch.fill(initial);
        box->addItem(QIcon(swatch), QStringLiteral("Custom"), initial);
    }
    // An invalid initial colour matches no entry, so the index is -1 and nothing is selected.
    // Unless the user picks a colour, chooseFont then reads back an invalid one.
    box->setCurrentIndex(box->findData(initial.toRgb()));
    auto *label = new QLabel(QStringLiteral("&Color:"), effects);
    label->setBuddy(box);
    effects->layout()->addWidget(label);
    effects->layout()->addWidget(box);
    return box;
}
} // namespace

std::optional<Prompts::FontChoice> DialogPrompts::chooseFont(const FontChoice &initial) {
    QFontDialog dialog(initial.font, dialogParent());
    dialog.setObjectName(QStringLiteral("FontDialog"));
    // A native dialog would have no Qt child widgets for addColorChoice to extend.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    QComboBox *color = addColorChoice(dialog, initial.color);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    FontChoice choice{dialog.selectedFont(), initial.color};
    // The box belongs to the dialog, so its value is read while the dialog still exists.
    if (color)
        choice.color = color->currentData().value<QColor>();
    return choice;
}

std::optional<QColor> DialogPrompts::chooseColor(const QColor &initial) {
    QColorDialog dialog(initial, dialogParent());
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

// For a description "Text files" and the patterns *.txt and *.log, the result is "Text files
// (*.txt *.log)".
QString qtNameFilter(const FileType &type) {
    return type.description + QStringLiteral(" (") + matchPatterns(type).join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

namespace {
std::optional<Prompts::FileChoice> runFileDialog(const Prompts::FileRequest &request, bool save) {
    QFileDialog dialog(dialogParent());
    dialog.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog shows each description as it is; the patterns behind it
    // are the dialog's form of the same list.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Accepts names of files that do not exist, also when opening, so the caller must cope with a
    // missing file.
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType &type : request.types)
        filters.append(qtNameFilter(type));
    dialog.setNameFilters(filters);
    // The filters stand in the order of request.types, so an index means the same in both. One out
    // of range leaves the dialog's own choice.
    if (request.typeIndex >= 0 && request.typeIndex < filters.size())
        dialog.selectNameFilter(filters[request.typeIndex]);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Maps the chosen filter back to its place in request.types. A filter not found gives -1,
    // which is raised to 0.
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    return Prompts::FileChoice{dialog.selectedFiles().first(), int(qMax<qsizetype>(0, index))};
}
} // namespace

std::optional<Prompts::FileChoice> DialogPrompts::openFileName(const FileRequest &request) {
    return runFileDialog(request, false);
}

std::optional<Prompts::FileChoice> DialogPrompts::saveFileName(const FileRequest &request) {
    return runFileDialog(request, true);
}

bool DialogPrompts::pageSetup(QPrinter &printer, PageMargins &margins, MeasureUnit unit) {
    PageSetupDialog dialog(printer, margins, unit, dialogParent());
    // Centred across the screen, a third of the way down.
    dialog.adjustSize();
    if (QScreen *screen = dialog.screen()) {
        const QRect area = screen->geometry();
        const QSize size = dialog.size();
        // On a 1920 by 1080 screen at the origin, a 400 by 300 dialog goes to (760, 260). Adding
        // left and top keeps it on its own screen when that one does not start at zero.
        dialog.move(area.left() + (area.width() - size.width()) / 2,
                    area.top() + (area.height() - size.height()) / 3);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Cancelling has returned before this point, so neither the dialog's settings nor its margins
    // are taken over.
    dialog.applyTo(printer);
    margins = dialog.margins();
    return true;
}

// Returns true when the handler ran through, and false once the error box has been closed.
// Exceptions of other types pass on to the caller. The PlatformError clause stands first so that
// its own text() is used.
bool runGuarded(const std::function<void()> &handler) {
    try {
        handler();
        return true;
    } catch (const PlatformError &error) {
        Prompts::current().showError(error.text());
    } catch (const std::exception &error) {
        Prompts::current().showError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
