#include "widgets/richedit.h"
#include "base/nativepath.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QTextDocumentFragment>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <array>

namespace {
// Scintilla line commands a plain text control does not have.
const QKeyCombination UnwantedKeys[] = {
    Qt::CTRL | Qt::Key_D,
    Qt::CTRL | Qt::Key_L,
    Qt::CTRL | Qt::Key_T,
    Qt::CTRL | Qt::Key_U,
    Qt::CTRL | Qt::SHIFT | Qt::Key_U,
    Qt::CTRL | Qt::SHIFT | Qt::Key_L,
    Qt::CTRL | Qt::SHIFT | Qt::Key_T,
    Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
    Qt::CTRL | Qt::Key_BracketLeft,
    Qt::CTRL | Qt::Key_BracketRight,
    Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft,
    Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight,
    Qt::CTRL | Qt::Key_Slash,
    Qt::CTRL | Qt::Key_Backslash,
    Qt::CTRL | Qt::SHIFT | Qt::Key_Slash,
    Qt::CTRL | Qt::SHIFT | Qt::Key_Backslash,
    Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace,
    Qt::CTRL | Qt::SHIFT | Qt::Key_Delete,
    Qt::CTRL | Qt::Key_Plus,
    Qt::CTRL | Qt::Key_Minus,
    Qt::CTRL | Qt::Key_Asterisk,
    Qt::ALT | Qt::Key_Up,
    Qt::ALT | Qt::Key_Down,
};

// Whether an assistive technology listens, as last announced.
bool accessibilityActive = false;

// The Editor's accessible object while no assistive technology listens:
// name, role and state, without Scintilla's costly text tracking.
QAccessibleInterface *quietEditorAccessible(const QString &className, QObject *object) {
    if (accessibilityActive || className != QLatin1String(TRichEdit::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
}

// What Scintilla keeps per document rather than per view: a document put in
// view takes them over from the one it replaces.
constexpr unsigned DocumentSettings[][2] = {
    {QsciScintillaBase::SCI_GETCODEPAGE, QsciScintillaBase::SCI_SETCODEPAGE},
    {QsciScintillaBase::SCI_GETEOLMODE, QsciScintillaBase::SCI_SETEOLMODE},
    {QsciScintillaBase::SCI_GETTABWIDTH, QsciScintillaBase::SCI_SETTABWIDTH},
    {QsciScintillaBase::SCI_GETUSETABS, QsciScintillaBase::SCI_SETUSETABS},
    {QsciScintillaBase::SCI_GETINDENT, QsciScintillaBase::SCI_SETINDENT},
    {QsciScintillaBase::SCI_GETTABINDENTS, QsciScintillaBase::SCI_SETTABINDENTS},
    {QsciScintillaBase::SCI_GETREADONLY, QsciScintillaBase::SCI_SETREADONLY},
    {QsciScintillaBase::SCI_GETBACKSPACEUNINDENTS, QsciScintillaBase::SCI_SETBACKSPACEUNINDENTS},
};
using DocumentSettingValues = std::array<long, std::size(DocumentSettings)>;

DocumentSettingValues documentSettings(QsciScintillaBase *editor) {
    DocumentSettingValues values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = long(editor->SendScintilla(DocumentSettings[i][0]));
    return values;
}

void setDocumentSettings(QsciScintillaBase *editor, const DocumentSettingValues &values) {
    for (size_t i = 0; i < values.size(); ++i)
        editor->SendScintilla(DocumentSettings[i][1], values[i]);
}

// The token of the mark that a whole-text replacement leaves in the history
// of the document it replaced.
constexpr long ReplacementMark = 0x56524d4b;

// Change notifications wanted while no assistive technology listens: those
// of the replacement marks, which come once per undo or redo, and the
// notices before each insertion and deletion, which the change listener
// hears. The notices after a change are left out: for them QScintilla's
// accessibility counts the characters from the start of the text.
constexpr long QuietEventMask = QsciScintillaBase::SC_MOD_CONTAINER |
                                QsciScintillaBase::SC_MOD_BEFOREINSERT |
                                QsciScintillaBase::SC_MOD_BEFOREDELETE;

void clearKey(QsciCommandSet *commands, int key) {
    for (QsciCommand *command : commands->commands()) {
        if (command->key() == key)
            command->setKey(0);
        if (command->alternateKey() == key)
            command->setAlternateKey(0);
    }
}
} // namespace

TRichEdit::TRichEdit(QWidget *parent)
    : QsciScintilla(parent),
      m_history([this](void *document) { SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document); }) {
    // A document without style bytes: all text has one look, and a style
    // byte per character would double the memory a large file takes. The
    // document Scintilla started with is kept for the destructor.
    m_initialDocument = reinterpret_cast<void *>(SendScintilla(SCI_GETDOCPOINTER));
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, m_initialDocument);
    startPlainDocument();
    setUtf8(true);
    setAccessibleName(QStringLiteral("Document text"));
    setEolMode(EolWindows);
    setEolVisibility(false);
    setFolding(NoFoldStyle);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setCaretLineVisible(false);
    setAutoIndent(false);
    setIndentationsUseTabs(true);
    setTabIndents(false);
    setBackspaceUnindents(false);
    setBraceMatching(NoBraceMatch);
    setWordWrap(true);
    setWrapVisualFlags(WrapFlagNone);
    SendScintilla(SCI_SETHSCROLLBAR, 0L);
    // The 10-pixel border: Scintilla's own text margins at the sides, the
    // scroll area's margins above and below, painted in the paper colour.
    SendScintilla(SCI_SETMARGINLEFT, 0, 10L);
    SendScintilla(SCI_SETMARGINRIGHT, 0, 10L);
    setViewportMargins(0, 10, 0, 10);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    setSelectionBackgroundColor(palette().color(QPalette::Highlight));
    setSelectionForegroundColor(palette().color(QPalette::HighlightedText));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    for (QKeyCombination key : UnwantedKeys)
        clearKey(standardCommands(), key.toCombined());
    // Undo and redo keys run the Editor's own undo and redo, which also
    // step over whole-text replacements; the paste keys its own paste,
    // which makes room for a large text first.
    for (QsciCommand *command : standardCommands()->commands()) {
        QList<int> *keys = nullptr;
        switch (command->command()) {
        case QsciCommand::Undo:
            keys = &m_undoKeys;
            break;
        case QsciCommand::Redo:
            keys = &m_redoKeys;
            break;
        case QsciCommand::Paste:
            keys = &m_pasteKeys;
            break;
        default:
            continue;
        }
        for (int key : {command->key(), command->alternateKey()})
            if (key)
                keys->append(key);
        command->setKey(0);
        command->setAlternateKey(0);
    }
    // Scintilla's own accessibility factory is in place by now; a factory
    // installed later is asked first.
    static const bool factoryInstalled = (QAccessible::installFactory(quietEditorAccessible), true);
    Q_UNUSED(factoryInstalled);
    QAccessible::installActivationObserver(this);
    accessibilityActiveChanged(QAccessible::isActive());
    // Without change notifications the change signal comes from the
    // display update that follows every change of the text.
    m_caretPeriod = long(SendScintilla(SCI_GETCARETPERIOD));
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        m_marks.strikeInView();
        if (updated & (SC_UPDATE_SELECTION | SC_UPDATE_CONTENT))
            blinkCaretWhereCheap();
        if ((updated & SC_UPDATE_CONTENT) && !accessibilityActive)
            emit textChanged();
    });
    const auto modified = [this](qint64 position, int type, qint64 length, int token) {
        if ((type & SC_MOD_CONTAINER) && (type & SC_PERFORMED_REDO) && token == ReplacementMark)
            m_markRedone = true;
        if (type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE))
            textAboutToChange(type, position, length);
    };
