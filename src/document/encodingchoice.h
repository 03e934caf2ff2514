#pragma once
// The encodings a user can choose: in Reopen with Encoding, to read a file
// again in another one, and in the Save As dialog, to write it in another
// one. Each choice has the caption the user sees.

#include "document/textformat.h"

#include <QList>
#include <QString>

struct EncodingChoice {
    QString caption;
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray codePage; // of a single-byte page; empty: the legacy ANSI page
};

// UTF-8, UTF-16 LE and BE, the legacy ANSI page and the OEM page of the
// locale (ansiPage and oemPage name them), then the other known single-byte
// pages. withUtf32: UTF-32 LE and BE follow UTF-16, for saving.
QList<EncodingChoice> encodingChoices(const QByteArray &ansiPage, const QByteArray &oemPage,
                                      bool withUtf32);
// The same for the program's pages.
QList<EncodingChoice> encodingChoices(bool withUtf32);

// The choice that stands for the format's encoding; -1 when none does.
qsizetype choiceOf(const QList<EncodingChoice> &choices, const DocumentFormat &format,
                   const QByteArray &ansiPage);

// The format a document saved in choice gets, from its format now: the
// encoding and page of the choice; the byte-order mark stays as it is while
// the encoding stays, UTF-16 and UTF-32 get one (it tells their readers
// what they are), UTF-8 and the single-byte pages none. The line break
// stays.
DocumentFormat savedFormat(const DocumentFormat &current, const EncodingChoice &choice,
                           const QByteArray &ansiPage);

// The encoding's name as questions and help show it: "UTF-16 LE", or the
// page's name ("CP437").
QString encodingName(const DocumentFormat &format, const QByteArray &ansiPage);
