/*
 * Runs a modal dialog in which the user can format as often as they like before closing it. A
 * start request has to pass the label check, the target check and the user's confirmation before
 * the formatter begins. From then on signals carry progress to the dialog and cancel requests to
 * the formatter, and the outcome unlocks the dialog again.
 */
#include "tools/format/format.h"

#include "tools/format/diskformat.h"
#include "tools/format/formatdialog.h"
#include "widgets/prompts.h"

TFormat::TFormat(QWidget *owner) : QObject(owner), m_owner(owner) {
    setObjectName(QStringLiteral("DskFmt1"));
}

TFormat::Result TFormat::Execute() {
    TFormatDialog dialog(m_owner);
    // The default capacity is the drive's own: 1.44 MB for a 3.5" drive.
    dialog.setCapacity(Capacity == cap720 ? FloppyCapacity::Kb720 : FloppyCapacity::Mb1440);
    dialog.setQuick(FormatType == fmtQuick);

    FloppyFormatter formatter;
    if (!m_mkfs.isEmpty())
        formatter.setMkfsProgram(m_mkfs);
    // Only a completed format changes this, so a later failure or cancel in the same dialog does
    // not take back Formatted.
    Result result = Result::NotFormatted;

    connect(&dialog, &TFormatDialog::startRequested, &dialog, [&] {
        if (const QString problem = volumeLabelProblem(dialog.label()); !problem.isEmpty()) {
            Prompts::current().showError(problem);
            return;
        }
        // No warning about erasing a disk that is not there.
        if (const auto problem = targetProblem(m_device, floppyGeometry(dialog.capacity()))) {
            Prompts::current().showError(*problem);
            return;
        }
        const auto answer = Prompts::current().confirm(
            QStringLiteral("WARNING: Formatting will ERASE ALL data on this disk.\n"
                           "Do you want to format the disk in drive A:?"));
        if (answer != Prompts::Answer::Yes)
            return;
        // Must come before start(), which can emit finished() before it returns: in the other
        // order setRunning(false) would run first and the dialog would stay locked.
        dialog.setRunning(true);
        formatter.start(FormatRequest{m_device, dialog.capacity(), dialog.quick(), dialog.label()});
    });
    connect(&dialog, &TFormatDialog::cancelRequested, &formatter, &FloppyFormatter::cancel);
    connect(&formatter, &FloppyFormatter::progress, &dialog, &TFormatDialog::setProgress);
    connect(&formatter, &FloppyFormatter::finished, &dialog, [&](const FormatOutcome &outcome) {
        dialog.setRunning(false);
        switch (outcome.status) {
        case FormatOutcome::Completed:
            result = Result::Formatted;
            Prompts::current().showMessage(outcome.message);
            break;
        case FormatOutcome::Cancelled:
            Prompts::current().showMessage(outcome.message);
            break;
        case FormatOutcome::Failed:
            Prompts::current().showError(outcome.message);
            break;
        }
    });
    // Blocks until the dialog closes, so the locals that the lambdas capture by reference outlive
    // the signals handled here.
    dialog.exec();
    return result;
}