#ifdef VORNEMO_UNPATCHED_QSCINTILLA
    // The system's QScintilla has only the signal of int positions.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [modified](int position, int type, const char *, int length, int, int, int, int,
                       int token, int) { modified(position, type, length, token); });
#else
    // The signal whose position and length stay whole past 2 GiB.
    connect(this, &QsciScintillaBase::SCN_MODIFIED_AT, this, modified);
#endif
}

// Each blink of the caret redraws its line, and Scintilla lays out the
// whole line to draw any of it: in a line of megabytes (minified data, a log
// without breaks) that kept a core busy while the user did nothing. In such
// a line the caret stays lit.
void TRichEdit::blinkCaretWhereCheap() {
    constexpr long LongLine = 100000;
    const long line = long(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
    const long period = long(SendScintilla(SCI_LINELENGTH, line)) > LongLine ? 0 : m_caretPeriod;
    if (long(SendScintilla(SCI_GETCARETPERIOD)) != period)
        SendScintilla(SCI_SETCARETPERIOD, period);
}

void TRichEdit::textAboutToChange(int type, long position, long length) {
    m_marks.textChanging();
    // The insertion before this change is complete and still where it went.
    settleChanges();
    if (!m_listener)
        return;
    m_listener->changing();
    if (type & SC_MOD_BEFOREINSERT) {
        m_insertedAt = position;
        m_insertedLength = length;
    } else {
        m_listener->deleted(position, length);
    }
    if (!m_settleQueued) {
        m_settleQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_settleQueued = false;
                settleChanges();
                if (m_listener)
                    m_listener->settled();
            },
            Qt::QueuedConnection);
    }
}

