#include "widgets/prompts.h"

#include "base/appinfo.h"
#include "base/filehandles.h"
#include "base/nativepath.h"
#include "base/platformerror.h"
#include "widgets/accessiblenames.h"
#include "widgets/pagesetupdialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <climits>

// Each box's kind, title and text as one line, for the system tests, which
// switch the category on (QT_LOGGING_RULES) instead of reading the box by OCR.
Q_LOGGING_CATEGORY(lcPrompt, "vornemo.prompt", QtWarningMsg)

namespace {
Prompts *installed = nullptr;

void report(const QString &kind, const QString &title, const QString &text) {
    if (!lcPrompt().isDebugEnabled())
        return;
    const QJsonObject line{{QStringLiteral("kind"), kind},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("text"), text}};
    qCDebug(lcPrompt, "%s", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
}

// The width a window needs for the window manager to show its whole title: the title in a bold
// face of the title bar's font, and room for the frame's icon and buttons beside it.
int titleWidth(const QString &title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 8 * metrics.height();
}

// Reports a message box as it opens and runs it. A box narrower than its title would show
// the title cut short ("Vo…4"): a strut in the box's grid keeps it wide enough.
int execReported(QMessageBox &box) {
    report(box.objectName(), box.windowTitle(), box.text());
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(box.windowTitle()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

QWidget *dialogParent() {
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}
} // namespace

Prompts &Prompts::current() {
    static DialogPrompts real;
    return installed ? *installed : real;
}

void Prompts::install(Prompts *prompts) { installed = prompts; }

// Deliberate: the test is the character's code, so quotes, '!' and ')' get no full stop while
// letters, digits and even '?' get one.
QString errorBoxText(const QString &text) {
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
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("StartupErrorBox"));
    execReported(box);
}

std::optional<QString> DialogPrompts::input(const QString &title, const QString &prompt,
                                            const QString &value, int maxLength) {
    QInputDialog box(dialogParent());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(value);
    box.setMinimumWidth(titleWidth(title));
    if (auto *edit = box.findChild<QLineEdit *>()) {
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        edit->selectAll();
    }
    report(box.objectName(), title, prompt);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

std::optional<QString> DialogPrompts::inputWithNote(const QString &title, const QString &prompt,
                                                    const QString &value, const QString &note) {
    QInputDialog box(dialogParent());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(value);
    if (auto *edit = box.findChild<QLineEdit *>())
        edit->selectAll();
    // The dialog's layout, built when its size is first asked for, is its
    // label, the field and the buttons: the note goes above the buttons.
    box.sizeHint();
    auto *noteLabel = new QLabel(note, &box);
    noteLabel->setObjectName(QStringLiteral("InputNote"));
    if (auto *column = qobject_cast<QBoxLayout *>(box.layout()))
        column->insertWidget(column->count() - 1, noteLabel);
    report(box.objectName(), title, prompt + QLatin1Char('\n') + note);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

namespace {
// The sixteen text colours a font dialog offers.
const std::pair<const char *, QRgb> TextColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

// Qt's font dialog has no colour choice: a colour box joins its effects group.
QComboBox *addColorChoice(QFontDialog &dialog, const QColor &initial) {
    auto *effects = dialog.findChild<QGroupBox *>();
    if (!effects || !effects->layout())
        return nullptr;
    auto *box = new QComboBox(effects);
    box->setObjectName(QStringLiteral("FontColorBox"));
    bool found = false;
    for (const auto &[name, rgb] : TextColors) {
        QPixmap swatch(14, 10);
        swatch.fill(QColor(rgb));
        box->addItem(QIcon(swatch), QString::fromLatin1(name), QColor(rgb));
        if (QColor(rgb) == initial.toRgb())
            found = true;
    }
    if (!found && initial.isValid()) {
        QPixmap swatch(14, 10);
        swatch.fill(initial);
        box->addItem(QIcon(swatch), QStringLiteral("Custom"), initial);
    }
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
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    QComboBox *color = addColorChoice(dialog, initial.color);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    FontChoice choice{dialog.selectedFont(), initial.color};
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

QString qtNameFilter(const FileType &type) {
    return type.description + QStringLiteral(" (") + matchPatterns(type).join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

namespace {
// Qt's file dialog reads '"' in the typed name as quotes round a list of
// names and adds the default extension to every name without one. Here the
// name box always holds one name, whatever characters it has, and the
// extension follows savePathFor.
class FileNameDialog : public QFileDialog {
public:
    FileNameDialog(QWidget *parent, const Prompts::FileRequest &request, bool save)
        : QFileDialog(parent), m_request(request), m_save(save) {}

    QString chosenPath() const { return m_chosen; }

    // The file the name box names, as accept() reads it.
    QString typedPath() const {
        const QLineEdit *edit = nameEdit();
        return edit ? QDir(directory()).absoluteFilePath(edit->text()) : QString();
    }

    void proposeWholePath(const QString &path) {
        QString folder = path;
        do
            folder.truncate(qMax<qsizetype>(1, folder.lastIndexOf(QLatin1Char('/'))));
        while (folder.size() > 1 &&
               (nativePath(folder).size() >= PATH_MAX || !fileStatus(folder).folder));
        setDirectory(folder);
        if (QLineEdit *edit = nameEdit())
            edit->setText(path);
    }

    // The dialog keeps its accept button off for some names it misreads.
    void keepAcceptButtonForAnyName() {
        QLineEdit *edit = nameEdit();
        auto *buttons = findChild<QDialogButtonBox *>();
        if (!edit || !buttons)
            return;
        connect(edit, &QLineEdit::textChanged, this, [this, edit, buttons] {
            QPushButton *button =
                buttons->button(m_save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
            if (button && edit->text().contains(QLatin1Char('"')))
                button->setEnabled(true);
        });
    }

    void accept() override {
        QLineEdit *edit = nameEdit();
        if (!edit) {
            QFileDialog::accept();
            return;
        }
        const QString typed = edit->text();
        if (typed.isEmpty())
            return;
        QString path = typed;
        if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")))
            path = QDir::homePath() + path.mid(1);
        // Names that are not UTF-8 are listed with U+FFFD; the one file
        // shown that way is meant.
        path = resolveDisplayedPath(QDir(directory()).absoluteFilePath(path));
        if (fileStatus(path).folder) {
            setDirectory(path);
            edit->clear();
            return;
        }
        if (m_save) {
            const int type = chosenType();
            const ::FileType chosenType =
                type >= 0 && type < m_request.types.size() ? m_request.types[type] : ::FileType{};
            path = savePathFor(path, chosenType, m_request.defaultSuffix);
            // Only a regular file can be replaced; the save command refuses
            // anything else with a message of its own.
            const QString shown = displayPath(path);
            if (fileStatus(path).regular &&
                QMessageBox::warning(this, windowTitle(),
                                     tr("%1 already exists.\nDo you want to replace it?")
                                         .arg(shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1)),
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) != QMessageBox::Yes)
                return;
        }
        m_chosen = path;
        QDialog::accept();
    }

    // The file type chosen in the type box. With the details hidden, Qt 6.4
    // gives the shown text as the selected filter, which matches none.
    int chosenType() const {
        if (auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            return types->currentIndex();
        return int(nameFilters().indexOf(selectedNameFilter()));
    }

private:
    QLineEdit *nameEdit() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

    Prompts::FileRequest m_request;
    bool m_save;
    QString m_chosen;
};

// The line breaks a save can write, in the Line breaks box's order after Unchanged.
constexpr LineBreak LineBreakChoices[] = {LineBreak::Lf, LineBreak::CrLf, LineBreak::Cr};

// The Encoding and Line breaks boxes, in rows of their own below the file
// type, as the dialog lays out its own label and box pairs.
struct FormatBoxes {
    QComboBox *encoding = nullptr;
    QComboBox *lineBreak = nullptr;
};
FormatBoxes addFormatBoxes(QFileDialog &dialog, const Prompts::FileRequest &request) {
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    if (request.encodings.isEmpty() || !grid || !types)
        return {};
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(types), &row, &column, &rowSpan, &columnSpan);
    const auto addRow = [&](int at, const QString &caption, const QString &name) {
        auto *label = new QLabel(caption, &dialog);
        auto *box = new QComboBox(&dialog);
        box->setObjectName(name);
        label->setBuddy(box);
        grid->addWidget(label, at, column - 1);
        grid->addWidget(box, at, column, 1, columnSpan);
        return box;
    };
    FormatBoxes boxes;
    boxes.encoding =
        addRow(row + rowSpan, QStringLiteral("&Encoding:"), QStringLiteral("EncodingBox"));
    for (const QString &encoding : request.encodings)
        boxes.encoding->addItem(QString(encoding).remove(QLatin1Char('&')));
    boxes.encoding->setCurrentIndex(request.encodingIndex);
    boxes.lineBreak =
        addRow(row + rowSpan + 1, QStringLiteral("&Line breaks:"), QStringLiteral("LineBreakBox"));
    boxes.lineBreak->addItems({QStringLiteral("Unchanged"), QStringLiteral("LF"),
                               QStringLiteral("CR LF"), QStringLiteral("CR")});
    // Tab goes on from the file type to the new boxes, then where it went before.
    QWidget *after = types->nextInFocusChain();
    QWidget::setTabOrder(types, boxes.encoding);
    QWidget::setTabOrder(boxes.encoding, boxes.lineBreak);
    if (after && after != boxes.encoding)
        QWidget::setTabOrder(boxes.lineBreak, after);
    return boxes;
}

std::optional<Prompts::FileChoice> runFileDialog(const Prompts::FileRequest &request, bool save) {
    FileNameDialog dialog(dialogParent(), request, save);
    dialog.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog shows each description as it is; the patterns behind it
    // are the dialog's form of the same list.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The overwrite question comes once the extension rule has named the file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType &type : request.types)
        filters.append(qtNameFilter(type));
    dialog.setNameFilters(filters);
    if (request.typeIndex >= 0 && request.typeIndex < filters.size()) {
        dialog.selectNameFilter(filters[request.typeIndex]);
        // With the details hidden the dialog cannot find a filter by its
        // text: choose it in the type box as the user would.
        auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (types && types->currentIndex() != request.typeIndex) {
            types->setCurrentIndex(request.typeIndex);
            emit types->activated(request.typeIndex);
        }
    }
    // A name with a folder in it, as typed on the command line, is the file
    // in that folder: the dialog would take only its last part.
    if (!request.fileName.isEmpty()) {
        const bool withFolder = request.fileName.contains(QLatin1Char('/'));
        const QString proposed = withFolder ? absolutePath(request.fileName) : request.fileName;
        dialog.selectFile(proposed);
        // Of a path whose folder is gone, or too long for Qt to take, the
        // dialog shows a part that it reads from another folder: the name
        // box gets the whole path, the view the nearest folder it can show.
        // A bare name is in the current folder, where the dialog stands
        // unless that folder is too deep for it.
        const QString whole = withFolder ? proposed : absolutePath(proposed);
        if ((withFolder || nativePath(whole).size() >= PATH_MAX) &&
            displayPath(dialog.typedPath()) != displayPath(whole))
            dialog.proposeWholePath(whole);
    }
    dialog.keepAcceptButtonForAnyName();
    labelFileDialogBoxes(dialog);
    const FormatBoxes boxes = save ? addFormatBoxes(dialog, request) : FormatBoxes{};
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPath().isEmpty())
        return std::nullopt;
    Prompts::FileChoice choice{dialog.chosenPath(), qMax(0, dialog.chosenType())};
    if (boxes.encoding)
        choice.encodingIndex = boxes.encoding->currentIndex();
    if (boxes.lineBreak && boxes.lineBreak->currentIndex() > 0)
        choice.lineBreak = LineBreakChoices[boxes.lineBreak->currentIndex() - 1];
    return choice;
}
} // namespace

std::optional<Prompts::FileChoice> DialogPrompts::openFileName(const FileRequest &request) {
    if (!fileHandlesLeft())
        return std::nullopt;
    return runFileDialog(request, false);
}

std::optional<Prompts::FileChoice> DialogPrompts::saveFileName(const FileRequest &request) {
    if (!fileHandlesLeft())
        return std::nullopt;
    return runFileDialog(request, true);
}

bool DialogPrompts::pageSetup(QPrinter &printer, PageMargins &margins, MeasureUnit unit) {
    PageSetupDialog dialog(printer, margins, unit, dialogParent());
    // Centred across the screen, a third of the way down.
    dialog.adjustSize();
    if (QScreen *screen = dialog.screen()) {
        const QRect area = screen->geometry();
        const QSize size = dialog.size();
        dialog.move(area.left() + (area.width() - size.width()) / 2,
                    area.top() + (area.height() - size.height()) / 3);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.applyTo(printer);
    margins = dialog.margins();
    return true;
}

bool DialogPrompts::printPreview(QPrinter &printer, const PagePainter &paint) {
    QPrintPreviewDialog dialog(&printer, dialogParent());
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    bool printWanted = false;
    // The preview shows what Print prints: its own page setup and
    // orientation would change the printer behind the program's page setup,
    // and its Print goes to the program's Print, with the page setup first.
    // Its actions are known by Qt's texts, in the user's language.
    const auto qtText = [](const char *text) {
        return QCoreApplication::translate("QPrintPreviewDialog", text);
    };
    for (QAction *action : dialog.findChildren<QAction *>()) {
        const QString text = action->text();
        if (text == qtText("Print")) {
            QObject::disconnect(action, nullptr, &dialog, nullptr);
            QObject::connect(action, &QAction::triggered, &dialog, [&] {
                printWanted = true;
                dialog.accept();
            });
        } else if (text == qtText("Page setup") || text == qtText("Portrait") ||
                   text == qtText("Landscape")) {
            action->setVisible(false);
        }
    }
    makePreviewToolBarReachable(dialog);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter *preview) { paint(*preview); });
    if (const QWidget *parent = dialog.parentWidget())
        dialog.resize(parent->window()->size().expandedTo(QSize(640, 480)));
    report(dialog.objectName(), dialog.windowTitle(), printer.docName());
    dialog.exec();
    return printWanted;
}

bool fileHandlesLeft() {
    // What a file dialog with its helper thread takes, with room to spare.
    constexpr int Needed = 16;
    if (freeFileHandles() >= Needed)
        return true;
    Prompts::current().showMessage(
        QStringLiteral("Too many files are open - this command needs more file handles than are "
                       "left. Nothing was changed."));
    return false;
}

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