void TRichEdit::settleChanges() {
    if (m_insertedAt < 0)
        return;
    const long at = m_insertedAt;
    m_insertedAt = -1;
    if (!m_listener)
        return;
    // Right before the gap, where the insertion left it: no bytes move.
    const auto *bytes = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(at), m_insertedLength));
    m_listener->inserted(at, QByteArrayView(bytes, m_insertedLength));
}

void TRichEdit::tellReplaced() {
    if (m_listener)
        m_listener->replaced(textBytes());
}

TRichEdit::~TRichEdit() {
    m_listener = nullptr;
    QAccessible::removeActivationObserver(this);
    m_history.clear();
    // QScintilla expects to leave with the document it started with.
    SendScintilla(SCI_SETDOCPOINTER, 0UL, m_initialDocument);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, m_initialDocument);
}

qint64 TRichEdit::largeTextFrom = qint64(1) << 30;

bool TRichEdit::hasLargePositions() const {
    return SendScintilla(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_TEXT_LARGE;
}

void *TRichEdit::createPlainDocument(qint64 sizeHint) {
    // Positions of 64 bits for large texts: without them Scintilla keeps
    // line starts in 32 bits, and past 2 GiB it shows and edits memory that
    // is not the text. They cost 4 more bytes a line (0.13 of a 50 MB
    // file's size at its peak), so smaller texts go without.
    long options = SC_DOCUMENTOPTION_STYLES_NONE;
    if (sizeHint >= largeTextFrom)
        options |= SC_DOCUMENTOPTION_TEXT_LARGE;
    return reinterpret_cast<void *>(SendScintilla(SCI_CREATEDOCUMENT, 0UL, options));
}

void TRichEdit::startPlainDocument(qint64 sizeHint) {
    m_marks.forgetFound();
    const DocumentSettingValues settings = documentSettings(this);
    void *plain = createPlainDocument(sizeHint);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, plain);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, plain);
    setDocumentSettings(this, settings);
}

void TRichEdit::accessibilityActiveChanged(bool active) {
    accessibilityActive = active;
    SendScintilla(SCI_SETMODEVENTMASK, active ? long(SC_MODEVENTMASKALL) : QuietEventMask);
    // The next query makes the accessible object that fits.
    if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

void TRichEdit::applyLook(const Look &look) {
    m_look = look;
    const QByteArray family = look.font.family().toUtf8();
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, family.constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT,
                  long(qRound(look.font.pointSizeF() * double(SC_FONT_SIZE_MULTIPLIER))));
    SendScintilla(SCI_STYLESETWEIGHT, STYLE_DEFAULT,
                  long(look.font.bold() ? SC_WEIGHT_BOLD : SC_WEIGHT_NORMAL));
    SendScintilla(SCI_STYLESETITALIC, STYLE_DEFAULT, long(look.font.italic()));
    SendScintilla(SCI_STYLESETUNDERLINE, STYLE_DEFAULT, long(look.font.underline()));
    applyColors();
    m_marks.setStrike(look.font.strikeOut());
    m_marks.strikeInView();
    // Scintilla counts the tab distance in blanks of the default style, and a
    // blank is rarely a whole number of pixels: measured over many blanks so
    // that the wide tab widths do not gather the error, rounded only once.
    constexpr int Blanks = 100;
    const QByteArray blanks(Blanks, ' ');
    const double blank =
        double(SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, blanks.constData())) / Blanks;
    const long places = blank > 0 ? qRound(look.tabPixels / blank) : 1;
    SendScintilla(SCI_SETTABWIDTH, qMax(1L, places));
}

void TRichEdit::markFound(FindInView find, long linesBefore) {
    m_marks.markFound(std::move(find), linesBefore);
}

void TRichEdit::clearFoundMarks() { m_marks.clearFound(); }

void TRichEdit::setWordWrap(bool on) {
    const long mode = on ? SC_WRAP_WORD : SC_WRAP_NONE;
    SendScintilla(SCI_SETLAYOUTCACHE, long(SC_CACHE_PAGE));
    if (SendScintilla(SCI_GETWRAPMODE) != mode)
        SendScintilla(SCI_SETWRAPMODE, mode);
}

void TRichEdit::applyColors() {
    const QPalette system = QApplication::palette(this);
    const QColor text = m_look.text.isValid() ? m_look.text : system.color(QPalette::Text);
    const QColor paper = m_look.paper.isValid() ? m_look.paper : system.color(QPalette::Base);
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, text);
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, paper);
    SendScintilla(SCI_STYLECLEARALL);
    SendScintilla(SCI_SETCARETFORE, text);
    m_marks.setStrikeColor(text);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, paper);
    pal.setColor(QPalette::Base, paper);
    viewport()->setPalette(pal);
    QPalette own = palette();
    own.setColor(QPalette::Window, paper);
    own.setColor(QPalette::Base, paper);
    m_applyingColors = true;
    setPalette(own);
    m_applyingColors = false;
}

namespace {
// Appends text to the Editor in blocks, with progress after each.
void appendInBlocks(const TRichEdit::Append &append, QByteArrayView text,
                    const TRichEdit::Progress &progress) {
    constexpr qint64 Block = 4 << 20;
    const qint64 total = text.size();
    if (progress)
        progress(0, total);
    for (qint64 done = 0; done < total;) {
        const qint64 n = qMin(Block, total - done);
        append(text.sliced(done, n));
        done += n;
        if (progress)
            progress(done, total);
    }
}
} // namespace

void TRichEdit::setTextBytes(QByteArrayView utf8, const Progress &progress) {
    loadTextBytes(utf8.size(),
                  [&](const Append &append) { appendInBlocks(append, utf8, progress); }, {});
}

void TRichEdit::loadTextBytes(qint64 sizeHint, const std::function<void(const Append &)> &fill,
                              const Settle &settle, const Progress &progress) {
    settleChanges();
    // A new document: dropping the old one whole is much faster than
    // deleting its text line by line, above all while it is wrapped. The
    // old one is kept until the new one is complete: a step that throws
    // (the user cancelled, memory ran out) puts it back as it was.
    const ReplacementHistory::Kept old = keepCurrentDocument();
    try {
        startPlainDocument(sizeHint);
        fillDocument(sizeHint, fill);
        if (settle) {
            if (const std::optional<QByteArray> other = settle(textBytes())) {
                // The bytes that came in are released with their document.
                startPlainDocument(other->size());
                fillDocument(other->size(), [&](const Append &append) {
                    appendInBlocks(append, *other, progress);
                });
            }
        }
    } catch (...) {
        putBack(old);
        throw;
    }
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, old.document);
    m_history.clear();
    SendScintilla(SCI_GOTOPOS, 0L);
    emit textChanged();
}

TRichEdit::Place TRichEdit::place() {
    const long caret = long(SendScintilla(SCI_GETCURRENTPOS));
    Place place;
    place.line = long(SendScintilla(SCI_LINEFROMPOSITION, caret));
    place.column = long(SendScintilla(SCI_GETCOLUMN, caret));
    // A line of the document, not of the display, which wrapping changes.
    place.firstLine =
        long(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
    return place;
}

void TRichEdit::setPlace(const Place &place) {
    const long last = qMax(0L, long(SendScintilla(SCI_GETLINECOUNT)) - 1);
    const long line = qBound(0L, place.line, last);
    SendScintilla(SCI_SETFIRSTVISIBLELINE,
                  SendScintilla(SCI_VISIBLEFROMDOCLINE, qBound(0L, place.firstLine, last)));
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_FINDCOLUMN, line, place.column));
    SendScintilla(SCI_SCROLLCARET);
}

void TRichEdit::fillDocument(qint64 sizeHint,
                             const std::function<void(const Append &append)> &fill) {
    const long eventMask = long(SendScintilla(SCI_GETMODEVENTMASK));
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    // Scintilla wraps inserted text as it comes in, all of it at once; with
    // wrapping off during the fill and set again afterwards it wraps the
    // visible lines first and the rest in idle time.
    const long wrap = long(SendScintilla(SCI_GETWRAPMODE));
    SendScintilla(SCI_SETWRAPMODE, long(SC_WRAP_NONE));
    // The window may repaint while the text comes in, but the half-filled
    // Editor is not drawn: drawing lays out the line in view, and a line of
    // megabytes takes seconds each time.
    viewport()->setUpdatesEnabled(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    // The Editor works as before even when fill fails halfway (out of
    // memory): the old document is still there to go back to.
    const auto restore = qScopeGuard([&] {
        viewport()->setUpdatesEnabled(true);
        SendScintilla(SCI_SETWRAPMODE, wrap);
        SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        SendScintilla(SCI_SETSAVEPOINT);
        SendScintilla(SCI_SETMODEVENTMASK, eventMask);
    });
    // Room to type in: a buffer filled to the last byte makes Scintilla copy
    // the whole text into a larger one at the second key typed (80 ms for
    // 50 MB here). The room is not touched, so it takes no memory until used.
    const long room = long(qBound(qint64(4096), sizeHint / 8, qint64(64) << 20));
    SendScintilla(SCI_ALLOCATE, long(sizeHint) + room);
    fill([this](QByteArrayView piece) {
        if (piece.isEmpty())
            return;
        // A fill that grows past its hint gets the large positions in time.
        if (!hasLargePositions() && textBytes().size() + piece.size() >= largeTextFrom)
            moveFillToLargeDocument();
        SendScintilla(SCI_APPENDTEXT, uintptr_t(piece.size()), piece.data());
    });
}

void TRichEdit::moveFillToLargeDocument() {
    // The document being filled has no history and no view of its own yet:
    // its bytes go over into one with large positions as they are.
    const QByteArrayView filled = textBytes();
    const DocumentSettingValues settings = documentSettings(this);
    void *large = createPlainDocument(largeTextFrom);
    void *old = reinterpret_cast<void *>(SendScintilla(SCI_GETDOCPOINTER));
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, old);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, large);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, large);
    setDocumentSettings(this, settings);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_ALLOCATE, long(filled.size() + (filled.size() >> 2)));
    SendScintilla(SCI_APPENDTEXT, uintptr_t(filled.size()), filled.data());
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, old);
}

void TRichEdit::makeRoomFor(qint64 incoming) {
    const qint64 length = textBytes().size();
    if (hasLargePositions() || length + incoming < largeTextFrom || isReadOnly())
        return;
    // The same text in a document with large positions, as one step that
    // undo takes back: the text does not change, the caret stays.
    const long caret = long(SendScintilla(SCI_GETCURRENTPOS));
    const long anchor = long(SendScintilla(SCI_GETANCHOR));
    // The old document stays in the history, unchanged: its bytes stay put.
    const QByteArrayView text = textBytes();
    replaceWholeText(qMax(length + incoming, largeTextFrom), [&](const Append &append) {
        append(text);
        return caret;
    });
    SendScintilla(SCI_SETSEL, anchor, caret);
}

namespace {
// At most the bytes that the text of mime takes in UTF-8.
qint64 incomingBytes(const QMimeData *mime) {
    if (!mime)
        return 0;
    if (mime->hasText())
        return qint64(mime->text().size()) * 3;
    return qint64(mime->html().size()) * 3;
}
} // namespace

void TRichEdit::paste() {
    makeRoomFor(incomingBytes(QApplication::clipboard()->mimeData()));
    QsciScintilla::paste();
}

void TRichEdit::replaceWholeText(qint64 sizeHint,
                                 const std::function<long(const Append &append)> &fill,
                                 const StepHook &hook) {
    if (isReadOnly())
        return;
    settleChanges();
    // The mark is an empty step of the old document's history. Undoing the
    // replacement takes it back; while it can be redone, the old document
    // has not been edited since, and redoing it redoes the replacement.
    SendScintilla(SCI_ADDUNDOACTION, ReplacementMark, 0L);
    const ReplacementHistory::Kept old = keepCurrentDocument();
    // Noted first, so that a fill that fails halfway still counts as a change.
    m_history.replaced(old, hook);
    // The old document stays whole and unchanged: fill may read it.
    startPlainDocument(sizeHint);
    long caret = 0;
    fillDocument(sizeHint, [&](const Append &append) { caret = fill(append); });
    announceSavePoint();
    SendScintilla(SCI_SETEMPTYSELECTION, caret);
    // Each character keeps its line: the view stays where it was.
    scrollTo(old);
    tellReplaced();
    emit textChanged();
}

ReplacementHistory::Kept TRichEdit::keepCurrentDocument() {
    ReplacementHistory::Kept kept;
    kept.document = reinterpret_cast<void *>(SendScintilla(SCI_GETDOCPOINTER));
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, kept.document);
    kept.anchor = long(SendScintilla(SCI_GETANCHOR));
    kept.caret = long(SendScintilla(SCI_GETCURRENTPOS));
    kept.firstLine =
        long(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
    kept.xOffset = long(SendScintilla(SCI_GETXOFFSET));
    return kept;
}

void TRichEdit::showKeptDocument(const ReplacementHistory::Kept &kept, bool undoMark) {
    settleChanges();
    const DocumentSettingValues settings = documentSettings(this);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, kept.document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, kept.document);
    setDocumentSettings(this, settings);
    if (undoMark)
        SendScintilla(SCI_UNDO);
    m_marks.setStrike(m_look.font.strikeOut());
    // Marks made before a whole-text replacement are of another text.
    m_marks.clearFound();
    announceSavePoint();
    SendScintilla(SCI_SETSEL, kept.anchor, kept.caret);
    scrollTo(kept);
    tellReplaced();
    emit textChanged();
}

void TRichEdit::putBack(const ReplacementHistory::Kept &kept) {
    const DocumentSettingValues settings = documentSettings(this);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, kept.document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, kept.document);
    setDocumentSettings(this, settings);
    m_marks.setStrike(m_look.font.strikeOut());
    // The found marks were forgotten with the new document: none stay drawn.
    m_marks.clearFound();
    announceSavePoint();
    SendScintilla(SCI_SETSEL, kept.anchor, kept.caret);
    scrollTo(kept);
}

void TRichEdit::scrollTo(const ReplacementHistory::Kept &view) {
    SendScintilla(SCI_SETFIRSTVISIBLELINE, SendScintilla(SCI_VISIBLEFROMDOCLINE, view.firstLine));
    SendScintilla(SCI_SETXOFFSET, view.xOffset);
}

void TRichEdit::undo() {
    if (SendScintilla(SCI_CANUNDO) || !m_history.canUndo() || isReadOnly()) {
        QsciScintilla::undo();
        return;
    }
    // The listener hears of the last insertion while the text in view
    // still counts as it did.
    settleChanges();
    const ReplacementHistory::Kept before = m_history.undo(keepCurrentDocument());
    showKeptDocument(before, true);
    if (before.hook)
        before.hook(false);
}

void TRichEdit::redo() {
    if (!SendScintilla(SCI_CANREDO)) {
        // An edit took the mark's redo away: the documents after it are
        // out of reach.
        m_history.dropRedo();
        return;
    }
    m_markRedone = false;
    QsciScintilla::redo();
    if (m_markRedone && m_history.canRedo()) {
        settleChanges();
        const ReplacementHistory::Kept after = m_history.redo(keepCurrentDocument());
        showKeptDocument(after, false);
        if (after.hook)
            after.hook(true);
    }
}

bool TRichEdit::isUndoAvailable() const {
    return m_history.canUndo() || QsciScintilla::isUndoAvailable();
}

bool TRichEdit::isModified() const {
    return m_history.unsavedInView() || QsciScintilla::isModified();
}

void TRichEdit::announceSavePoint() {
    // QScintilla's modified flag follows Scintilla's save-point notices,
    // which a change of document does not send.
    if (SendScintilla(SCI_GETMODIFY))
        emit SCN_SAVEPOINTLEFT();
    else
        emit SCN_SAVEPOINTREACHED();
}

void TRichEdit::setModified(bool modified) {
    if (modified) {
        m_history.markUnsaved();
        return;
    }
    QsciScintilla::setModified(false);
    m_history.saved();
}

QByteArrayView TRichEdit::textBytes() {
    const auto size = qsizetype(SendScintilla(SCI_GETLENGTH));
    const auto *text = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {text, size};
}

void TRichEdit::changeEvent(QEvent *event) {
    // Colours that follow the system change with it.
    if (event->type() == QEvent::PaletteChange && !m_applyingColors &&
        (!m_look.text.isValid() || !m_look.paper.isValid()))
        applyColors();
    QsciScintilla::changeEvent(event);
}

void TRichEdit::releaseShortcuts(const QList<QKeySequence> &keys) {
    for (const QKeySequence &seq : keys) {
        if (seq.isEmpty())
            continue;
        clearKey(standardCommands(), seq[0].toCombined());
        m_released.append(seq);
    }
}

// A released key must reach the main window's shortcut, so the Editor does not
// claim it when Qt asks first.
bool TRichEdit::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QKeySequence &seq : std::as_const(m_released)) {
            if (seq == pressed) {
                event->ignore();
                return true;
            }
        }
        // The zoom keys are the Editor's own: while it has the focus no
        // shortcut of the window takes them, in any of their forms.
        if (zoomKeyOf(key) != ZoomKey::None) {
            event->accept();
            return true;
        }
    }
    const bool handled = QsciScintilla::event(event);
    // A key, an input method's text or a drop has made its change.
    settleChanges();
    return handled;
}

void TRichEdit::paintEvent(QPaintEvent *event) {
    // Nothing is shown before the listener has it.
    settleChanges();
    // The lines about to be drawn get their marks of found text first:
    // this covers scrolling, a larger window and word wrap alike.
    m_marks.markFoundInView();
    QsciScintilla::paintEvent(event);
}

TRichEdit::ZoomKey TRichEdit::zoomKeyOf(const QKeyEvent *event) {
    // Ctrl alone or with Shift: on many layouts + is Shift+= (US) or = is
    // Shift+0 (German), and the key then comes with Shift. The keypad's
    // keys count the same. Alt or Meta with it is another key.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::ControlModifier)
        return ZoomKey::None;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return ZoomKey::In;
    case Qt::Key_Minus:
        return ZoomKey::Out;
    case Qt::Key_0:
        return ZoomKey::Reset;
    default:
        return ZoomKey::None;
    }
}

void TRichEdit::keyPressEvent(QKeyEvent *event) {
    // Alt with a letter is a menu key: without a matching menu it types
    // nothing. AltGr (Ctrl+Alt) still types its characters.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !event->text().isEmpty() &&
        event->text().at(0).isPrint()) {
        event->ignore();
        return;
    }
    switch (zoomKeyOf(event)) {
    case ZoomKey::In:
        zoomIn();
        event->accept();
        return;
    case ZoomKey::Out:
        zoomOut();
        event->accept();
        return;
    case ZoomKey::Reset:
        zoomTo(0);
        event->accept();
        return;
    case ZoomKey::None:
        break;
    }
    const int pressed = event->keyCombination().toCombined();
    const bool undoKey = m_undoKeys.contains(pressed);
    if (undoKey || m_redoKeys.contains(pressed)) {
        undoKey ? undo() : redo();
        event->accept();
        return;
    }
    if (m_pasteKeys.contains(pressed)) {
        if (!isReadOnly())
            paste();
        event->accept();
        return;
    }
    // The keyboard's ways to the context menu; it opens below the caret.
    if ((event->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        const QPoint at(int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret)),
                        int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, caret) +
                            SendScintilla(SCI_TEXTHEIGHT, 0UL)));
        emit contextMenuWanted(viewport()->mapToGlobal(at));
        event->accept();
        return;
    }
    // Ctrl with a character key is either a command of the window, a
    // Scintilla editing key, or nothing: it never types the character.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && !event->text().isEmpty()) {
        QKeyEvent silent(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                         event->nativeVirtualKey(), event->nativeModifiers(), QString(),
                         event->isAutoRepeat(), ushort(event->count()), event->device());
        QsciScintilla::keyPressEvent(&silent);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

namespace {
// The first local file of a drag from a file manager, if it carries one.
QString droppedFile(const QMimeData *mime) {
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return localPathOf(url);
    return {};
}
} // namespace

// Files dropped from a file manager open as documents; dragged text is
// still moved or copied by the Editor itself.
void TRichEdit::dragEnterEvent(QDragEnterEvent *event) {
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QsciScintilla::dragEnterEvent(event);
}

void TRichEdit::dragMoveEvent(QDragMoveEvent *event) {
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QsciScintilla::dragMoveEvent(event);
}

void TRichEdit::dropEvent(QDropEvent *event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) {
        makeRoomFor(incomingBytes(event->mimeData()));
        QsciScintilla::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Opening may ask questions: let the drag finish first.
    QMetaObject::invokeMethod(
        this, [this, path] { emit fileDropped(path); }, Qt::QueuedConnection);
}

void TRichEdit::contextMenuEvent(QContextMenuEvent *event) {
    emit contextMenuWanted(event->globalPos());
    event->accept();
}

namespace {
bool hasPlainText(const QMimeData *source) {
    return source->hasText() && !source->text().isEmpty();
}

QString plainTextOfHtml(const QMimeData *source) {
    // Paragraph and line separators of the fragment become ordinary line
    // breaks; Scintilla turns them into the document's own kind.
    QString text = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}
} // namespace

// An empty clipboard, or one without text, pastes nothing: the selection stays.
bool TRichEdit::canInsertFromMimeData(const QMimeData *source) const {
    return source &&
           (hasPlainText(source) || (source->hasHtml() && !plainTextOfHtml(source).isEmpty()));
}

QByteArray TRichEdit::fromMimeData(const QMimeData *source, bool &rectangular) const {
    if (hasPlainText(source))
        return QsciScintilla::fromMimeData(source, rectangular);
    rectangular = false;
    return plainTextOfHtml(source).toUtf8();
}

namespace {
// Input methods read the text round the caret each time it moves. Scintilla
// hands them the whole paragraph up to the next blank line, which in a
// large file without blank lines is the whole document, converted to UTF-16
// on every key. They only need the neighbourhood of the caret.
constexpr long SurroundingReach = 2048; // bytes either side of the caret

bool isTrailByte(const QsciScintillaBase *editor, long position) {
    return (uchar(editor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, position)) & 0xC0) ==
           0x80;
}
} // namespace

QVariant TRichEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
    case Qt::ImCurrentSelection:
        break;
    default:
        return QsciScintilla::inputMethodQuery(query);
    }
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    long start = qMax(SendScintilla(SCI_POSITIONFROMLINE, line), caret - SurroundingReach);
    long end = qMin(SendScintilla(SCI_GETLINEENDPOSITION, line), caret + SurroundingReach);
    // Whole characters only.
    while (start < caret && isTrailByte(this, start))
        ++start;
    while (end > caret && isTrailByte(this, end))
        --end;
    QByteArray bytes(end - start + 1, Qt::Uninitialized);
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.truncate(end - start);
    const auto offset = [&](long position) {
        return int(QString::fromUtf8(bytes.left(qBound(start, position, end) - start)).size());
    };
    const QString text = QString::fromUtf8(bytes);
    const int cursor = offset(caret);
    switch (query) {
    case Qt::ImSurroundingText:
        return text;
    case Qt::ImCursorPosition:
        return cursor;
    case Qt::ImAnchorPosition:
        return offset(anchor);
    case Qt::ImTextBeforeCursor:
        return text.left(cursor);
    case Qt::ImTextAfterCursor:
        return text.mid(cursor);
    default: {
        // The selection, as far as it lies within the surrounding text.
        const int other = offset(anchor);
        return text.mid(qMin(cursor, other), qAbs(cursor - other));
    }
    }
}
